// The crop drawn on the picture: the part outside the crop dimmed, its frame with grips at the
// corners and edge middles. A drag on the picture draws a new crop, a drag inside moves it, a drag
// on an edge or corner resizes it; the rules are those of export/crop_rect.h, in the pixels of
// the shown picture, which this widget maps onto its own size. The fields of X, Y, width and
// height beside it are TCropFields.
#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "app/controls.h"
#include "export/crop_rect.h"

class QSpinBox;

namespace clipmint {

class TSpinEditEx;

class TCropFrame : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TCropFrame(QWidget* parent = nullptr);
  // The shown picture's size, in whose pixels the crop is.
  void SetPicture(int32_t width, int32_t height);
  void SetCrop(const std::optional<TCropRect>& crop);
  const std::optional<TCropRect>& Crop() const { return crop_; }
  void SetAspect(TCropAspect aspect) { aspect_ = aspect; }
  // The crop as it stands on this widget, in its pixels (for tests and painting).
  QRectF CropOnScreen() const;

 signals:
  // The user changed the crop with the mouse.
  void cropChanged();
  // A press and release without a drag.
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointF ToPicture(QPointF point) const;
  double Reach() const;
  int32_t pictureWidth_ = 0;
  int32_t pictureHeight_ = 0;
  std::optional<TCropRect> crop_;
  TCropAspect aspect_;
  // The drag under way: what was held, where it started (picture pixels and screen) and the
  // crop then.
  bool pressed_ = false;
  bool dragging_ = false;
  TCropGrip grip_ = TCropGrip::None;
  QPointF pressAt_;
  QPoint pressScreen_;
  std::optional<TCropRect> startCrop_;
};

// X, Y, width and height of the crop as four number fields in a row (SpinEditCropX ... named so),
// showing the whole picture while there is no crop; a typed number becomes a crop kept inside the
// picture.
class TCropFields : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TCropFields(QWidget* parent = nullptr);
  void Show(const std::optional<TCropRect>& crop, int32_t pictureWidth, int32_t pictureHeight);
  TCropRect Typed() const;
  TSpinEditEx* Field(int index) const { return fields_[static_cast<size_t>(index)]; }

 signals:
  // A number was typed or stepped by the user.
  void edited();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  std::array<TSpinEditEx*, 4> fields_{};
  bool showing_ = false;
};

}  // namespace clipmint
