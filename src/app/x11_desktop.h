// What the window needs from an X11 desktop beyond Qt: whether a compositor runs (the owner of
// the _NET_WM_CM_S<screen> selection), word when that changes, and stacking one top-level
// window directly below another. Every function is a no-op (or false) on other platforms.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>

class QWidget;

namespace clipmint {

// True when the platform is xcb and the compositor selection of the display's screen has an
// owner.
bool X11Composites();

// Puts `lower` directly below the outermost window that holds `upper` (its window manager
// frame, or `upper` itself without a window manager). Meant for override-redirect windows,
// whose stacking requests reach the server unchanged. False when either has no native window.
bool X11StackBelow(QWidget* lower, QWidget* upper);

// Asks the window manager to move `window` with the pointer, pressed with `button` at
// `globalPress` (root coordinates, as the X server reported them), by _NET_WM_MOVERESIZE.
// False without a window manager that offers it. Qt's own request starts from its idea of the
// window's position, which can still be the frame-relative (0, 0) just after the window manager
// placed the window, and the window then jumps by its own position.
bool X11StartMove(QWidget* window, QPoint globalPress, Qt::MouseButton button);

// Reports every change of the compositor selection's owner (a compositor starting or
// stopping) through `changed`, by the XFixes selection events. Does nothing off X11.
class TCompositorWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit TCompositorWatch(QObject* parent = nullptr);
  ~TCompositorWatch() override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void changed();

 private:
  int xfixesEvent_ = -1;  // the selection-notify event code on this connection; -1: not watching
};

}  // namespace clipmint
