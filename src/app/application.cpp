#include "app/application.h"

#include <QWidget>
#include <exception>

#include "app/window_dialogs.h"

namespace clipmint {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Clipmint"));
  setApplicationVersion(QStringLiteral("1.3.0.0"));
  setApplicationDisplayName(QString::fromUtf8(kAppTitle));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  QString message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  } catch (...) {
    message = QStringLiteral("Unknown error");
  }
  TQtWindowDialogs().ShowError(activeWindow(), ApplicationTitle(), ErrorBoxText(message));
  return false;
}

}  // namespace clipmint
