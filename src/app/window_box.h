// The window's own message box and question, shown inside the window over everything in it.
// A Wayland compositor places a top-level window where it likes (weston puts a dialog at the
// screen's left, not over the window it belongs to) and its decoration cuts a short box's
// title; inside the window the box stands over the window on every desktop, and its title is
// a heading of its own. While it shows it takes every key and click meant for the window; the
// caller waits for the answer, as with a modal dialog.
#pragma once

#include <QString>
#include <QWidget>

class QEventLoop;
class QLabel;

namespace clipmint {

class TBitmapButton;

class TWindowBox : public QWidget {
  Q_OBJECT
 public:
  enum class TKind { Message, Question };

  // Shows the box over `window` (its client area) and returns once it is answered: true for
  // Yes or OK; false for No, Escape, or a window that goes away meanwhile.
  static bool Ask(QWidget* window, TKind kind, const QString& title, const QString& text);
  // The box on show over `window`, if any (tests answer it).
  static TWindowBox* Showing(const QWidget* window);

  QString Title() const;
  QString Text() const;
  TBitmapButton* YesButton() const { return yes_; }
  TBitmapButton* NoButton() const { return no_; }  // nullptr for a message
  // The panel in the middle, in the window's coordinates.
  QRect PanelGeometry() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TWindowBox(QWidget* host, TKind kind, const QString& title, const QString& text);
  void Answer(bool yes);
  void Layout();

  QWidget* panel_;
  QLabel* title_;
  QLabel* text_;
  TBitmapButton* yes_;
  TBitmapButton* no_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool answer_ = false;
};

}  // namespace clipmint
