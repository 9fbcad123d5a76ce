/*
 * Builds and places the main window's drop shadow. BuildShadowPicture paints the window's shape
 * white, runs BlurPass three times, clears the shape again and hands the result to UpdateShadow,
 * which turns the blurred blue byte into alpha and tints it through the AlphaTable lookup.
 * TFormShadow keeps that picture in shadowBitmap_ and watches its target through an event filter;
 * RefreshTarget rebuilds the picture only when dirty_ is set or the size changed, moves the shadow
 * window and decides whether it may show.
 */
#include "app/shadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

#include "app/x11_desktop.h"

namespace clipmint {

namespace {

using TAlphaTable = std::array<std::array<uint8_t, 256>, 256>;

// Filled on the first call and reused afterwards; for example i = 100, j = 128 gives 12800 / 255 =
// 50.
const TAlphaTable& Table() {
  static const TAlphaTable table = [] {
    TAlphaTable t{};
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) t[i][j] = uint8_t(i * j / 255);
    return t;
  }();
  return table;
}

// Empty until SetCompositorCheck fills it, and while empty DesktopComposites asks the platform
// instead.
std::function<bool()>& CompositorCheck() {
  static std::function<bool()> check;
  return check;
}

}  // namespace

uint8_t AlphaTable(int i, int j) { return Table()[uint8_t(i)][uint8_t(j)]; }

void BlurPass(QImage& bitmap, int radius) {
  if (bitmap.isNull()) return;
  // Other formats are converted first so every pixel can be read and written as one QRgb word.
  if (bitmap.format() != QImage::Format_ARGB32 &&
      bitmap.format() != QImage::Format_ARGB32_Premultiplied)
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = bitmap.width(), h = bitmap.height();
  auto clampX = [w](int x) { return std::clamp(x, 0, w - 1); };
  auto clampY = [h](int y) { return std::clamp(y, 0, h - 1); };
  // Clamped column indices are computed once for all rows: with radius 3, x = 1 reads columns 0
  // and 4.
  std::vector<int> left(w), right(w);
  for (int x = 0; x < w; ++x) {
    left[x] = clampX(x - radius);
    right[x] = clampX(x + radius);
  }
  uchar* bits = bitmap.bits();  // detaches once; rows below are addressed from here
  const qsizetype stride = bitmap.bytesPerLine();
  auto line = [&](int y) { return reinterpret_cast<QRgb*>(bits + stride * clampY(y)); };
  for (int y = 0; y < h; ++y) {
    const QRgb* above = line(y - radius);
    const QRgb* below = line(y + radius);
    QRgb* row = line(y);
    for (int x = 0; x < w; ++x) {
      // Near the top or bottom, above or below is the same clamped row, which may be the very row
      // being written.
      const QRgb a = above[left[x]], b = above[right[x]], c = below[left[x]], d = below[right[x]];
      const int red = (qRed(a) + qRed(b) + qRed(c) + qRed(d)) / 4;
      const int green = (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d)) / 4;
      const int blue = (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d)) / 4;
      row[x] = qRgba(red, green, blue, qAlpha(row[x]));
    }
  }
}

void UpdateShadow(QImage& bitmap, const QColor& color, bool takeAlpha) {
  if (bitmap.isNull()) return;
  const int r = color.red(), g = color.green(), b = color.blue();
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      // With takeAlpha the blue byte, which the blur turned into a 0…255 coverage value, becomes
      // alpha; otherwise the pixel's own alpha is kept.
      const int alpha = takeAlpha ? qBlue(row[x]) : qAlpha(row[x]);
      // Scaling each colour byte by alpha keeps the pixel premultiplied: colour (255, 128, 0) at
      // alpha 64 gives 64, 32 and 0.
      row[x] = qRgba(AlphaTable(r, alpha), AlphaTable(g, alpha), AlphaTable(b, alpha), alpha);
    }
  }
}

QImage BuildShadowPicture(QSize size, const QRegion& shape, const QColor& color) {
  QImage bitmap(size.width() + 2 * kShadowReach, size.height() + 2 * kShadowReach,
                QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(0);
  if (size.isEmpty()) return bitmap;
  // The region is in window coordinates, so it is shifted by kShadowReach to sit inside the
  // margin.
  const QRegion area = (shape.isEmpty() ? QRegion(QRect(QPoint(0, 0), size)) : shape)
                           .translated(kShadowReach, kShadowReach);
  auto fillArea = [&](QRgb value) {
    for (const QRect& r : area) {
      const QRect clipped = r.intersected(bitmap.rect());
      for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::fill(row + clipped.left(), row + clipped.right() + 1, value);
      }
    }
  };
  // White inside the shape means blue 255 there and 0 around it, and the three passes then smear
  // that edge out into the margin.
  fillArea(0xFFFFFFFFu);
  for (int radius = 1; radius <= 3; ++radius) BlurPass(bitmap, radius);
  // Clearing the shape again leaves nothing under the window itself, only the blurred rim around
  // it.
  fillArea(0);
  UpdateShadow(bitmap, color, true);
  return bitmap;
}

bool DesktopComposites() {
  if (CompositorCheck()) return CompositorCheck()();
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) return X11Composites();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  if (platform == QLatin1String("windows") || platform == QLatin1String("cocoa")) return true;
  return false;  // offscreen, minimal, framebuffers, VNC: nothing composes
}

void TFormShadow::SetCompositorCheck(std::function<bool()> check) {
  CompositorCheck() = std::move(check);
}

TFormShadow::TFormShadow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                          // A window manager that managed the shadow would give it a frame,
                          // a task-bar entry or the focus, and could stack it above the main
                          // window, where its frame catches every click; so none may manage it.
                          Qt::X11BypassWindowManagerHint) {
  setObjectName(QStringLiteral("Shadow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The watcher is the shadow's child, and its changed signal re-runs RefreshTarget so the shadow
  // appears or hides as a compositor comes or goes.
  connect(new TCompositorWatch(this), &TCompositorWatch::changed, this,
          &TFormShadow::RefreshTarget);
}

TFormShadow::~TFormShadow() { SetTarget(nullptr); }

void TFormShadow::SetTarget(QWidget* window) {
  if (window == target_) return;
  if (target_) target_->removeEventFilter(this);
  target_ = window;
  if (target_) target_->installEventFilter(this);
  // A new target can have another shape at the same size, so the picture is marked for rebuilding.
  dirty_ = true;
  RefreshTarget();
}

void TFormShadow::SetShadowVisible(bool visible) {
  if (visible == shadowVisible_) return;
  shadowVisible_ = visible;
  RefreshTarget();
}

void TFormShadow::SetShadowColor(const QColor& color) {
  if (color == shadowColor_) return;
  shadowColor_ = color;
  // The alpha bytes still hold the blurred mask, so a new colour only re-colours.
  UpdateShadow(shadowBitmap_, shadowColor_, false);
  update();
}

void TFormShadow::SetOffset(int offset) {
  if (offset == offset_) return;
  offset_ = offset;
  RefreshTarget();
}

bool TFormShadow::TargetNormal() const {
  return target_ && !(target_->windowState() &
                      (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TFormShadow::RebuildShadow() {
  if (!shadowVisible_ || !target_) return;
  const QSize wanted = target_->size() + QSize(2 * kShadowReach, 2 * kShadowReach);
  // A size change alone also forces a rebuild; the target's mask is read only when a rebuild
  // happens.
  if (shadowBitmap_.size() != wanted) dirty_ = true;
  if (!dirty_) return;
  dirty_ = false;
  shadowBitmap_ = BuildShadowPicture(target_->size(), target_->mask(), shadowColor_);
  update();
}

// Places and shows or hides the shadow after any change of the target: the counterpart of the
// target's position-changed notification.
void TFormShadow::RefreshTarget() {
  if (!target_) {
    hide();
    return;
  }
  // A maximised window keeps the old picture, since no shadow shows in that state anyway.
  if (!(target_->windowState() & Qt::WindowMaximized)) RebuildShadow();
  // With offset 0 the picture's top-left sits 16 pixels up and left of the window; an offset of 4
  // makes that 12, so the shadow then reaches 20 past the right and bottom.
  const QPoint at =
      target_->geometry().topLeft() + QPoint(offset_ - kShadowReach, offset_ - kShadowReach);
  if (!shadowBitmap_.isNull()) setGeometry(QRect(at, shadowBitmap_.size()));
  // All five conditions must hold; failing any one hides the window even when a picture exists.
  const bool show = shadowVisible_ && TargetNormal() && target_->isVisible() &&
                    !shadowBitmap_.isNull() && DesktopComposites();
  setVisible(show);
  // Nothing stacks an unmanaged window but its owner, and a newly shown one lands on top.
  if (show) X11StackBelow(this, target_);
}

bool TFormShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::WindowStateChange:
      case QEvent::WindowActivate:
        RefreshTarget();
        break;
      case QEvent::Hide:
        hide();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFormShadow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces the translucent window's pixels with the picture's premultiplied ones
  // rather than blending onto what was there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, shadowBitmap_);
}

}  // namespace clipmint
