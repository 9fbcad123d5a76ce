/*
 * Lets a widget open a local file dropped onto it. AcceptFileDrops installs an event filter that
 * takes the first local file from a drag's URLs and asks canOpen before accepting. The filter is
 * parented to the widget, so it is deleted with it. An accepted drop is handed to open. Drag and
 * drop events are consumed here whether accepted or not, so the widget's own handlers do not see
 * them.
 */
#include "app/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace clipmint {

namespace {

class TFileDropFilter final : public QObject {
 public:
  TFileDropFilter(QWidget* target, std::function<bool()> canOpen,
                  std::function<void(const QString&)> open)
      : QObject(target), canOpen_(std::move(canOpen)), open_(std::move(open)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      // canOpen is asked on every move as well as on entry, so acceptance follows the state of the
      // program during the drag.
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!DroppedFileName(drag->mimeData()).isEmpty() && canOpen_()) {
          drag->setDropAction(Qt::CopyAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString fileName = DroppedFileName(drop->mimeData());
        // The checks are repeated because the state may have changed since the drag entered.
        if (fileName.isEmpty() || !canOpen_()) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        open_(fileName);
        return true;
      }
      default:
        // Other events pass on unchanged.
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  std::function<bool()> canOpen_;
  std::function<void(const QString&)> open_;
};

}  // namespace

QString DroppedFileName(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  // The first local file wins and non-local URLs are skipped; with none, the name is empty.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

void AcceptFileDrops(QWidget* target, std::function<bool()> canOpen,
                     std::function<void(const QString&)> open) {
  target->setAcceptDrops(true);
  target->installEventFilter(new TFileDropFilter(target, std::move(canOpen), std::move(open)));
}

}  // namespace clipmint
