// TFrmVideoToGif: the application's one window. It wires the controls to the decoder, the
// navigation and clip rules and the export driver; the rules themselves live in src/video and
// src/export. Controls are public members named as the language files address them; the state
// is private, read through State() and changed by the window alone. Every handler that reaches
// the user is wrapped so that an escaping error ends in the error box.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "app/crop_frame.h"
#include "app/estimate_label.h"
#include "app/file_handoff.h"
#include "app/flag_guard.h"
#include "app/gif_choice_controls.h"
#include "app/play_control.h"
#include "app/progress_box.h"
#include "app/shadow.h"
#include "app/thumb_seeker.h"
#include "app/window_dialogs.h"
#include "export/caption_stage.h"
#include "export/export_driver.h"
#include "export/export_host.h"
#include "export/export_limits.h"
#include "export/export_settings.h"
#include "export/output_target.h"
#include "settings/language.h"
#include "video/video_decoder.h"
#include "video/video_rules.h"

namespace clipmint {

// The start mark before any is set: above every picture time, so the first Set End pulls it along.
inline constexpr int64_t kClipStartUnset = std::numeric_limits<int64_t>::max();

using TDecoderFactory = std::function<std::unique_ptr<TVideoDecoder>()>;

// What the window knows of the open video, the clip marks and its own work. Only the window
// changes it; the units around it and the tests read it through State().
struct TWindowState {
  int64_t VideoDuration = 0;
  int64_t FrameDurationUs = 40000;  // one picture at the nominal rate
  int32_t TrackSteps = 0;
  int64_t CurrentPTS = 0;
  int64_t ClipStart = 0;
  int64_t ClipEnd = 0;
  int32_t LastTrackPosition = 0;
  int32_t VideoWidth = -1;
  int32_t VideoHeight = -1;
  int32_t FrameDelay = -1;
  bool SyncingTrack = false;  // code moves the thumb, or a thumb move is being served: no seek
  bool Applying = false;      // code sets controls: change handlers stand still
  bool Busy = false;          // an export runs: commands return at once
  bool FCancelRequested = false;
  // The part of the shown picture the GIF keeps, in its pixels; none: all of it. It belongs to
  // the open video: not kept in Options.ini, cleared by opening another.
  std::optional<TCropRect> Crop;
  QString VideoFileName;   // the open video, empty while none is
  QString LastOpenFolder;  // where Open and Save were used last (Options.ini keeps them)
  QString LastSaveFolder;
  int32_t SaveFormatIndex = kFormatChoice.Default;  // the type saved last (Options.ini keeps it)
};

// The state is a private base, so that the window's own code names its fields directly.
class TFrmVideoToGif : public QWidget, public TExportHost, private TWindowState {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)

 public:
  static constexpr int kClientWidth = 434;
  static constexpr int kClientHeight = 585;
  static constexpr unsigned kWindowColor = 15853792;  // red 224, green 232, blue 241
  static constexpr unsigned kHighlightColor = 12937777;
  static constexpr unsigned kSkyBlue = 15780518;     // red 166, green 202, blue 240
  static constexpr unsigned kBoxInkColor = 4204038;  // red 6, green 38, blue 64

  // Empty arguments give the FFmpeg decoder and the real dialogs.
  explicit TFrmVideoToGif(TDecoderFactory decoderFactory = {},
                          std::unique_ptr<TWindowDialogs> dialogs = {});
  ~TFrmVideoToGif() override;

  // ---- controls: title strip and commands
  TImage* ImageBk;
  TImage* ImageBkPic;
  TLabelEx* LabelFormTop;
  TLabelEx* LabelTitle;
  TImage* ImageLanguage;
  TLabelEx* LabelLanguage;
  TBitmapButton* BtnSysMinSize;
  TBitmapButton* BtnSysClose;
  TBitmapButton* BtnOpen;
  TBitmapButton* BtnSave;
  TBitmapButton* BtnHelp;
  // ---- video section
  TLabelEx* LabelVideo;
  TSeparator* SeparatorVideo;
  TLabelEx* LabelVideoSize;
  TPanelEx* PanelVideo;
  TImage* ImageViewBk;
  TPanelEx* PanelViewBk;
  TPanelEx* PanelPlayBk;
  TImage* ImagePlay;
  TCropFrame* CropFrame;  // over the picture: the crop drawn with the mouse
  TTrackBar* TrackBarPlay;
  TBitmapButton* BtnPrvKeyFrame;
  TLabelEx* LabelPTS;
  TBitmapButton* BtnNextFrame;
  TBitmapButton* BtnNextKeyFrame;
  TPanelEx* PanelState;
  TLabelEx* LabelWait;
  TProgressBarEx* RzProgressBar1;
  TLabelEx* LabelProgress;
  TBitmapButton* BtnCancel;
  TLabelEx* LabelNotice;
  TBitmapButton* BtnCopy;  // with the result of an export: its file to the clipboard
  TBitmapButton* BtnShowInFolder;
  // ---- clip section
  TLabelEx* LabelClip;
  TSeparator* SeparatorClip;
  TBitmapButton* BtnSetStart;
  TLabelEx* LabelStart;
  TBitmapButton* BtnSetEnd;
  TLabelEx* LabelEnd;
  // ---- GIF section
  TLabelEx* LabelGif;
  TSeparator* SeparatorGif;
  TPanelEx* PanelGif;
  TLabelEx* LabelGifSize;
  TComboBoxEx* ComboBoxSize;
  TLabelEx* LabelGifWidth;
  TSpinEditEx* SpinEditWidth;
  TLabelEx* LabelGifHeight;
  TSpinEditEx* SpinEditHeight;
  TRadioGroup* RadioGroupResize;
  TLabelEx* LabelGifSpeed;
  TComboBoxEx* ComboBoxSpeed;
  TCheckBoxEx* LabelGifLoop;
  TCheckBoxEx* CheckBoxBestQuality;
  TLabelEx* LabelGifFrame;
  TComboBoxEx* ComboBoxFrameCount;
  TLabelEx* LabelGifColor;
  TComboBoxEx* ComboBoxColor;
  TEstimateLabel* LabelGifEstimate;
  TBitmapButton* BtnMore;
  // ---- the More page: over the clip and GIF sections while open, rows from kMoreRows
  TPanelEx* PanelMore;
  TImage* ImageMoreBk;
  TLabelEx* LabelMore;
  TSeparator* SeparatorMore;
  TBitmapButton* BtnMoreDone;
  TLabelEx* LabelCropAspect;
  TComboBoxEx* ComboBoxCropAspect;
  TBitmapButton* BtnCropReset;
  TLabelEx* LabelCropRect;
  TCropFields* CropFields;
  TLabelEx* LabelGifDirection;
  TComboBoxEx* ComboBoxDirection;
  TCheckBoxEx* CheckBoxLossless;
  TLabelEx* LabelGifCrf;
  TSpinEditEx* SpinEditCrf;
  TLabelEx* LabelCaptionPosition;
  TComboBoxEx* ComboBoxCaptionPosition;
  TLabelEx* LabelCaptionText;
  TEditEx* EditCaption;
  TLabelEx* LabelCaptionSize;
  TSpinEditEx* SpinEditCaptionSize;
  TLabelEx* LabelCaptionColor;
  TComboBoxEx* ComboBoxCaptionColor;
  TLabelEx* LabelGifCompression;
  TComboBoxEx* ComboBoxCompression;
  TLabelEx* LabelGifFitFor;
  TComboBoxEx* ComboBoxFitFor;
  TLabelEx* LabelGifFitSize;
  TSpinEditEx* SpinEditFitSize;  // kB, with "Custom…"
  TPlayControl* PlayControl;     // Play: Space and a double click on the picture
  // ---- components without a place on screen
  TFileDialogProxy* OpenDialogVideo;
  TFileDialogProxy* SaveDialog1;
  QMenu* PopupMenuLanguage;
  // One item a language, in the order of kLanguages, each named as its row says ("PM_German").
  std::array<TMenuItem*, kLanguages.size()> LanguageItems{};

  std::unique_ptr<TFormShadow> Shadow;  // the drop shadow; released when the window closes

  // ---- what the units around the window and the tests may know and do
  const TWindowState& State() const { return *this; }
  // Code sets controls: their change handlers stand still while the guard lives.
  [[nodiscard]] TFlagGuard HoldChangeHandlers() { return TFlagGuard(Applying); }
  // Where Open and Save were used last, as Options.ini keeps them.
  void SetLastFolders(const QString& openFolder, const QString& saveFolder);
  // The file type the save dialog offers first (a kFormatChoice position), as Options.ini keeps it.
  void SetSaveFormat(int32_t formatIndex);
  // Opens a file named outside the Open dialog (the command line, a drop) by the rules of Open;
  // refused while an export runs.
  void OpenFile(const QString& fileName);
  void SetControlsEnabled(bool enabled, bool canStep);
  // The size every size choice starts from: the crop's, else the video's (-1 x -1 without one).
  TImageSize ShownPictureSize() const;
  // The GIF section's controls as one group.
  TGifChoiceControls GifChoiceControls() const;
  // The GIF section's choices as list positions, as the export takes them.
  TGifControls GifControls() const;
  // Runs `handler`; an error that escapes it is shown in the application's error box.
  void RunHandler(const std::function<void()>& handler);
  // Show in folder's messenger to the file manager (tests give it a bus of their own).
  TFolderShower* FolderShower = nullptr;

  // ---- TExportHost
  void BeginExport() override;
  void ShowProgressBox(bool visible) override;
  void SetProgress(int32_t partsComplete, int32_t totalParts) override;
  void PicturesKept(int32_t pictures) override;
  void ShowCurrentFrame() override;
  void ProcessPendingEvents() override;
  bool CancelRequested() override { return FCancelRequested; }
  void EndExport() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // ---- start-up, shut-down, enabling
  void CreateControls();
  void ConnectHandlers();
  void FormCreate();
  void FormClose();
  void FormDestroy();
  void FocusTrackBar();

  // ---- opening
  void BtnOpenClick();
  // Loads the codec libraries on first use; false (after the error box) when they are missing.
  bool LoadCodecLibraries();
  TMediaKind OpenVideo(const QString& fileName);
  // A refused file gets a line in the preview area, whichever way it was opened.
  void ShowOpenOutcome(const QString& fileName, TMediaKind kind);
  TMediaKind ClassifyMedia(const QString& fileName);
  void ReadVideoTiming();
  void ResetVideoState();
  void UpdateTrackRange();

  // ---- preview and navigation
  // The picture in the preview; `cropped`: only the crop, as play shows what the GIF will.
  void DrawFramePreview(const TFrameBitmap& bitmap, bool cropped = false);
  // The caption over the preview's picture, where the GIF has it: over the whole picture when
  // it shows the crop (play) or there is none, else over the crop's place.
  void DrawPreviewCaption(QImage& picture, const TFrameBitmap& bitmap, bool cropped);
  // A caption choice changed: the estimate and the preview follow.
  void CaptionChange();
  // Gives the video-sized picture's memory back.
  void ReleaseFrameBitmap();
  void ShowNextFrame();
  void ShowNextKeyFrame();
  void ShowPreviousKeyFrame();
  void ShowPreviousFrame();
  void BtnPrvKeyFrameClick();
  void BtnNextFrameClick();
  void BtnNextKeyFrameClick();
  void TrackBarPlayChange();
  void TrackBarPlayRelease();
  // Completes a seek to the thumb still under way and shows its picture, so that a command
  // works from the picture under the thumb.
  void SettleSeek();
  void ShowSeekedFrame();
  void TrackBarPlayKeyDown(QKeyEvent* event, bool* consumed);
  void PanelPlayBkClick();
  // Play starts, or stops showing the picture the decoder stands on.
  void PlayClick();
  // Ends Play before the decoder is used again; the caller shows what comes next.
  void StopPlay();
  void ShowPlayFrame(const TPlayFrame& frame);
  // Makes `time` the current one: the time label and, unless the thumb is being dragged, the thumb.
  void FollowTime(int64_t time);
  // Shows the picture for a thumb the user moved from `previous` to `position`.
  void FollowThumb(int32_t position, int32_t previous);

  // ---- clip marks
  void BtnSetStartClick();
  void BtnSetEndClick();
  // Puts the current picture into one clip mark: its time, its label and the track-bar band.
  void MarkClipStart();
  void MarkClipEnd();

  // ---- saving
  void BtnSaveClick();
  // Asks for a new estimate of what Save as GIF would write now.
  void UpdateEstimate();
  // The engine's parameters and size check for the GIF section's choices on the open video.
  TExportPreparation PrepareGif() const;
  // The pictures of the clip the marks set (the whole video without them).
  int64_t ClipPictures() const;
  TExportPreparation PrepareGif(const TGifControls& controls) const;
  // Writes the GIF into `target` (opened), within the chosen size limit if there is one: the
  // engine's search picks the choices. The frames written (0: nothing to keep), and in
  // `fitNote` what the limit changed.
  int32_t WriteGif(TOutputTarget& target, const TExportPreparation& prepared, QString& fitNote);
  // "Custom…" takes a typed limit.
  void ComboBoxFitForChange();
  // Shows why `prepared` cannot be made, if it cannot; true then.
  bool ShowSizeRefusal(const TExportPreparation& prepared);
  // A refused target (folder, device, FIFO) as a notice, a failed one in the error box.
  void ShowOutputError(const QString& fileName, const TOutputError& error);
  void ComboBoxSizeChange();
  void BtnCancelClick();
  // The file saved last goes on the clipboard, or is shown in its folder.
  void BtnCopyClick();
  void BtnShowInFolderClick();
  // The crop changed (drawn, typed, shaped or reset): the frame, the numbers, the sizes and the
  // estimate follow.
  void SetCrop(std::optional<TCropRect> crop);
  void CropFrameChanged();
  void CropFieldsEdited();
  void ComboBoxCropAspectChange();
  void BtnCropResetClick();
  // The More page opens over the clip and GIF sections and closes again.
  void BtnMoreClick();
  void BtnMoreDoneClick();

  // ---- title strip
  void BtnSysMinSizeClick();
  void BtnSysCloseClick();
  void LabelTitleClick();
  void BtnHelpClick();

  TFrameBitmap FrameBitmap;  // the picture the decoder rendered last
  std::unique_ptr<TExportView> ExportView;
  TDecoderFactory decoderFactory_;
  std::unique_ptr<TVideoDecoder> decoder_;
  std::unique_ptr<TCaptionStage> previewCaption_;  // the caption the preview shows, by its style
  bool shortenedShown_ = false;  // this play's turn before the clip's end has been told
  std::unique_ptr<TWindowDialogs> dialogs_;
  TProgressBox* progressBox_ = nullptr;  // owned by PanelState
  TThumbSeeker* seeker_ = nullptr;       // owned by the window
  QString savedFile_;                    // what the result line's buttons hand on
  int32_t savedFormat_ = kFormatGif;
  bool sizeWasCustom_ = false;  // Custom was the size item when the list last changed
  bool centred_ = false;
  bool closed_ = false;
};

}  // namespace clipmint
