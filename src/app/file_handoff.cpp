#include "app/file_handoff.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include "base/gif_choices.h"

namespace clipmint {

namespace {

// Percent-encoded, as every reader of a URI list expects.
QByteArray FileUri(const QString& path) {
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString PictureMimeType(int32_t formatIndex) {
  if (formatIndex == kFormatGif) return QStringLiteral("image/gif");
  if (formatIndex == kFormatWebp) return QStringLiteral("image/webp");
  return {};
}

}  // namespace

std::unique_ptr<QMimeData> FileClipboardData(const QString& path, int32_t formatIndex) {
  auto data = std::make_unique<QMimeData>();
  const QByteArray uri = FileUri(path);
  // A URI list's lines end in CR LF (RFC 2483); GNOME's list has the verb on a line of its own
  // and no line end after the last name.
  data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
  data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
  const QString picture = PictureMimeType(formatIndex);
  QFile file(path);
  if (!picture.isEmpty() && file.size() <= kClipboardPictureLimit &&
      file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // A file that changed under us since the size was read is offered by name only.
    if (bytes.size() == file.size()) data->setData(picture, bytes);
  }
  return data;
}

TFolderShower::TFolderShower(QObject* parent, TOpenFolder openFolder, const QDBusConnection& bus)
    : QObject(parent),
      openFolder_(openFolder
                      ? std::move(openFolder)
                      : [](const QUrl& folder) { return QDesktopServices::openUrl(folder); }),
      bus_(bus) {}

void TFolderShower::Show(const QString& path) {
  if (!bus_.isConnected()) return OpenFolder(path);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The second argument is a startup notification id, which we have none of.
  call << QStringList{QString::fromLatin1(FileUri(path))} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReplyTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, path](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w->isError())
              OpenFolder(path);
            else
              emit shown(path, TShownIn::FileManager);
          });
}

void TFolderShower::OpenFolder(const QString& path) {
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
  emit shown(path, openFolder_(folder) ? TShownIn::FolderOpened : TShownIn::Nothing);
}

}  // namespace clipmint
