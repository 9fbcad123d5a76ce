// The window's frameless look: a rounded shape and a background painted from one small skin
// picture by nine-slice scaling, a title strip that drags the window, and the separator lines
// that follow the section headings. The painting works on plain images so it can be checked
// pixel by pixel without a display.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QWidget;

namespace clipmint {

// The area a GDI round-rectangle region covers for the corner points (left, top)–(right,
// bottom) with an ellipseWidth × ellipseHeight corner ellipse. Like the system's regions it
// leaves out the right column and the bottom row of the rectangle; the corners are built row by
// row from the same midpoint ellipse walk, so the shape matches the classic one pixel for pixel.
QRegion RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth,
                        int ellipseHeight);

// The shape of a skinned window of width × height: the round rectangle from (1, 1) to
// (width, height) with a 9 × 9 corner ellipse, which hides the skin's magenta ring.
QRegion SkinWindowRegion(int width, int height);

// Nearest-neighbour stretch of `source` rectangle of `from` into `target` rectangle of `to`
// (both right/bottom exclusive, clipped to the images). Each target pixel takes the source
// pixel under its centre: source index = (2 × target index + 1) × source size div
// (2 × target size), per axis.
void StretchNearest(const QImage& from, const QRect& source, QImage& to, const QRect& target);

// Paints `picture` (the skin) onto `canvas` at width × height by nine-slice scaling: the four
// corners are copied, the edges and the centre are copied into temporary images of their own
// size and stretched. The canvas becomes a width × height RGB image if it is not one already.
void ApplySkin(QImage& canvas, const QImage& picture, int height, int width);

// The same, and gives `window` its rounded shape.
void ApplySkin(QWidget* window, QImage& canvas, const QImage& picture, int height, int width);

// Separator placement after a heading: it starts where the heading ends and is as much
// shorter than 410 as the heading is wide, so with headings at x = 12 it always ends at 422.
QRect SeparatorGeometry(const QRect& label, int separatorTop, int separatorHeight);
void PlaceSeparator(const QWidget* label, QWidget* separator);

// Starts moving `window` with the mouse pressed with `button` at `globalPress`, as a grab of a
// caption bar does. Uses the window system's own move when it offers one (false otherwise: the
// caller then moves the window itself until the button is released, see TTitleStripMover).
bool StartSystemMove(QWidget* window, QPoint globalPress, Qt::MouseButton button);

// Watches the title strip: a press of any mouse button on it moves the window. Where the
// window system has no move of its own (no window manager), the strip drags the window itself.
// A clickable handle (the title text) drags the same way once the pointer has moved a little;
// a press and release without a move is its click (its `clicked` signal).
class TTitleStripMover : public QObject {
  Q_OBJECT
 public:
  TTitleStripMover(QWidget* strip, QWidget* window);
  void AddClickableHandle(QWidget* handle);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BeginMove(QPoint globalPress, Qt::MouseButton button);
  QPointer<QWidget> window_;
  QPointer<QObject> pendingClick_;  // a clickable handle pressed and not yet moved
  QPoint pressAt_;
  bool dragging_ = false;
  QPoint grabOffset_;
  QList<QObject*> clickable_;
};

}  // namespace clipmint
