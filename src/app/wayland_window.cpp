#include "app/wayland_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include "app/shadow.h"

namespace clipmint {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

TOwnShadow::TOwnShadow(QWidget* window, QWidget* clientArea, const QColor& color)
    : QWidget(window), clientArea_(clientArea), color_(color) {
  setObjectName(QStringLiteral("Shadow"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  window->installEventFilter(this);
  SetShape({});
}

void TOwnShadow::SetShape(const QRegion& shape) {
  shape_ = shape;
  shadowBitmap_ = BuildShadowPicture(clientArea_->size(), shape_, color_);
  clientArea_->setMask(shape_);  // an empty region clears it
  ApplyInputRegion();
  update();
}

// Only the window's own rectangle, never the shadow around it, takes clicks: the compositor
// hands those in the margin to whatever lies beneath.
void TOwnShadow::ApplyInputRegion() {
  QWindow* handle = window()->windowHandle();
  if (!handle) return;  // not created yet; the Show event comes back here
  const QRegion area =
      shape_.isEmpty() ? QRegion(QRect(QPoint(0, 0), clientArea_->size())) : shape_;
  handle->setMask(area.translated(clientArea_->pos()));
}

bool TOwnShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::Show) ApplyInputRegion();
  return QWidget::eventFilter(watched, event);
}

void TOwnShadow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The surface starts every frame transparent; the shadow's own alpha is what shows.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(clientArea_->pos() - QPoint(kShadowReach, kShadowReach), shadowBitmap_);
}

TOwnShadow* FrameInOwnShadow(QWidget* window, const QColor& color) {
  const QSize clientSize = window->size();
  auto* clientArea = new QWidget(window);
  clientArea->setObjectName(QStringLiteral("ClientArea"));
  clientArea->setGeometry(QRect(QPoint(kShadowReach, kShadowReach), clientSize));
  // What the window painted behind its controls, the client area paints now, inside its shape.
  clientArea->setAutoFillBackground(window->autoFillBackground());
  window->setAutoFillBackground(false);
  window->setAttribute(Qt::WA_TranslucentBackground);
  const QObjectList children = window->children();  // a copy: reparenting changes the list
  for (QObject* child : children) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget == clientArea || widget->isWindow()) continue;
    const bool hidden = widget->isHidden();
    const QRect geometry = widget->geometry();
    widget->setParent(clientArea);  // hides it, as any change of parent does
    widget->setGeometry(geometry);
    widget->setVisible(!hidden);
  }
  auto* shadow = new TOwnShadow(window, clientArea, color);
  window->setFixedSize(clientSize + QSize(2 * kShadowReach, 2 * kShadowReach));
  shadow->setGeometry(window->rect());
  shadow->lower();
  return shadow;
}

void SetWindowShape(QWidget* window, const QRegion& shape) {
  if (!window) return;
  if (auto* shadow = window->findChild<TOwnShadow*>(QString(), Qt::FindDirectChildrenOnly))
    shadow->SetShape(shape);
  else
    window->setMask(shape);
}

}  // namespace clipmint
