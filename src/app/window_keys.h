// The video's keys wherever the focus is in the window. Left, Right, Up, Down, Page Up/Down,
// Home, End (with or without Shift) and the marking keys I, O, [ and ] belong to the track bar:
// pressed on a button or a check box, which have no use for them (or would pass them on to
// nobody), they go to the track bar, and the focus with them. Controls that use such keys keep
// them: a field that takes typing, a list, a radio button.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace clipmint {

// Where keys type text or digits (a field, an editable list): Space and letters stay there.
bool TakesTyping(const QWidget* focus);

class TVideoKeys : public QObject {
  Q_OBJECT
 public:
  // `trackBar` takes the keys pressed in `window`, while `active` says so (no export runs).
  TVideoKeys(QWidget* window, QWidget* trackBar, std::function<bool()> active);
  ~TVideoKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QWidget* trackBar_;
  std::function<bool()> active_;
};

}  // namespace clipmint
