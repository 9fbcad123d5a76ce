/*
 * Two widgets for editing a crop rectangle held in picture pixels. TCropFrame scales the crop onto
 * its own size for painting, and it scales mouse positions back into picture pixels. A press
 * records the grip under the pointer and the crop at that moment. Each move past the drag
 * threshold then rebuilds the crop from that start with DrawCrop or DragCrop. A release without a
 * drag emits clicked. TCropFields mirrors the crop in four spin boxes; Show sets their ranges and
 * values behind a flag, so only user edits emit edited.
 */
#include "app/crop_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace clipmint {

namespace {

// How near an edge a press takes hold of it, in screen pixels; how far the pointer moves before a
// press becomes a drag.
constexpr double kGripReach = 5;
// Compared with the Manhattan length of the move since the press in screen pixels, so a wobble of
// one pixel each way (length 2) still counts as a click.
constexpr int kDragStart = 3;

// Edges get single-axis arrows and corners the diagonal matching their slope. Inside the crop the
// pointer shows the four-way arrow. None falls to the crosshair used for drawing a new crop.
Qt::CursorShape CursorFor(TCropGrip grip) {
  switch (grip) {
    case TCropGrip::Move:
      return Qt::SizeAllCursor;
    case TCropGrip::Left:
    case TCropGrip::Right:
      return Qt::SizeHorCursor;
    case TCropGrip::Top:
    case TCropGrip::Bottom:
      return Qt::SizeVerCursor;
    case TCropGrip::TopLeft:
    case TCropGrip::BottomRight:
      return Qt::SizeFDiagCursor;
    case TCropGrip::TopRight:
    case TCropGrip::BottomLeft:
      return Qt::SizeBDiagCursor;
    case TCropGrip::None:
      break;
  }
  return Qt::CrossCursor;
}

}  // namespace

// Mouse tracking delivers moves with no button held, which mouseMoveEvent uses to switch the
// cursor to the grip under the pointer.
TCropFrame::TCropFrame(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
}

void TCropFrame::SetPicture(int32_t width, int32_t height) {
  pictureWidth_ = width;
  pictureHeight_ = height;
  update();
}

void TCropFrame::SetCrop(const std::optional<TCropRect>& crop) {
  crop_ = crop;
  update();
}

// Each axis is scaled on its own, so a 1920×1080 picture in a 960×540 widget halves every crop
// value. The result is empty with no crop or no picture size, which paintEvent takes as nothing to
// draw.
QRectF TCropFrame::CropOnScreen() const {
  if (!crop_ || pictureWidth_ <= 0 || pictureHeight_ <= 0) return {};
  const double sx = static_cast<double>(width()) / pictureWidth_;
  const double sy = static_cast<double>(height()) / pictureHeight_;
  return {crop_->X * sx, crop_->Y * sy, crop_->Width * sx, crop_->Height * sy};
}

// The inverse of CropOnScreen's scale; it returns the origin while the widget has no size rather
// than divide by zero.
QPointF TCropFrame::ToPicture(QPointF point) const {
  if (width() <= 0 || height() <= 0) return {};
  return {point.x() * pictureWidth_ / width(), point.y() * pictureHeight_ / height()};
}

// Turns the screen reach into picture pixels so grabbing feels the same at any scale: 5 screen
// pixels over a 1920-wide picture in a 960-wide widget become 10 picture pixels.
double TCropFrame::Reach() const {
  return width() > 0 ? kGripReach * pictureWidth_ / width() : kGripReach;
}

void TCropFrame::paintEvent(QPaintEvent*) {
  const QRectF crop = CropOnScreen();
  if (crop.isEmpty()) return;
  QPainter painter(this);
  QPainterPath outside;
  outside.addRect(rect());
  // The crop rectangle inside the widget's makes a hole under the path's default odd-even fill, so
  // only the area outside the crop is dimmed.
  outside.addRect(crop);
  painter.fillPath(outside, QColor(0, 0, 0, 128));
  // A light line over a dark one shows on any picture.
  const QRectF line = crop.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
  painter.drawRect(line);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(line);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  // Draws eight 5-pixel grip squares at the corners and edge middles; the centre (0.5, 0.5) is
  // skipped.
  for (const double fx : {0.0, 0.5, 1.0})
    for (const double fy : {0.0, 0.5, 1.0})
      if (fx != 0.5 || fy != 0.5) {
        const QPointF at(crop.left() + fx * crop.width(), crop.top() + fy * crop.height());
        painter.drawRect(QRectF(at - QPointF(2.5, 2.5), QSizeF(5, 5)));
      }
}

void TCropFrame::mousePressEvent(QMouseEvent* event) {
  // A press does nothing before a picture size is known, since ToPicture would then map every
  // point to zero.
  if (event->button() != Qt::LeftButton || pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
  pressed_ = true;
  dragging_ = false;
  pressAt_ = ToPicture(event->position());
  pressScreen_ = event->position().toPoint();
  // The press point and crop are kept so every later move is computed from them rather than from
  // the previous move.
  startCrop_ = crop_;
  // Without a crop, a press can only start drawing one.
  grip_ = crop_ ? CropGripAt(*crop_, pressAt_.x(), pressAt_.y(), Reach()) : TCropGrip::None;
  event->accept();
}

void TCropFrame::mouseMoveEvent(QMouseEvent* event) {
  // A hover with no press only changes the cursor.
  if (!pressed_) {
    setCursor(crop_ ? CursorFor(CropGripAt(*crop_, ToPicture(event->position()).x(),
                                           ToPicture(event->position()).y(), Reach()))
                    : Qt::CrossCursor);
    return;
  }
  // Moves under the threshold leave the crop alone, so a click never resizes it. Once dragging_ is
  // set, the threshold is no longer checked.
  if (!dragging_ && (event->position().toPoint() - pressScreen_).manhattanLength() < kDragStart)
    return;
  dragging_ = true;
  const QPointF at = ToPicture(event->position());
  // A press outside every grip, or with no crop at the press, draws a fresh crop from the press
  // point to the pointer. Otherwise the offset since the press, rounded to whole picture pixels,
  // is applied to the crop as it stood at the press.
  if (grip_ == TCropGrip::None || !startCrop_)
    crop_ = DrawCrop(
        static_cast<int32_t>(std::lround(pressAt_.x())),
        static_cast<int32_t>(std::lround(pressAt_.y())), static_cast<int32_t>(std::lround(at.x())),
        static_cast<int32_t>(std::lround(at.y())), pictureWidth_, pictureHeight_, aspect_);
  else
    crop_ = DragCrop(*startCrop_, grip_, static_cast<int32_t>(std::lround(at.x() - pressAt_.x())),
                     static_cast<int32_t>(std::lround(at.y() - pressAt_.y())), pictureWidth_,
                     pictureHeight_, aspect_);
  update();
  emit cropChanged();
}

void TCropFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // clicked fires only when no move passed the drag threshold.
  if (!dragging_) emit clicked();
  dragging_ = false;
}

// ---------------------------------------------------------------- TCropFields

TCropFields::TCropFields(QWidget* parent) : QWidget(parent) {
  static constexpr const char* kNames[] = {"SpinEditCropX", "SpinEditCropY", "SpinEditCropWidth",
                                           "SpinEditCropHeight"};
  for (size_t i = 0; i < fields_.size(); ++i) {
    auto* field = new TSpinEditEx(this);
    field->setObjectName(QString::fromLatin1(kNames[i]));
    // The empty range holds until Show supplies the picture's bounds.
    field->setRange(0, 0);
    connect(field, &QSpinBox::valueChanged, this, [this] {
      // Changes made by Show set showing_, so only the user's edits emit edited.
      if (!showing_) emit edited();
    });
    fields_[i] = field;
  }
}

void TCropFields::Show(const std::optional<TCropRect>& crop, int32_t pictureWidth,
                       int32_t pictureHeight) {
  showing_ = true;
  // Without a crop the fields show the whole picture, with negative sizes clamped to 0.
  const TCropRect r =
      crop.value_or(TCropRect{0, 0, std::max(pictureWidth, 0), std::max(pictureHeight, 0)});
  const int32_t values[] = {r.X, r.Y, r.Width, r.Height};
  const int32_t maxima[] = {std::max(pictureWidth - 1, 0), std::max(pictureHeight - 1, 0),
                            std::max(pictureWidth, 0), std::max(pictureHeight, 0)};
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Width and height start at 1 unless their maximum is 0, where min(1, 0) keeps the range
    // valid. Ranges are set before values, so setValue is clamped by the new bounds.
    fields_[i]->setRange(i < 2 ? 0 : std::min(1, maxima[i]), maxima[i]);
    fields_[i]->setValue(values[i]);
  }
  showing_ = false;
}

TCropRect TCropFields::Typed() const {
  return {fields_[0]->value(), fields_[1]->value(), fields_[2]->value(), fields_[3]->value()};
}

void TCropFields::resizeEvent(QResizeEvent*) {
  // Four fields side by side across the row, 4 pixels apart.
  constexpr int kGap = 4;
  // For a 400-pixel row: (400 − 12) / 4 = 97 pixels each.
  const int each = (width() - 3 * kGap) / 4;
  for (size_t i = 0; i < fields_.size(); ++i)
    fields_[i]->setGeometry(static_cast<int>(i) * (each + kGap), 0, each, height());
}

}  // namespace clipmint
