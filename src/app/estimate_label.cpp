/*
 * Shows the estimated size of a GIF export in a label. Request hands the clip and parameters to a
 * TEstimateWorker and keeps the ticket it returns. The worker's answer is queued onto the label's
 * thread, where Deliver discards it unless its ticket is the latest. ShowEstimate rebuilds the
 * caption, hint and text colour from the stored state, so each setter ends by calling it. Drop
 * cancels the worker and clears the ticket and estimate.
 */
#include "app/estimate_label.h"

#include <QFile>
#include <QLocale>

#include "base/byte_size.h"
#include "settings/language.h"
#include "settings/options.h"

namespace clipmint {

namespace {

// Numbers are written as the interface language writes them.
QLocale LanguageLocale() { return QLocale(LanguageRow(LanguageIndex).Locale); }

}  // namespace

// The locale's decimal point is used only when it is a single Latin-1 character; otherwise '.' is
// used, since FormatByteSize takes one char.
QString WindowByteSize(int64_t bytes) {
  const QString point = LanguageLocale().decimalPoint();
  const char sign = point.size() == 1 && point[0].toLatin1() ? point[0].toLatin1() : '.';
  return QString::fromStdString(FormatByteSize(bytes, sign));
}

QString WindowFrameCount(int64_t frames, const TMessageTexts& texts) {
  return CountText(texts.MS_Frames, frames, LanguageIndex);
}

TEstimateLabel::TEstimateLabel(QWidget* parent, TEstimateWorker::TDecoderFactory decoderFactory)
    : TLabelEx(parent) {
  // The answer comes on the worker thread; the label takes it on its own.
  worker_ = std::make_unique<TEstimateWorker>(
      std::move(decoderFactory),
      [this](uint64_t ticket, const std::optional<TGifEstimate>& estimate) {
        // The callback runs on the worker thread. The queued invokeMethod moves Deliver onto the
        // label's thread, and the lambda captures ticket and estimate by value for the call.
        QMetaObject::invokeMethod(
            this, [this, ticket, estimate] { Deliver(ticket, estimate); }, Qt::QueuedConnection);
      });
}

// The worker goes first: no answer may arrive for a half-destroyed label.
TEstimateLabel::~TEstimateLabel() { worker_.reset(); }

void TEstimateLabel::SetFormat(const QString& format) {
  format_ = format;
  ShowEstimate();
}

void TEstimateLabel::SetHintFormat(const QString& format) {
  hintFormat_ = format;
  ShowEstimate();
}

void TEstimateLabel::SetWholeVideoHint(const QString& text) {
  wholeVideoHint_ = text;
  ShowEstimate();
}

void TEstimateLabel::SetRefusedCaption(const QString& text) {
  refusedCaption_ = text;
  ShowEstimate();
}

void TEstimateLabel::Drop() {
  worker_->Cancel();
  ticket_ = 0;
  estimate_.reset();
}

void TEstimateLabel::SetVideo(const QString& fileName, int64_t frameDurationUs,
                              int64_t durationUs) {
  fileName_ = fileName;
  // A non-positive frame duration falls back to 40000 µs, one frame at 25 per second.
  frameDurationUs_ = frameDurationUs > 0 ? frameDurationUs : 40000;
  durationUs_ = durationUs;
  refusal_.clear();
  // A new video stops any estimate under way and clears the one on show.
  Drop();
  ShowEstimate();
}

void TEstimateLabel::Request(bool marked, int64_t clipStart, int64_t clipEnd,
                             const TExportParams& params, const QString& refusal) {
  if (fileName_.isEmpty()) return;
  refusal_ = refusal;
  // Without marks the whole video, as far as its stated length tells.
  if (!refusal.isEmpty() || (!marked && durationUs_ <= 0)) {
    // With a refusal, or with no marks and an unknown length, there is nothing to estimate.
    Drop();
    ShowEstimate();
    return;
  }
  const TEstimateClip clip = marked ? TEstimateClip{clipStart, clipEnd, frameDurationUs_, false}
                                    : TEstimateClip{0, durationUs_, frameDurationUs_, true};
  wholeVideo_ = !marked;
  // Only the newest ticket is kept, so Deliver ignores answers to earlier requests. The estimate
  // on show stays until the new one arrives.
  ticket_ = worker_->Request(QFile::encodeName(fileName_).toStdString(), clip, params);
}

void TEstimateLabel::Deliver(uint64_t ticket, const std::optional<TGifEstimate>& estimate) {
  if (ticket != ticket_) return;
  estimate_ = estimate;
  ShowEstimate();
  emit estimated();
}

void TEstimateLabel::SetLimitFormat(const QString& format) {
  limitFormat_ = format;
  ShowEstimate();
}

void TEstimateLabel::SetLimit(std::optional<int64_t> bytes) {
  limit_ = bytes;
  ShowEstimate();
}

bool TEstimateLabel::OverLimit() const {
  // False while a refusal is on show, or when there is no estimate or no limit.
  return refusal_.isEmpty() && estimate_ && limit_ && estimate_->Bytes > *limit_;
}

void TEstimateLabel::ShowEstimate() {
  // A red that reads on the section's light background.
  const bool over = OverLimit();
  // The palette changes only when the warning state flips. Entering the warning state saves the
  // current text colour in normalInk_, and leaving it restores that colour and forgets it.
  if (over != normalInk_.has_value()) {
    QPalette ink = palette();
    if (over) normalInk_ = ink.color(QPalette::WindowText);
    ink.setColor(QPalette::WindowText, over ? QColor(190, 20, 20) : *normalInk_);
    if (!over) normalInk_.reset();
    setPalette(ink);
  }
  if (!refusal_.isEmpty()) {
    SetCaption(refusedCaption_);
    SetHint(refusal_);
    return;
  }
  if (!estimate_) {
    SetCaption({});
    SetHint({});
    return;
  }
  const QLocale locale = LanguageLocale();
  const TGifEstimate& e = *estimate_;
  const QString frames = WindowFrameCount(e.Frames);
  // With a limit, the caption gives size and limit; without one, it gives size and frames.
  SetCaption(limit_ ? limitFormat_.arg(WindowByteSize(e.Bytes), WindowByteSize(*limit_))
                    : format_.arg(WindowByteSize(e.Bytes), frames));
  QString hint = hintFormat_.arg(locale.toString(static_cast<qlonglong>(e.Bytes)), frames,
                                 QString::number(e.Width), QString::number(e.Height),
                                 locale.toString(e.DurationCs / 100.0, 'f', 2));
  if (wholeVideo_) hint += QLatin1Char('\n') + wholeVideoHint_;
  SetHint(hint);
}

}  // namespace clipmint
