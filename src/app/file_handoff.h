// Handing a saved file on from the window: to the clipboard, so that a file manager pastes the
// file and a chat window the picture, and to the desktop's file manager, which shows it
// selected in its folder. The window only wires these to the result line's buttons.
#pragma once

#include <QDBusConnection>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

namespace clipmint {

// The largest file whose bytes go on the clipboard beside its name (20 MB): chat windows take
// pictures that size, and every program that lists the clipboard's types would otherwise be
// handed a copy of a file of any size.
inline constexpr int64_t kClipboardPictureLimit = 20'000'000;

// The clipboard's content for the file at `path`, written in the kFormatChoice position
// `formatIndex`: the file as `text/uri-list` and as `x-special/gnome-copied-files` ("copy" and
// its URI, which file managers paste), and for a GIF or a WebP of at most
// kClipboardPictureLimit bytes also its bytes as `image/gif` or `image/webp`.
std::unique_ptr<QMimeData> FileClipboardData(const QString& path, int32_t formatIndex);

// How a Show in folder request ended.
enum class TShownIn { FileManager, FolderOpened, Nothing };

// Asks the freedesktop FileManager1 service on a D-Bus session bus to show a file selected in
// its folder; when no file manager answers (no bus, nobody owns or can start the service, an
// error or no reply in time) the folder is opened instead through `openFolder`.
class TFolderShower : public QObject {
  Q_OBJECT
 public:
  using TOpenFolder = std::function<bool(const QUrl& folder)>;
  static constexpr int kReplyTimeoutMs = 10000;

  // Empty `openFolder`: the desktop's handler of folders (QDesktopServices).
  explicit TFolderShower(QObject* parent = nullptr, TOpenFolder openFolder = {},
                         const QDBusConnection& bus = QDBusConnection::sessionBus());

  // Returns at once; `shown` tells the outcome.
  void Show(const QString& path);

 signals:
  void shown(const QString& path, clipmint::TShownIn outcome);

 private:
  void OpenFolder(const QString& path);
  TOpenFolder openFolder_;
  QDBusConnection bus_;
};

}  // namespace clipmint
