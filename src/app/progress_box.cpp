/*
 * Drives the box that shows either an export's progress or a short notice, plus the text and
 * colour helpers around it. ShowProgress resets the counters and shows the bar, and SetProgress
 * and SetPicturesKept then feed it; each goes through UpdateProgressText. ShowNotice hides the
 * progress parts, shows the caption, installs an application-wide event filter and starts a
 * single-shot timer. noticeShown_ ties that filter, the timer and the panel together, and
 * HideNotice and the destructor undo the filter only while it is set.
 */
#include "app/progress_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "app/controls.h"
#include "app/estimate_label.h"

namespace clipmint {

namespace {

// Linearises each sRGB byte, linear below 0.04045 and a 2.4 power curve above, then weights the
// channels 0.2126, 0.7152 and 0.0722, so white gives 1.0 and black 0.0.
double RelativeLuminance(const QColor& c) {
  auto channel = [](int byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

QString ProgressText(const TMessageTexts& texts, int percent, int32_t frames) {
  return texts.MS_Progress.arg(QString::number(percent), WindowFrameCount(frames, texts));
}

QString ResultTitle(const TMessageTexts& texts, const QString& fileName, bool cancelled) {
  return (cancelled ? texts.MS_SavedCancelled : texts.MS_Saved).arg(fileName);
}

QString ResultDetail(const TMessageTexts& texts, int32_t frames, qint64 bytes) {
  // Written as the estimate wrote it, so the two agree.
  return texts.MS_SavedDetail.arg(WindowFrameCount(frames, texts), WindowByteSize(bytes));
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // Taking max and min makes the order of the two colours irrelevant: white against black gives (1
  // + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// plainHeight_ records the panel's height as built, so ShowActions can return to it from
// kActionsHeight.
TProgressBox::TProgressBox(TPanelEx* panel, TLabelEx* wait, TLabelEx* progress, TLabelEx* notice,
                           TProgressBarEx* bar, TBitmapButton* cancel,
                           QList<TBitmapButton*> actions)
    : QObject(panel),
      panel_(panel),
      wait_(wait),
      progress_(progress),
      notice_(notice),
      bar_(bar),
      cancel_(cancel),
      actions_(std::move(actions)),
      plainHeight_(panel->height()) {
  noticeTimer_.setSingleShot(true);
  // On timeout the notice gets another full kNoticeMs while the first action button is visible and
  // the pointer is over the panel; otherwise it goes.
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    // A hand on its way to a button is not cut short.
    if (!actions_.isEmpty() && actions_.front()->isVisible() && panel_->underMouse())
      noticeTimer_.start(kNoticeMs);
    else
      HideNotice();
  });
}

TProgressBox::~TProgressBox() {
  // The filter sits on the application object, so it has to come off if the box is destroyed while
  // a notice is up.
  if (noticeShown_) QCoreApplication::instance()->removeEventFilter(this);
}

void TProgressBox::ShowActions(bool visible) {
  for (TBitmapButton* b : actions_) b->setVisible(visible);
  panel_->resize(panel_->width(), visible ? kActionsHeight : plainHeight_);
}

void TProgressBox::ShowProgress(bool visible) {
  // Ends any notice first, so its timer and filter cannot later hide the panel that now shows
  // progress.
  HideNotice();
  for (QWidget* w : std::initializer_list<QWidget*>{wait_, progress_, bar_, cancel_})
    w->setVisible(true);
  notice_->hide();
  if (visible) {
    partsComplete_ = totalParts_ = frames_ = 0;
    bar_->SetParts(0, 0);
    UpdateProgressText();
    panel_->raise();
  }
  panel_->setVisible(visible);
}

void TProgressBox::SetProgress(int32_t partsComplete, int32_t totalParts) {
  partsComplete_ = partsComplete;
  totalParts_ = totalParts;
  bar_->SetParts(partsComplete, totalParts);
  UpdateProgressText();
}

void TProgressBox::SetPicturesKept(int32_t frames) {
  frames_ = frames;
  UpdateProgressText();
}

void TProgressBox::UpdateProgressText() {
  progress_->SetCaption(
      ProgressText(MessageTexts, TProgressBarEx::Percent(partsComplete_, totalParts_), frames_));
}

void TProgressBox::ShowNotice(const QString& line, const QString& detail, bool withActions) {
  for (QWidget* w : std::initializer_list<QWidget*>{wait_, progress_, bar_, cancel_}) w->hide();
  ShowActions(withActions);
  notice_->SetCaption(detail.isEmpty() ? line : line + QLatin1Char('\n') + detail);
  notice_->show();
  panel_->raise();
  panel_->show();
  // The filter goes on once per notice; a second ShowNotice while one is up only replaces the text
  // and restarts the full kNoticeMs.
  if (!noticeShown_) QCoreApplication::instance()->installEventFilter(this);
  noticeShown_ = true;
  noticeTimer_.start(kNoticeMs);
}

void TProgressBox::HideNotice() {
  if (!noticeShown_) return;
  noticeShown_ = false;
  noticeTimer_.stop();
  QCoreApplication::instance()->removeEventFilter(this);
  panel_->hide();
  notice_->hide();
  ShowActions(false);
}

bool TProgressBox::eventFilter(QObject* watched, QEvent* event) {
  // The click still does what it does; the notice only makes way for it.
  // Judged at the widget the press is for: the window hears of it first, before it knows which.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    // A press on an action button restarts the timer so the box outlives the click; a press on any
    // other widget ends the notice.
    if (std::find(actions_.begin(), actions_.end(), watched) != actions_.end())
      noticeTimer_.start(kNoticeMs);
    else
      HideNotice();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace clipmint
