#include "app/play_control.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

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
  window->installEventFilter(this);
  for (QWidget* picture : pictures) picture->installEventFilter(this);
}

TPlayControl::~TPlayControl() { Stop(); }

void TPlayControl::SetClock(TPlayer::TClock clock) { clock_ = std::move(clock); }

void TPlayControl::Start(TVideoDecoder& decoder, const TPlayRange& range) {
  Stop();
  player_ = std::make_unique<TPlayer>(clock_);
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
  if (std::optional<TPlayFrame> frame = player_->TakeDue()) show_(*frame);
  if (player_->Finished()) {
    Stop();
    finished_();
  }
}

bool TPlayControl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched != window_) {
    toggle_();
    return true;
  }
  // Space reaches the window when the control with the focus has no use for it; buttons,
  // lists and spin edits keep theirs.
  if (event->type() == QEvent::KeyPress && watched == window_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && key->modifiers() == Qt::NoModifier) {
      toggle_();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace clipmint
