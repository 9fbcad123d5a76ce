#include "app/play_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "app/window_keys.h"

namespace clipmint {

namespace {

// Timer period while playing: well below the shortest GIF delay (2 cs).
constexpr int kTickMs = 5;

}  // namespace

TPlayControl::TPlayControl(QWidget* window, std::initializer_list<QWidget*> pictures,
                           std::function<void()> toggle, TShow show, std::function<void()> finished)
    : QObject(window),
      window_(window),
      toggle_(std::move(toggle)),
      show_(std::move(show)),
      finished_(std::move(finished)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &TPlayControl::Tick);
  // Space is the play key wherever the focus is in the window, so it is caught on its way to the
  // focused control: a button would click, a box tick and a list drop down.
  qApp->installEventFilter(this);
  for (QWidget* picture : pictures) pictures_.append(picture);
}

TPlayControl::~TPlayControl() { Stop(); }

void TPlayControl::SetClock(TPlayer::TClock clock) { clock_ = std::move(clock); }

void TPlayControl::SetKeyActive(std::function<bool()> active) { keyActive_ = std::move(active); }

void TPlayControl::SetReading(std::function<void(int64_t)> reading) {
  reading_ = std::move(reading);
}

void TPlayControl::Start(TVideoDecoder& decoder, const TPlayRange& range) {
  Stop();
  player_ = std::make_unique<TPlayer>(clock_);
  readingAt_ = NoTime;
  player_->Start(decoder, range);
  playing_ = true;
  timer_.start();
}

void TPlayControl::Stop() {
  timer_.stop();
  if (player_) player_->Stop();
  playing_ = false;
}

void TPlayControl::Tick() {
  if (!playing_ || !player_) return;
  if (std::optional<TPlayFrame> frame = player_->TakeDue()) {
    show_(*frame);
  } else if (const int64_t at = player_->ReadingAt(); reading_ && at != readingAt_) {
    readingAt_ = at;
    if (at != NoTime) reading_(at);
  }
  if (player_->Finished()) {
    Stop();
    finished_();
  }
}

bool TPlayControl::eventFilter(QObject* watched, QEvent* event) {
  // Only on the picture: a quick second click on a button is a second click.
  if (event->type() == QEvent::MouseButtonDblClick && pictures_.contains(watched)) {
    toggle_();
    return true;
  }
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* target = qobject_cast<QWidget*>(watched);
    // Popups and dialogs are windows of their own and keep their keys.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && target &&
        target->window() == window_ && !TakesTyping(target) && (!keyActive_ || keyActive_())) {
      if (type == QEvent::KeyPress && !key->isAutoRepeat()) toggle_();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace clipmint
