// TApplication: the application object. An error (exception) that escapes an event handler ends
// that handler only: it is shown in the error box, with the application's title, and the
// application goes on.
#pragma once

#include <QApplication>

namespace clipmint {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace clipmint
