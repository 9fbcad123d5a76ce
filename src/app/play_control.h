// TPlayControl: Play in the window. Space (wherever the focus is in the window, but in a field
// that takes typing) and a double click on the picture start and stop it; a timer takes the picture
// due from the TPlayer and hands it to `show`. The window stops it before anything else touches the
// decoder. The clock can be replaced, so tests drive the timing.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "export/player.h"

class QWidget;

namespace clipmint {

class TPlayControl : public QObject {
  Q_OBJECT
 public:
  using TShow = std::function<void(const TPlayFrame& frame)>;

  // `toggle` runs on Space in `window` and on a double click on any of `pictures`.
  TPlayControl(QWidget* window, std::initializer_list<QWidget*> pictures,
               std::function<void()> toggle, TShow show, std::function<void()> finished);
  ~TPlayControl() override;

  void SetClock(TPlayer::TClock clock);
  // While `active` says no (an export runs), Space is the focused control's again: Cancel.
  void SetKeyActive(std::function<bool()> active);
  // While the player reads the clip before it can play (backward), `reading` hears how far.
  void SetReading(std::function<void(int64_t time)> reading);
  void Start(TVideoDecoder& decoder, const TPlayRange& range);
  // Stops and waits until the decoder is free again; nothing when not playing.
  void Stop();
  bool Playing() const { return player_ && playing_; }
  // One turn of the timer: shows the picture due, or ends a play that has finished.
  void Tick();
  const TPlayer* Player() const { return player_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QList<QObject*> pictures_;
  std::function<void()> toggle_;
  TShow show_;
  std::function<void()> finished_;
  TPlayer::TClock clock_;
  std::function<bool()> keyActive_;
  std::function<void(int64_t)> reading_;
  int64_t readingAt_ = NoTime;
  std::unique_ptr<TPlayer> player_;
  QTimer timer_;
  bool playing_ = false;
};

}  // namespace clipmint
