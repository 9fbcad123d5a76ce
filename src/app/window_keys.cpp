/*
 * Sends the video's navigation and marking keys from anywhere in one window to its track bar.
 * TVideoKeys puts one application-wide event filter in place for its lifetime and sees every key
 * press and release. When a key qualifies, it moves the focus to the track bar, sends the track
 * bar a copy of the press, and swallows both the press and its release. TakesTyping and
 * UsesTheKeys decide which focused controls keep the keys.
 */
#include "app/window_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace clipmint {

namespace {

bool IsVideoKey(const QKeyEvent& key) {
  // Shift and the keypad flag are let through, so Shift+Left and keypad arrows count; Ctrl, Alt or
  // Meta leaves the key to others.
  if ((key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) return false;
  switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_I:
    case Qt::Key_O:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
      return true;
    default:
      return false;
  }
}

// Lists step through their items with these keys and find items by letter; radio buttons move
// between their choices.
bool UsesTheKeys(const QWidget* focus) {
  // An editable combo box is already covered by TakesTyping; a read-only one is still caught here.
  return TakesTyping(focus) || qobject_cast<const QComboBox*>(focus) ||
         qobject_cast<const QRadioButton*>(focus);
}

}  // namespace

bool TakesTyping(const QWidget* focus) {
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
      qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus))
    return true;
  const auto* combo = qobject_cast<const QComboBox*>(focus);
  return combo && combo->isEditable();
}

TVideoKeys::TVideoKeys(QWidget* window, QWidget* trackBar, std::function<bool()> active)
    : QObject(window), window_(window), trackBar_(trackBar), active_(std::move(active)) {
  // Caught on their way to the focused control, as Space is.
  qApp->installEventFilter(this);
}

TVideoKeys::~TVideoKeys() { qApp->removeEventFilter(this); }

bool TVideoKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* target = qobject_cast<QWidget*>(watched);
  // Popups and dialogs are windows of their own and keep their keys.
  if (!target || target == trackBar_ || target->window() != window_ || !IsVideoKey(*key) ||
      UsesTheKeys(target) || !trackBar_->isEnabled() || !trackBar_->isVisible() ||
      (active_ && !active_()))
    return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    trackBar_->setFocus(Qt::ShortcutFocusReason);
    // The copy keeps the auto-repeat flag and count, so a held key keeps stepping. Only presses
    // are forwarded; a release is consumed and reaches neither control.
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                   key->count());
    QCoreApplication::sendEvent(trackBar_, &copy);
  }
  return true;
}

}  // namespace clipmint
