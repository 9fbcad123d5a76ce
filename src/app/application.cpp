#include "app/application.h"

#include <QWidget>
#include <exception>

#include "app/pictures.h"
#include "app/window_dialogs.h"

namespace clipmint {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Clipmint"));
  setApplicationVersion(QStringLiteral("1.3.0.0"));
  setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  setWindowIcon(AppIcon());
  // Wayland compositors find the icon and the name in the installed desktop entry by this name.
  setDesktopFileName(QStringLiteral("org.clipmint.clipmint"));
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
