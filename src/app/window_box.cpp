/*
 * Builds a box as a child covering the window's control host, with a translucent veil over it and
 * a fixed-width panel centred in it. Ask runs a nested event loop and installs the box as an
 * application-wide event filter, which swallows keys and outside clicks meant for that window. A
 * button's click or the box's destruction exits the loop; Ask then reads the answer, removes the
 * filter and closes the box, which deletes itself.
 */
#include "app/window_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "app/controls.h"
#include "app/language_window.h"
#include "app/pictures.h"
#include "settings/message_texts.h"

namespace clipmint {

namespace {

constexpr int kPanelWidth = 330;
constexpr int kMargin = 14;
constexpr int kButtonWidth = 100, kButtonHeight = 26;
const QColor kVeil(6, 38, 64, 90);
const QColor kPanelColor(224, 232, 241);
const QColor kPanelFrame(80, 120, 170);

// Where the window's controls live: its client area when it draws its own shadow.
QWidget* HostOf(QWidget* window) {
  // Matches the object name FrameInOwnShadow gives its client area, so the veil covers the
  // controls and not the shadow margin.
  if (auto* client =
          window->findChild<QWidget*>(QStringLiteral("ClientArea"), Qt::FindDirectChildrenOnly))
    return client;
  return window;
}

// Long names (a path) break after a separator rather than run out of the box.
QString Breakable(const QString& text) {
  QString out = text;
  // A zero-width space after each slash gives the wrapping label a place to break; Text strips
  // them again.
  out.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
  return out;
}

TBitmapButton* MakeButton(QWidget* parent, const QString& caption) {
  auto* button = new TBitmapButton(parent);
  const TFaces f = ButtonFaces(TFaceKind::Step);
  button->SetFaces(f.normal, f.hot, f.pressed, f.disabled);
  button->SetCaption(caption);
  button->resize(kButtonWidth, kButtonHeight);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

TWindowBox::TWindowBox(QWidget* host, TKind kind, const QString& title, const QString& text)
    : QWidget(host) {
  setObjectName(QStringLiteral("WindowBox"));
  setAttribute(Qt::WA_DeleteOnClose);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("WindowBoxPanel"));
  title_ = new QLabel(title, panel_);
  title_->setFont(TahomaFont(9, true));
  title_->setObjectName(QStringLiteral("WindowBoxTitle"));
  text_ = new QLabel(Breakable(text), panel_);
  text_->setObjectName(QStringLiteral("WindowBoxText"));
  text_->setFont(TahomaFont(8, false));
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);
  for (QLabel* label : {title_, text_}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(6, 38, 64));
    label->setPalette(p);
  }
  // Before any language is applied (an error at start-up) the built-in texts answer.
  const TMessageTexts texts = MessageTexts.MS_OK.isEmpty() ? BuiltInMessageTexts() : MessageTexts;
  if (kind == TKind::Question) {
    yes_ = MakeButton(panel_, texts.MS_Yes);
    no_ = MakeButton(panel_, texts.MS_No);
    connect(no_, &QAbstractButton::clicked, this, [this] { Answer(false); });
  } else {
    yes_ = MakeButton(panel_, texts.MS_OK);
  }
  yes_->setObjectName(QStringLiteral("WindowBoxYes"));
  if (no_) no_->setObjectName(QStringLiteral("WindowBoxNo"));
  connect(yes_, &QAbstractButton::clicked, this, [this] { Answer(true); });
  Layout();
}

void TWindowBox::Layout() {
  QWidget* host = parentWidget();
  setGeometry(host->rect());
  const int inner = kPanelWidth - 2 * kMargin;
  title_->setGeometry(kMargin, kMargin, inner, title_->sizeHint().height());
  const int textTop = title_->geometry().bottom() + 8;
  // For example, a title hint of 15 ends at y 28 and the text starts at 36. Text 30 high ends at
  // 65, the buttons sit at 77, and the panel is 77 + 26 + 14 = 117 high.
  text_->setGeometry(kMargin, textTop, inner, text_->heightForWidth(inner));
  const int buttonTop = text_->geometry().bottom() + 12;
  const int height = buttonTop + kButtonHeight + kMargin;
  // The question's safe answer is on the right, where the eye ends.
  if (no_) {
    no_->move(kPanelWidth - kMargin - kButtonWidth, buttonTop);
    yes_->move(no_->x() - 8 - kButtonWidth, buttonTop);
  } else {
    yes_->move(kPanelWidth - kMargin - kButtonWidth, buttonTop);
  }
  // Centred in the host; when the panel is taller than the host, it keeps 8 pixels from the top
  // instead of starting above it.
  panel_->setGeometry((width() - kPanelWidth) / 2, std::max(8, (this->height() - height) / 2),
                      kPanelWidth, height);
}

bool TWindowBox::Ask(QWidget* window, TKind kind, const QString& title, const QString& text) {
  if (!window) return false;
  // The box can be deleted while the loop runs, and this pointer then reads null.
  QPointer<TWindowBox> box = new TWindowBox(HostOf(window), kind, title, text);
  QPointer<QWidget> previousFocus = QApplication::focusWidget();
  QEventLoop loop;
  box->loop_ = &loop;
  qApp->installEventFilter(box);
  box->show();
  box->raise();
  (kind == TKind::Question ? box->no_ : box->yes_)->setFocus(Qt::OtherFocusReason);
  // A window that goes away (closed, or the program ending) ends the question with No.
  connect(box, &QObject::destroyed, &loop, [&loop] { loop.exit(); });
  loop.exec();
  if (!box) return false;
  const bool answer = box->answer_;
  qApp->removeEventFilter(box);
  box->close();
  if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
  return answer;
}

TWindowBox* TWindowBox::Showing(const QWidget* window) {
  if (!window) return nullptr;
  for (TWindowBox* box : window->findChildren<TWindowBox*>())
    if (box->isVisible()) return box;
  return nullptr;
}

QString TWindowBox::Title() const { return title_->text(); }

QString TWindowBox::Text() const {
  QString text = text_->text();
  return text.remove(QChar(0x200b));
}

QRect TWindowBox::PanelGeometry() const {
  return QRect(panel_->mapTo(window(), QPoint(0, 0)), panel_->size());
}

void TWindowBox::Answer(bool yes) {
  answer_ = yes;
  if (loop_) loop_->exit();
}

bool TWindowBox::eventFilter(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  // Widgets of other windows, and objects that are not widgets, get their events untouched.
  if (!target || target->window() != window()) return QWidget::eventFilter(watched, event);
  const bool inside = target == this || isAncestorOf(target);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      QWidget* focus = QApplication::focusWidget();
      auto* button = qobject_cast<TBitmapButton*>(focus);
      switch (key->key()) {
        case Qt::Key_Escape:
          // A message has no No, so Escape answers it true; a question's Escape answers false.
          Answer(no_ == nullptr);
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
          if (button && isAncestorOf(button)) button->click();
          break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
          // Any of these keys moves focus to the other button; a message's single button keeps it.
          if (no_) (focus == no_ ? yes_ : no_)->setFocus(Qt::TabFocusReason);
          break;
        default:
          break;
      }
      // Every key press is consumed, whether acted on or not, so none reaches the window's
      // controls.
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      // The veil is the box itself and so counts as inside; only the controls beneath it lose
      // mouse presses, releases and moves.
      return !inside;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TWindowBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kVeil);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kPanelFrame, 1));
  painter.setBrush(kPanelColor);
  // The half-pixel inset puts the one-pixel frame on pixel centres within the panel's rectangle.
  painter.drawRoundedRect(QRectF(panel_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace clipmint
