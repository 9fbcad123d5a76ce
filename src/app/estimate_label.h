// TEstimateLabel (LabelGifEstimate): the one-line estimate of what Save as GIF would write for
// the current marks and choices, "≈ 2.4 MB · 84 frames", with the details in its hint. The
// estimate runs on a worker thread with a decoder of its own (TEstimateWorker); a newer request
// cancels the older one, and only the newest answer reaches the label. A size the export would
// refuse is not estimated: the label shows the refusal instead. Under a size limit it shows the
// limit beside the estimate ("≈ 8.4 MB of 10 MB") in a warning colour while the
// estimate exceeds it, as Save as GIF will then fit the GIF to it. Its texts are properties, so the
// language files translate them like any caption.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "export/estimate_worker.h"
#include "export/export_host.h"
#include "settings/message_texts.h"

namespace clipmint {

// A size as the window shows it, here and in the result: the one SI rule (FormatByteSize) with
// the interface language's decimal sign.
QString WindowByteSize(int64_t bytes);
// A number of frames as the window shows it, here, in the progress and in the result: the
// interface language's MS_Frames in its plural rule.
QString WindowFrameCount(int64_t frames, const TMessageTexts& texts = MessageTexts);

class TEstimateLabel : public TLabelEx {
  Q_OBJECT
  // %1 the size ("2.4 MB"), %2 the frames ("84 frames").
  Q_PROPERTY(QString Format READ Format WRITE SetFormat)
  // %1 bytes, %2 the frames ("84 frames"), %3 width, %4 height, %5 seconds.
  Q_PROPERTY(QString HintFormat READ HintFormat WRITE SetHintFormat)
  // Added to the hint while no clip is marked.
  Q_PROPERTY(QString WholeVideoHint READ WholeVideoHint WRITE SetWholeVideoHint)
  // Under a size limit: %1 the size, %2 the limit. The frames stay in the hint: with them the
  // line runs past the window's edge in every language.
  Q_PROPERTY(QString LimitFormat READ LimitFormat WRITE SetLimitFormat)
  // Shown for a size the export refuses; the hint then gives the reason.
  Q_PROPERTY(QString RefusedCaption READ RefusedCaption WRITE SetRefusedCaption)

 public:
  TEstimateLabel(QWidget* parent, TEstimateWorker::TDecoderFactory decoderFactory);
  ~TEstimateLabel() override;

  QString Format() const { return format_; }
  void SetFormat(const QString& format);
  QString HintFormat() const { return hintFormat_; }
  void SetHintFormat(const QString& format);
  QString WholeVideoHint() const { return wholeVideoHint_; }
  void SetWholeVideoHint(const QString& text);
  QString RefusedCaption() const { return refusedCaption_; }
  void SetRefusedCaption(const QString& text);
  QString LimitFormat() const { return limitFormat_; }
  void SetLimitFormat(const QString& format);

  // The limit Save as GIF fits the GIF to, in bytes; nullopt for none.
  void SetLimit(std::optional<int64_t> bytes);
  // Whether the estimate on show exceeds the limit (shown in the warning colour).
  bool OverLimit() const;

  // The open video: its file, one frame's and the whole video's duration (µs; 0 unknown).
  // An empty name closes it: the label empties and any estimate stops.
  void SetVideo(const QString& fileName, int64_t frameDurationUs, int64_t durationUs);
  // Estimates the clip [clipStart, clipEnd] (picture times), or the whole video when `marked`
  // is false, with `params`. A non-empty `refusal` (why the export would refuse these
  // parameters) is shown instead, and nothing is estimated.
  void Request(bool marked, int64_t clipStart, int64_t clipEnd, const TExportParams& params,
               const QString& refusal = {});

  // The last estimate shown (tests, and the texts after a language change).
  const std::optional<TGifEstimate>& Estimate() const { return estimate_; }
  // The refusal on show instead of an estimate (empty: none).
  const QString& Refusal() const { return refusal_; }

 signals:
  // A new estimate is on show.
  void estimated();

 private:
  void Deliver(uint64_t ticket, const std::optional<TGifEstimate>& estimate);
  // Stops the estimate in progress and forgets the one on show.
  void Drop();
  void ShowEstimate();

  QString format_ = QStringLiteral("≈ %1 · %2");
  QString hintFormat_ = QStringLiteral("Estimated GIF: %1 bytes, %2 of %3 × %4 pixels, %5 s");
  QString wholeVideoHint_ =
      QStringLiteral("The whole video, for information: mark a clip to save it.");
  QString refusedCaption_ = QStringLiteral("Cannot be made");
  QString limitFormat_ = QStringLiteral("≈ %1 of %2");
  std::optional<int64_t> limit_;
  std::optional<QColor> normalInk_;  // the text colour while the warning one is on
  QString refusal_;
  QString fileName_;
  int64_t frameDurationUs_ = 40000;
  int64_t durationUs_ = 0;
  bool wholeVideo_ = false;
  uint64_t ticket_ = 0;
  std::optional<TGifEstimate> estimate_;
  std::unique_ptr<TEstimateWorker> worker_;
};

}  // namespace clipmint
