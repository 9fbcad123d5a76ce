// The frameless window on Wayland. There the compositor shows every pixel of a window's surface
// (a window mask only limits where the pointer reaches), and no program may place a window of
// its own beside another, so neither the mask nor a second shadow window works. Instead the one
// surface is translucent and larger than the window by the shadow's reach on every side: the
// controls move into a client area inset by that reach and clipped to the rounded shape, the
// margin around it shows the shadow, and the pointer reaches only the rounded shape. Controls
// keep their geometry, which is relative to their parent: the client area.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace clipmint {

// True on Qt's Wayland platforms.
bool OnWayland();

// Paints the shadow of the client area into the margin of the window it belongs to, and keeps
// the window's input region to the client area's shape.
class TOwnShadow : public QWidget {
  Q_OBJECT
 public:
  TOwnShadow(QWidget* window, QWidget* clientArea, const QColor& color);
  QWidget* ClientArea() const { return clientArea_; }
  // The rounded shape of the client area, in its own coordinates (empty: its rectangle).
  void SetShape(const QRegion& shape);
  const QImage& ShadowBitmap() const { return shadowBitmap_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyInputRegion();
  QWidget* clientArea_;
  QColor color_;
  QRegion shape_;
  QImage shadowBitmap_;
};

// Frames `window` in its own shadow: every child widget moves, in stacking order and with its
// geometry and visibility, into a new client area of the window's present (fixed) size, and the
// window grows by the shadow's reach on every side. Returns the shadow; call once, before the
// window is first shown.
TOwnShadow* FrameInOwnShadow(QWidget* window, const QColor& color);

// Gives a window its rounded shape: the window mask, or on a window framed in its own shadow the
// client area's clip, the shadow's outline and the input region.
void SetWindowShape(QWidget* window, const QRegion& shape);

}  // namespace clipmint
