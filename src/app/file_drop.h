// Opening a video by dropping it on the window: a drag of local files is accepted while
// `canOpen` says so, and a drop hands the first file's name to `open`.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QMimeData;

namespace clipmint {

void AcceptFileDrops(QWidget* target, std::function<bool()> canOpen,
                     std::function<void(const QString& fileName)> open);

// The first local file a drag carries; empty when it carries none.
QString DroppedFileName(const QMimeData* data);

}  // namespace clipmint
