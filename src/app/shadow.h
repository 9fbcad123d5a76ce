// The drop shadow of the frameless main window: a second, click-through, translucent window 32
// pixels larger than the main window and 16 pixels up and left of it. Its picture is the main
// window's shape, blurred by three in-place averaging passes and coloured, with the area under
// the window left clear. The picture work is done by plain functions on 32-bit images (bytes
// blue, green, red, alpha; premultiplied), so it can be checked without a display.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace clipmint {

// How far the shadow reaches beyond each side of the window.
inline constexpr int kShadowReach = 16;

// i × j div 255: a colour byte i scaled by an alpha byte j. Filled once, on first use.
uint8_t AlphaTable(int i, int j);

// One blur pass in place on an ARGB32 image: every colour byte becomes the mean (div 4) of the
// same byte of the four pixels diagonally `radius` away, with coordinates clamped to the
// image. Rows are walked top to bottom and columns left to right, and each new value is written
// at once, so later pixels read already-blurred rows above them; the shadow therefore reaches
// further down than up. Alpha bytes are untouched.
void BlurPass(QImage& bitmap, int radius);

// Colours the shadow picture: with takeAlpha the blue byte (the blurred mask) becomes the
// alpha byte first; then every colour byte := AlphaTable(the colour's byte, alpha).
void UpdateShadow(QImage& bitmap, const QColor& color, bool takeAlpha);

// The whole picture for a window of `size` whose shape is `shape` (an empty region: the full
// rectangle): (width + 32) × (height + 32), mask white, blurred with radii 1, 2, 3, cleared
// under the window and coloured with `color`.
QImage BuildShadowPicture(QSize size, const QRegion& shape, const QColor& color);

// Whether the desktop composes translucent windows. Without a compositor a translucent window
// is shown opaque (black where it should be clear), so no shadow is shown then. On X11 this asks
// whether the _NET_WM_CM_S<screen> selection has an owner (and the shadow follows that owner
// coming and going); Wayland always composes; offscreen and framebuffer platforms never do.
bool DesktopComposites();

class TFormShadow : public QWidget {
  Q_OBJECT
 public:
  explicit TFormShadow(QWidget* parent = nullptr);
  ~TFormShadow() override;

  // Follows `window` (or none): its moves, size changes, state changes, activation and hiding.
  // On X11 the shadow is a window no window manager manages, re-stacked directly below `window`
  // whenever it is shown or `window` is activated.
  void SetTarget(QWidget* window);
  QWidget* Target() const { return target_; }
  void SetShadowVisible(bool visible);
  bool ShadowVisible() const { return shadowVisible_; }
  void SetShadowColor(const QColor& color);
  QColor ShadowColor() const { return shadowColor_; }
  void SetOffset(int offset);
  const QImage& ShadowBitmap() const { return shadowBitmap_; }

  // Replaces the compositor check (tests run on the offscreen platform); empty restores it.
  static void SetCompositorCheck(std::function<bool()> check);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void RefreshTarget();
  void RebuildShadow();
  bool TargetNormal() const;

  QPointer<QWidget> target_;
  bool shadowVisible_ = false;
  int offset_ = 0;
  QColor shadowColor_ = QColor(0, 0, 0);
  QImage shadowBitmap_;
  bool dirty_ = true;
};

}  // namespace clipmint
