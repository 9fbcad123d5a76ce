/*
 * Implements the window's custom widgets: painting, click reporting, auto-sizing labels, spin
 * edits that accept overshooting numbers, radio groups, the track bar and the file-filter
 * conversion. Clicks on TImage, TLabelEx and TPanelEx take one path: the press records whether the
 * left button went down, and the release emits clicked only when IsClickRelease sees that press
 * and a left-button release inside the widget. TTrackBar keeps position, maximum and selection
 * clamped against each other and moves by keys, wheel, drag or a repeating page timer, emitting
 * changed only on real moves.
 */
#include "app/controls.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "export/export_driver.h"

namespace clipmint {

// Red sits in the low byte, green in the next and blue in the third; the top byte is ignored.
// Example: 0xFF8000 gives red 0, green 128, blue 255.
QColor ColorFromValue(unsigned value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

// A click is a press and a release over the same widget with the left button.
bool IsClickRelease(QWidget* widget, QMouseEvent* event, bool pressed) {
  // `pressed` says whether the matching press was a left press; the release must also be the left
  // button and lie inside rect(), so a press dragged off the widget before release gives no click.
  return pressed && event->button() == Qt::LeftButton &&
         widget->rect().contains(event->position().toPoint());
}

}  // namespace

// ---------------------------------------------------------------- TImage

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& image) {
  picture_ = image;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  // A null picture paints nothing.
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void TImage::mousePressEvent(QMouseEvent* event) {
  // Taken here, so the click does not fall through to the panel beneath.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

// `click` is worked out before pressed_ is cleared; clearing it on every release means a second
// release without a new press never counts.
void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = IsClickRelease(this, event, pressed_);
  pressed_ = false;
  if (click) emit clicked();
}

// ---------------------------------------------------------------- TLabelEx

TLabelEx::TLabelEx(QWidget* parent) : QLabel(parent) {}

// Setting the text alone would leave an auto-sized label at its old size; FitText resizes it for
// the new text and keeps the right edge when anchored.
void TLabelEx::SetCaption(const QString& caption) {
  setText(caption);
  FitText();
}

// Right alignment and auto-size are switched on together, so the label grows leftward from
// `right`: anchored at 200 with a 60-pixel text it spans x 140 to 200.
void TLabelEx::SetRightAnchored(int right) {
  rightAnchor_ = right;
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  autoSize_ = true;
  FitText();
}

// Only auto-sized labels change geometry. fitting_ marks the label's own setGeometry or resize, so
// moveEvent does not take it for an outside move and reset rightAnchor_. Without an anchor the
// top-left corner stays and only the size changes.
void TLabelEx::FitText() {
  if (!autoSize_) return;
  fitting_ = true;
  const QSize size = sizeHint();
  if (rightAnchor_ >= 0) {
    // y() keeps the current top; only left edge and width follow the text.
    setGeometry(rightAnchor_ - size.width(), y(), size.width(), size.height());
  } else {
    resize(size);
  }
  fitting_ = false;
}

// Example: anchored at 200 and 60 wide, a language file's Left=100 moves the label to x 100 and
// the anchor becomes 160, so later text changes keep the right edge at 160.
void TLabelEx::moveEvent(QMoveEvent* event) {
  QLabel::moveEvent(event);
  // Moved from outside (a language file's Left): the right edge goes along.
  if (!fitting_ && rightAnchor_ >= 0) rightAnchor_ = x() + width();
}

void TLabelEx::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A new font changes sizeHint, so an auto-sized label refits, still on its anchor.
  if (event->type() == QEvent::FontChange) FitText();
}

void TLabelEx::paintEvent(QPaintEvent* event) {
  // The frame goes first so the text lies over its white fill; the rect shrunk by one pixel keeps
  // the 1-pixel pen inside the widget, with a paler pen when disabled.
  if (framed_) {
    QPainter painter(this);
    painter.setPen(isEnabled() ? QColor(130, 150, 175) : QColor(170, 180, 195));
    painter.setBrush(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // Unshadowed labels use QLabel's own painting, drawn over the frame.
  if (!shadowed_) {
    QLabel::paintEvent(event);
    return;
  }
  // Title-strip texts: a soft dark copy one pixel down and right, then the text itself.
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  painter.setPen(QColor(0, 0, 0, 110));
  // Both passes use the full rect and the label's alignment, so the copy sits exactly one pixel
  // right of and below the text; alpha 110 of 255 gives the soft dark tone.
  painter.drawText(rect().translated(1, 1), int(alignment()), text());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), int(alignment()), text());
}

void TLabelEx::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  // The base handler runs, then the event is accepted regardless, so the press does not propagate
  // to the parent.
  QLabel::mousePressEvent(event);
  event->accept();
}

void TLabelEx::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = IsClickRelease(this, event, pressed_);
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

// ---------------------------------------------------------------- TPanelEx

TPanelEx::TPanelEx(QWidget* parent) : QWidget(parent) {}

// An invalid colour means no fill; with neither fill nor frame valid paintEvent draws nothing.
void TPanelEx::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TPanelEx::SetFrame(const QColor& color, int radius) {
  frameColor_ = color;
  radius_ = radius;
  update();
}

void TPanelEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The half-pixel inset puts a 1-pixel pen on whole pixels, inside the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (radius_ > 0) painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(frameColor_.isValid() ? QPen(frameColor_) : QPen(Qt::NoPen));
  painter.setBrush(color_.isValid() ? QBrush(color_) : QBrush(Qt::NoBrush));
  // Returns before the caption too, so a Caption on a panel without fill and frame is not shown.
  if (!frameColor_.isValid() && !color_.isValid()) return;
  // Rounded corners use drawRoundedRect for frame and fill alike; a square frame uses drawRect
  // with the brush as fill; a fill alone covers the whole rect with no inset.
  if (radius_ > 0) {
    painter.drawRoundedRect(box, radius_, radius_);
  } else if (frameColor_.isValid()) {
    painter.drawRect(box);
  } else {
    painter.fillRect(rect(), color_);
  }
  if (!caption_.isEmpty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, caption_);
  }
}

// The press only records whether it was the left button; the release decides on the click.
void TPanelEx::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void TPanelEx::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = IsClickRelease(this, event, pressed_);
  pressed_ = false;
  if (click) emit clicked();
}

// ---------------------------------------------------------------- TSeparator

TSeparator::TSeparator(QWidget* parent) : QWidget(parent) {
  // Mouse events pass through the separator to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSeparator::SetColors(const QColor& highlight, const QColor& color) {
  highlight_ = highlight;
  color_ = color;
  update();
}

void TSeparator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient runs across the full width, highlight_ at x 0 to color_ at the right edge; a
  // one-pixel line of it sits at the vertical middle with a half-transparent white line just
  // below.
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, highlight_);
  gradient.setColorAt(1, color_);
  const int y = height() / 2;
  painter.fillRect(0, y, width(), 1, gradient);
  painter.fillRect(0, y + 1, width(), 1, QColor(255, 255, 255, 160));
}

// ---------------------------------------------------------------- TBitmapButton

TBitmapButton::TBitmapButton(QWidget* parent) : QAbstractButton(parent) {
  // WA_Hover delivers the enter and leave events that drive the hot face; StrongFocus lets Tab and
  // clicks give focus, which the dotted focus rectangle shows.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
}

// The order matters: paintEvent uses index 0 normal, 1 hot, 2 pressed, 3 disabled.
void TBitmapButton::SetFaces(QPixmap normal, QPixmap hot, QPixmap pressed, QPixmap disabled) {
  faces_[0] = std::move(normal);
  faces_[1] = std::move(hot);
  faces_[2] = std::move(pressed);
  faces_[3] = std::move(disabled);
  update();
}

void TBitmapButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TBitmapButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TBitmapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Disabled wins over pressed and pressed over hot: a disabled button under the mouse still shows
  // face 3.
  const int face = !isEnabled() ? 3 : isDown() ? 2 : hot_ ? 1 : 0;
  const QColor textColor = isEnabled() ? QColor(Qt::white) : QColor(235, 238, 242);
  // A null face falls back to the normal face, stretched to the button's rect; the flat rounded
  // fill is drawn only when both are null.
  if (!faces_[face].isNull() || !faces_[0].isNull()) {
    const QPixmap& pixmap = faces_[face].isNull() ? faces_[0] : faces_[face];
    painter.drawPixmap(rect(), pixmap);
  } else {
    // Indexed by the same face numbers as faces_.
    static const QColor kFill[4] = {QColor(49, 106, 197), QColor(70, 130, 215), QColor(32, 80, 160),
                                    QColor(165, 178, 196)};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFill[face]);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  // A dotted rectangle inset about 3 pixels, drawn over the face and under the glyph or caption.
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
  }
  // A glyph replaces the caption: text() is not drawn then.
  if (glyph_ != TGlyph::None) {
    PaintGlyph(painter, textColor);
    return;
  }
  // The caption keeps the button's own font: bold for the command buttons, the window's font for
  // the others, and the language's font where a language sets one.
  painter.setFont(font());
  painter.setPen(textColor);
  // While pressed the text moves one pixel right and down, like the glyph.
  painter.drawText(rect().translated(isDown() ? 1 : 0, isDown() ? 1 : 0), Qt::AlignCenter, text());
}

// Glyphs are 10-pixel bars and triangles around the centre; each triangle is 10 pixels high with
// its tip at x + d. Example: triangle(c.x() - 2, true) has its base at c.x() - 7 and its tip at
// c.x() + 3, just left of NextFrame's bar at c.x() + 5.
void TBitmapButton::PaintGlyph(QPainter& painter, const QColor& color) const {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  const QPointF c = QRectF(rect()).center() + (isDown() ? QPointF(1, 1) : QPointF(0, 0));
  auto triangle = [&](qreal x, bool pointsRight) {
    const qreal d = pointsRight ? 5 : -5;
    const QPointF pts[3] = {{x - d, c.y() - 5}, {x + d, c.y()}, {x - d, c.y() + 5}};
    painter.drawPolygon(pts, 3);
  };
  switch (glyph_) {
    case TGlyph::PreviousKeyFrame:
      painter.drawRect(QRectF(c.x() - 10, c.y() - 5, 2, 10));
      triangle(c.x() - 2, false);
      triangle(c.x() + 7, false);
      break;
    case TGlyph::NextFrame:
      triangle(c.x() - 2, true);
      painter.drawRect(QRectF(c.x() + 5, c.y() - 5, 2, 10));
      break;
    case TGlyph::NextKeyFrame:
      triangle(c.x() - 7, true);
      triangle(c.x() + 2, true);
      painter.drawRect(QRectF(c.x() + 8, c.y() - 5, 2, 10));
      break;
    case TGlyph::Minimize:
      painter.drawRect(QRectF(c.x() - 5, c.y() + 2, 10, 2));
      break;
    case TGlyph::Close: {
      // The cross is two 2-pixel lines drawn with the pen; the brush plays no part.
      painter.setPen(QPen(color, 2));
      painter.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
      painter.drawLine(QPointF(c.x() - 4, c.y() + 4), QPointF(c.x() + 4, c.y() - 4));
      break;
    }
    case TGlyph::None:
      break;
  }
}

// ---------------------------------------------------------------- TComboBoxEx

TComboBoxEx::TComboBoxEx(QWidget* parent) : QComboBox(parent) { setMaxVisibleItems(16); }

QStringList TComboBoxEx::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

// Signals are blocked so clearing and refilling emit no index changes for the passing states;
// blockSignals returns the previous state, which is restored, so an outer block is kept. The old
// index stays if the new list is long enough: index 5 with a 3-item list gives -1, no choice.
void TComboBoxEx::SetItems(const QStringList& items) {
  const int index = currentIndex();
  const bool blocked = blockSignals(true);
  clear();
  addItems(items);
  setCurrentIndex(index < count() ? index : -1);
  blockSignals(blocked);
}

// ---------------------------------------------------------------- TSpinEditEx

TSpinEditEx::TSpinEditEx(QWidget* parent) : QSpinBox(parent) { setAccelerated(true); }

namespace {

// Empty text is not all digits, so an empty field keeps the base validator's result.
bool AllDigits(const QString& text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

QValidator::State TSpinEditEx::validate(QString& input, int& pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  // Too large for now: fixup brings it down to the maximum when the typing is done.
  if (state == QValidator::Invalid && AllDigits(input.trimmed())) return QValidator::Intermediate;
  return state;
}

// Digits too long for qlonglong (ok false) or above the maximum become the maximum: with maximum
// 100, "0999" parses as 999 and becomes "100". Everything else goes to QSpinBox::fixup.
void TSpinEditEx::fixup(QString& input) const {
  const QString text = input.trimmed();
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (AllDigits(text) && (!ok || value > maximum()))
    input = QString::number(maximum());
  else
    QSpinBox::fixup(input);
}

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
  // Exclusive, so one button at a time; SetItemIndex lifts this briefly to clear the choice.
  group_->setExclusive(true);
}

// Each item gets a new button whose id equals its index, so checkedId() is the ItemIndex. The old
// index is reapplied clamped to the last item: index 4 with 3 new items checks item 2; an empty
// list gives -1.
void TRadioGroup::SetItems(const QStringList& items) {
  const int index = ItemIndex();
  qDeleteAll(buttons_);
  buttons_.clear();
  items_ = items;
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    group_->addButton(button, i);
    buttons_ << button;
    // Buttons made after the group box is shown stay hidden until shown themselves.
    button->show();
  }
  SetItemIndex(std::min(index, int(items_.size()) - 1));
  LayoutButtons();
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

// Any out-of-range index, -1 included, clears the choice rather than being ignored.
void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < buttons_.size()) {
    buttons_[index]->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; lift that rule to clear the choice.
  if (QAbstractButton* checked = group_->checkedButton()) {
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

QRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  LayoutButtons();
}

void TRadioGroup::LayoutButtons() {
  if (buttons_.isEmpty()) return;
  // Rows share the height below the frame's top line evenly, as in a classic radio group.
  const int top = title().isEmpty() ? 6 : fontMetrics().height();
  // Example: height 80, no title, 3 items: rowHeight is (80 − 6 − 3) / 3 = 23, so rows start at y
  // 6, 29 and 52, each 8 pixels in and 12 narrower than the box.
  const int rowHeight = (height() - top - 3) / int(buttons_.size());
  for (int i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(8, top + i * rowHeight, width() - 12, rowHeight);
  }
}

// ---------------------------------------------------------------- TCheckBoxEx

TCheckBoxEx::TCheckBoxEx(QWidget* parent) : QCheckBox(parent) {}

// ---------------------------------------------------------------- TProgressBarEx

TProgressBarEx::TProgressBarEx(QWidget* parent) : QProgressBar(parent) {
  // A 0 to 100 range lets the value be the percentage itself.
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

int TProgressBarEx::Percent(int32_t partsComplete, int32_t totalParts) {
  return ProgressPercent(partsComplete, totalParts);
}

void TProgressBarEx::SetParts(int32_t partsComplete, int32_t totalParts) {
  setValue(Percent(partsComplete, totalParts));
}

// ---------------------------------------------------------------- TTrackBar

TTrackBar::TTrackBar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  repeat_.setSingleShot(false);
  // The first tick comes kFirstRepeatMs after the press; each tick then sets kRepeatMs, so paging
  // repeats after 200 ms and every 100 ms after that.
  connect(&repeat_, &QTimer::timeout, this, [this] {
    repeat_.setInterval(kRepeatMs);
    PageTowardPointer();
  });
}

// A negative maximum becomes 0. Both selection ends are pulled down into the new range, which
// keeps start ≤ end, and SetPosition clamps the position, emitting changed only if it moved:
// position 80 with SetMax(50) becomes 50.
void TTrackBar::SetMax(int max) {
  max_ = std::max(0, max);
  selStart_ = std::min(selStart_, max_);
  selEnd_ = std::min(selEnd_, max_);
  SetPosition(position_);
  update();
}

// Out-of-range requests land on the nearer end; an unchanged position returns without repaint or
// signal.
void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, 0, max_);
  if (position == position_) return;
  position_ = position;
  update();
  emit changed();
}

// Example: with a selection of 0 to 0, setting 10 to 40 needs SetSelEnd(40) first; SetSelStart(10)
// first would be clamped to 0.
void TTrackBar::SetSelStart(int value) {
  selStart_ = std::clamp(value, 0, selEnd_);
  update();
}

void TTrackBar::SetSelEnd(int value) {
  selEnd_ = std::clamp(value, selStart_, max_);
  update();
}

// Half a thumb plus a margin is left at each end so the thumb stays inside the widget: at width
// 200 the track runs from x 8 to 191.
int TTrackBar::TrackLeft() const { return kThumbWidth / 2 + 3; }
int TTrackBar::TrackRight() const { return width() - kThumbWidth / 2 - 4; }

// A linear map rounded to the nearest pixel; max 0 puts every position at the left end. Example:
// width 200, max 100, position 50 gives 8 + lround(91.5) = 100.
int TTrackBar::PositionToX(int position) const {
  if (max_ <= 0) return TrackLeft();
  return TrackLeft() +
         int(std::lround(double(TrackRight() - TrackLeft()) * position / double(max_)));
}

// The inverse map, rounded and clamped, so x left of the track gives 0 and right of it max_; a
// widget too narrow for a track gives 0. Example: width 200, max 100, x 100 gives 92 × 100 / 183 ≈
// 50.
int TTrackBar::XToPosition(int x) const {
  const int span = TrackRight() - TrackLeft();
  if (span <= 0) return 0;
  const double p = std::nearbyint(double(x - TrackLeft()) * max_ / span);
  return int(std::clamp(p, 0.0, double(max_)));
}

void TTrackBar::SetThumbPictures(const QImage& normal, const QImage& disabled) {
  thumbNormal_ = normal;
  thumbDisabled_ = disabled;
  update();
}

void TTrackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  const int cy = height() / 2;
  // The groove spans the track plus 2 pixels on each side, 4 pixels high around the middle.
  const QRectF groove(TrackLeft() - 2, cy - 2, TrackRight() - TrackLeft() + 4, 4);
  painter.setPen(QColor(150, 165, 185));
  painter.setBrush(enabled ? QColor(250, 251, 253) : QColor(232, 235, 240));
  painter.drawRoundedRect(groove, 2, 2);
  // The band is drawn only for a non-empty selection, between the pixel positions of its ends.
  if (selEnd_ > selStart_) {
    const int left = PositionToX(selStart_);
    const int right = PositionToX(selEnd_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(0, 255, 0) : QColor(170, 220, 170));
    painter.drawRect(QRectF(left, cy - 1.5, right - left, 3));
  }
  const int x = PositionToX(position_);
  const QImage& thumbPicture = enabled ? thumbNormal_ : thumbDisabled_;
  // A thumb picture is centred on x; without one the flat thumb is darker while dragged.
  if (!thumbPicture.isNull()) {
    painter.drawImage(QPoint(x - thumbPicture.width() / 2, cy - thumbPicture.height() / 2),
                      thumbPicture);
  } else {
    const QRectF thumb(x - kThumbWidth / 2.0, cy - 8, kThumbWidth, 16);
    painter.setPen(enabled ? QColor(32, 80, 160) : QColor(160, 170, 185));
    painter.setBrush(enabled ? (dragging_ ? QColor(32, 80, 160) : QColor(49, 106, 197))
                             : QColor(205, 212, 222));
    painter.drawRoundedRect(thumb, 2.5, 2.5);
  }
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(49, 106, 197), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// keyDown listeners see the key first and may stop it here. Up, Right and Plus raise the position
// by one; Page keys move by pageSize_; unhandled keys go to QWidget so they can reach the parent.
void TTrackBar::keyPressEvent(QKeyEvent* event) {
  bool consumed = false;
  emit keyDown(event, &consumed);
  if (consumed) return;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
      SetPosition(position_ + 1);
      break;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus:
      SetPosition(position_ - 1);
      break;
    case Qt::Key_PageUp:
      SetPosition(position_ + pageSize_);
      break;
    case Qt::Key_PageDown:
      SetPosition(position_ - pageSize_);
      break;
    case Qt::Key_Home:
      SetPosition(0);
      break;
    case Qt::Key_End:
      SetPosition(max_);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

// A press within half a thumb width of the thumb's centre starts a drag, keeping the offset so the
// thumb does not jump to the pointer: thumb at 100, press at 103 gives offset 3. A press elsewhere
// pages once at once and starts the repeat timer.
void TTrackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const int x = event->position().toPoint().x();
  const int thumbX = PositionToX(position_);
  if (std::abs(x - thumbX) <= kThumbWidth / 2) {
    dragging_ = true;
    dragOffset_ = x - thumbX;
    update();
    return;
  }
  pointerX_ = x;
  PageTowardPointer();
  repeat_.start(kFirstRepeatMs);
}

// While dragging the position follows x minus the offset; while paging only the target moves, for
// the next timer tick to use.
void TTrackBar::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (dragging_) {
    SetPosition(XToPosition(x - dragOffset_));
  } else if (repeat_.isActive()) {
    pointerX_ = x;
  }
}

// released comes only after a drag, not after paging.
void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  repeat_.stop();
  if (dragging_) {
    dragging_ = false;
    update();
    emit released();
  }
}

void TTrackBar::wheelEvent(QWheelEvent* event) {
  // One notch is one step, like Up and Down; a touch pad's small deltas add up to notches.
  wheelDelta_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  // Example: touch-pad deltas of 40, 40, 40 make one step on the third, leaving 0; integer
  // division truncates, so −130 gives −1 step and keeps −10.
  const int steps = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
  wheelDelta_ -= steps * QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) SetPosition(position_ + steps);
  event->accept();
}

void TTrackBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Disabling stops a drag or page repeat so re-enabling does not resume it; released is not
  // emitted then.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    repeat_.stop();
    dragging_ = false;
  }
}

// Example: page size 20, position 10, pointer over position 35: the first call moves to 30, the
// next to 35, and the timer stops.
void TTrackBar::PageTowardPointer() {
  const int target = XToPosition(pointerX_);
  if (target == position_) {
    repeat_.stop();
    return;
  }
  // One page toward the pointer, stopping on it rather than jumping past.
  SetPosition(target > position_ ? std::min(position_ + pageSize_, target)
                                 : std::max(position_ - pageSize_, target));
  if (position_ == target) repeat_.stop();
}

// ---------------------------------------------------------------- TFileDialogProxy

QStringList TFileDialogProxy::QtFilters() const { return ToQtFilters(filter_); }

// The filter splits on '|' into description and pattern pairs; a trailing description without
// patterns is dropped. Example: "Videos|*.MP4;*.*" gives "Videos (*.[mM][pP]4 *)".
QStringList TFileDialogProxy::ToQtFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      if (pattern.isEmpty()) continue;
      if (pattern == "*.*") {
        patterns << "*";
        continue;
      }
      QString caseless;
      for (QChar c : pattern) {
        // Characters without case, such as digits, '*' and '.', stay as they are.
        const QChar lower = c.toLower(), upper = c.toUpper();
        caseless += lower == upper ? QString(c) : QStringLiteral("[%1%2]").arg(lower, upper);
      }
      patterns << caseless;
    }
    // The description may already name its patterns ("GIF Image (*.gif)"); Qt reads the last
    // parenthesis, so ours goes last.
    QString description = parts[i].trimmed();
    result << QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
  }
  return result;
}

// Reads only the last parenthesised group at the end, so a description with its own parentheses
// still yields the appended patterns; an entry not ending in one gives an empty list.
QStringList TFileDialogProxy::PatternsOf(const QString& qtFilter) {
  static const QRegularExpression kLastParens(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QRegularExpressionMatch match = kLastParens.match(qtFilter);
  return match.hasMatch() ? match.captured(1).split(' ', Qt::SkipEmptyParts) : QStringList();
}

}  // namespace clipmint
