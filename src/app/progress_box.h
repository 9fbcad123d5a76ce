// The box in the middle of the preview (PanelState) in its two roles: during an export it shows
// "Processing……", the bar, the percentage with the frames written so far and Cancel; otherwise
// it can carry a short notice (the outcome of an export, a refused file, a missing clip), which
// goes at the next mouse click anywhere in the program or after five seconds. The outcome of an
// export carries buttons (Copy, Show in folder) in a taller box: a click on them acts and keeps
// the box, and it stays while the pointer rests on it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "settings/message_texts.h"

namespace clipmint {

class TPanelEx;
class TLabelEx;
class TProgressBarEx;
class TBitmapButton;

// "42 % · 12 frames" from MS_Progress and MS_Frames.
QString ProgressText(const TMessageTexts& texts, int percent, int32_t frames);
// The two lines after an export of `frames` frames into `fileName` (`bytes` long): what was
// saved, and the frame count with the size. A cancelled export says that the file holds the
// frames written so far.
QString ResultTitle(const TMessageTexts& texts, const QString& fileName, bool cancelled);
QString ResultDetail(const TMessageTexts& texts, int32_t frames, qint64 bytes);

// The contrast ratio of two colours as the accessibility guidelines define it (1 … 21).
double ContrastRatio(const QColor& a, const QColor& b);

class TProgressBox : public QObject {
  Q_OBJECT
 public:
  static constexpr int kNoticeMs = 5000;

  // The box's height with the action buttons under the notice.
  static constexpr int kActionsHeight = 101;

  TProgressBox(TPanelEx* panel, TLabelEx* wait, TLabelEx* progress, TLabelEx* notice,
               TProgressBarEx* bar, TBitmapButton* cancel, QList<TBitmapButton*> actions);
  ~TProgressBox() override;

  // The export's face: shown with the bar at 0 %, or hidden.
  void ShowProgress(bool visible);
  void SetProgress(int32_t partsComplete, int32_t totalParts);
  void SetPicturesKept(int32_t frames);
  // A notice of one or two lines, until the next click or kNoticeMs; `withActions` shows the
  // action buttons under it.
  void ShowNotice(const QString& line, const QString& detail = {}, bool withActions = false);
  void HideNotice();
  bool NoticeShown() const { return noticeShown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateProgressText();
  void ShowActions(bool visible);
  TPanelEx* panel_;
  TLabelEx* wait_;
  TLabelEx* progress_;
  TLabelEx* notice_;
  TProgressBarEx* bar_;
  TBitmapButton* cancel_;
  QList<TBitmapButton*> actions_;
  int plainHeight_;
  QTimer noticeTimer_;
  bool noticeShown_ = false;
  int32_t partsComplete_ = 0, totalParts_ = 0, frames_ = 0;
};

}  // namespace clipmint
