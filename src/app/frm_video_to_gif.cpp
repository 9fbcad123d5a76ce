#include "app/frm_video_to_gif.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>
#include <exception>
#include <filesystem>

#include "app/export_messages.h"
#include "app/file_drop.h"
#include "app/flag_guard.h"
#include "app/gif_choice_controls.h"
#include "app/language_window.h"
#include "app/options_window.h"
#include "app/pictures.h"
#include "app/skin.h"
#include "app/wayland_window.h"
#include "app/web_links.h"
#include "app/window_controls.h"
#include "app/window_keys.h"
#include "export/export_limits.h"
#include "export/export_settings.h"
#include "export/output_target.h"
#include "export/size_estimate.h"
#include "export/size_limit.h"
#include "settings/app_paths.h"
#include "settings/language.h"
#include "settings/message_texts.h"
#include "settings/options.h"
#include "video/ff_decoder.h"
#include "video/mp4_encoder.h"

namespace clipmint {

namespace {

// A widget's own Enabled switch, whatever its parents say (PanelGif is disabled during an
// export without touching the switches of the controls inside it).
bool OwnEnabled(const QWidget* widget) { return !widget->testAttribute(Qt::WA_ForceDisabled); }

std::string NativePath(const QString& fileName) {
  return QFile::encodeName(fileName).toStdString();
}

// A format's extension, without the dot.
QString FormatWord(int32_t formatIndex) {
  return QString::fromLatin1(
      kFormatChoice.Words[static_cast<size_t>(kFormatChoice.Clamp(formatIndex))]);
}

QString TimeText(int64_t timeUs) { return QString::fromStdString(FormatTime(timeUs)); }

QString OrBuiltIn(const QString& text, const char* builtIn) {
  return text.isEmpty() ? QString::fromUtf8(builtIn) : text;
}

}  // namespace

TFrmVideoToGif::TFrmVideoToGif(TDecoderFactory decoderFactory,
                               std::unique_ptr<TWindowDialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      decoderFactory_(
          decoderFactory
              ? std::move(decoderFactory)
              : [] { return std::unique_ptr<TVideoDecoder>(std::make_unique<TFFDecoder>()); }),
      decoder_(decoderFactory_()),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TQtWindowDialogs>()) {
  setObjectName(QStringLiteral("FrmVideoToGif"));
  seeker_ = new TThumbSeeker(*decoder_, this);
  CreateControls();
  ConnectHandlers();
  FormCreate();
}

TFrmVideoToGif::~TFrmVideoToGif() {
  if (!closed_) FormClose();
  FormDestroy();
}

// ------------------------------------------------------------------------------- layout

void TFrmVideoToGif::CreateControls() {
  setFixedSize(kClientWidth, kClientHeight);
  setFont(TahomaFont(8, false));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorFromValue(kWindowColor));
  setPalette(pal);
  setAutoFillBackground(true);

  auto named = [](auto* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
  };
  MakeWindowControls(*this);
  TrackBarPlay->SetMax(kInitialTrackMax);
  LabelPTS->SetCaption(TimeText(0));
  progressBox_ = new TProgressBox(PanelState, LabelWait, LabelProgress, LabelNotice, RzProgressBar1,
                                  BtnCancel, {BtnCopy, BtnShowInFolder});
  FolderShower = new TFolderShower(this);
  SetUpGifChoices(GifChoiceControls());

  // The estimate has a decoder of its own on the same file; the window's stays with the window.
  // The worker may outlive the window's members by a moment: it gets copies of what it needs.
  const std::string libraries = ProgramCodecLibraryDir();
  auto estimateDecoder = [factory = decoderFactory_, libraries] {
    std::unique_ptr<TVideoDecoder> decoder = factory();
    if (!decoder->HasCodecLibraries()) decoder->BindCodecLibraries(libraries);
    // Slice threads only: frame threads hold a picture each (96 MiB at 8000 x 8000) and, over
    // the estimate's short runs from a key frame, measured no faster.
    if (auto* ff = dynamic_cast<TFFDecoder*>(decoder.get())) ff->SetDecoderThreads(0, false);
    return decoder;
  };
  LabelGifEstimate = named(new TEstimateLabel(PanelGif, estimateDecoder), "LabelGifEstimate");
  LabelGifEstimate->setGeometry(255, 104, 154, 17);

  ComboBoxCropAspect->SetItems({QStringLiteral("Free"), QStringLiteral("Video"),
                                QStringLiteral("1:1"), QStringLiteral("4:3"),
                                QStringLiteral("16:9"), QStringLiteral("9:16")});
  ComboBoxCropAspect->setCurrentIndex(kAspectFree);

  PlayControl = new TPlayControl(
      this, {PanelViewBk, PanelPlayBk, ImagePlay, CropFrame},
      [this] { RunHandler([this] { PlayClick(); }); },
      [this](const TPlayFrame& frame) { ShowPlayFrame(frame); }, [] {});
  PlayControl->SetKeyActive([this] { return !Busy; });
  // The thumb goes along the clip while play reads it to go backward.
  PlayControl->SetReading([this](int64_t time) { FollowTime(time); });
  new TVideoKeys(this, TrackBarPlay, [this] { return !Busy; });

  // Components without a place on screen.
  OpenDialogVideo = named(new TFileDialogProxy(this), "OpenDialogVideo");
  OpenDialogVideo->SetFilter(QStringLiteral(
      "Video files|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;"
      "*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;"
      "*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|All Files|*.*"));
  SaveDialog1 = named(new TFileDialogProxy(this), "SaveDialog1");
  // One entry a format, in kFormatChoice's order (language files keep that order).
  QStringList saveFilter, saveExts;
  for (int32_t i = 0; i < kFormatChoice.Count(); ++i) {
    const QString word = FormatWord(i);
    saveFilter << QString::fromUtf8(kFormatChoice.Items[static_cast<size_t>(i)]) + " (*." + word +
                      ")|*." + word;
    saveExts << word;
  }
  SaveDialog1->SetFilter(saveFilter.join(QLatin1Char('|')));
  SaveDialog1->SetFilterExts(saveExts);
  SaveDialog1->SetDefaultExt(FormatWord(kFormatChoice.Default));
  PopupMenuLanguage = named(new QMenu(this), "PopupMenuLanguage");
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    const TLanguageRow& row = kLanguages[i];
    TMenuItem* item = named(new TMenuItem(PopupMenuLanguage), row.MenuItem);
    item->setText(QString::fromLatin1(row.MenuText));
    item->SetTag(row.Index);
    item->setCheckable(true);
    PopupMenuLanguage->addAction(item);
    LanguageItems[i] = item;
  }
}

void TFrmVideoToGif::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    dialogs_->ShowError(this, ApplicationTitle(), ErrorBoxText(QString::fromLocal8Bit(e.what())));
  } catch (...) {
    dialogs_->ShowError(this, ApplicationTitle(), ErrorBoxText(QStringLiteral("Unknown error")));
  }
}

void TFrmVideoToGif::ConnectHandlers() {
  auto on = [this](auto* sender, auto signal, void (TFrmVideoToGif::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
  };
  on(BtnOpen, &QAbstractButton::clicked, &TFrmVideoToGif::BtnOpenClick);
  on(ImageViewBk, &TImage::clicked, &TFrmVideoToGif::BtnOpenClick);
  on(BtnSave, &QAbstractButton::clicked, &TFrmVideoToGif::BtnSaveClick);
  on(BtnPrvKeyFrame, &QAbstractButton::clicked, &TFrmVideoToGif::BtnPrvKeyFrameClick);
  on(BtnNextFrame, &QAbstractButton::clicked, &TFrmVideoToGif::BtnNextFrameClick);
  on(BtnNextKeyFrame, &QAbstractButton::clicked, &TFrmVideoToGif::BtnNextKeyFrameClick);
  on(BtnSetStart, &QAbstractButton::clicked, &TFrmVideoToGif::BtnSetStartClick);
  on(BtnSetEnd, &QAbstractButton::clicked, &TFrmVideoToGif::BtnSetEndClick);
  on(BtnCancel, &QAbstractButton::clicked, &TFrmVideoToGif::BtnCancelClick);
  on(BtnCopy, &QAbstractButton::clicked, &TFrmVideoToGif::BtnCopyClick);
  on(BtnShowInFolder, &QAbstractButton::clicked, &TFrmVideoToGif::BtnShowInFolderClick);
  on(BtnMore, &QAbstractButton::clicked, &TFrmVideoToGif::BtnMoreClick);
  on(CropFrame, &TCropFrame::cropChanged, &TFrmVideoToGif::CropFrameChanged);
  on(CropFrame, &TCropFrame::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(CropFields, &TCropFields::edited, &TFrmVideoToGif::CropFieldsEdited);
  on(ComboBoxCropAspect, &QComboBox::activated, &TFrmVideoToGif::ComboBoxCropAspectChange);
  on(BtnCropReset, &QAbstractButton::clicked, &TFrmVideoToGif::BtnCropResetClick);
  on(BtnMoreDone, &QAbstractButton::clicked, &TFrmVideoToGif::BtnMoreDoneClick);
  on(BtnSysMinSize, &QAbstractButton::clicked, &TFrmVideoToGif::BtnSysMinSizeClick);
  on(BtnSysClose, &QAbstractButton::clicked, &TFrmVideoToGif::BtnSysCloseClick);
  on(LabelTitle, &TLabelEx::clicked, &TFrmVideoToGif::LabelTitleClick);
  on(BtnHelp, &QAbstractButton::clicked, &TFrmVideoToGif::BtnHelpClick);
  AcceptFileDrops(
      this, [this] { return !Busy; },
      [this](const QString& fileName) { RunHandler([&] { OpenFile(fileName); }); });
  (new TTitleStripMover(LabelFormTop, this))->AddClickableHandle(LabelTitle);
  on(TrackBarPlay, &TTrackBar::changed, &TFrmVideoToGif::TrackBarPlayChange);
  on(TrackBarPlay, &TTrackBar::released, &TFrmVideoToGif::TrackBarPlayRelease);
  on(seeker_, &TThumbSeeker::arrived, &TFrmVideoToGif::ShowSeekedFrame);
  on(ComboBoxSize, &QComboBox::activated, &TFrmVideoToGif::ComboBoxSizeChange);
  on(PanelVideo, &TPanelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(PanelViewBk, &TPanelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(PanelPlayBk, &TPanelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(ImagePlay, &TImage::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(LabelPTS, &TLabelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(LabelStart, &TLabelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  on(LabelEnd, &TLabelEx::clicked, &TFrmVideoToGif::PanelPlayBkClick);
  for (TComboBoxEx* c : {ComboBoxSize, ComboBoxSpeed, ComboBoxFrameCount, ComboBoxColor,
                         ComboBoxDirection, ComboBoxCompression, ComboBoxFitFor})
    connect(c, &QComboBox::currentIndexChanged, this, &TFrmVideoToGif::UpdateEstimate);
  connect(ComboBoxFitFor, &QComboBox::currentIndexChanged, this,
          &TFrmVideoToGif::ComboBoxFitForChange);
  for (TSpinEditEx* e : {SpinEditWidth, SpinEditHeight, SpinEditCrf, SpinEditFitSize})
    connect(e, &QSpinBox::valueChanged, this, &TFrmVideoToGif::UpdateEstimate);
  for (int i = 0; i < RadioGroupResize->Items().size(); ++i)
    connect(RadioGroupResize->Button(i), &QRadioButton::toggled, this,
            &TFrmVideoToGif::UpdateEstimate);
  for (TCheckBoxEx* c : {LabelGifLoop, CheckBoxBestQuality, CheckBoxLossless})
    connect(c, &QCheckBox::toggled, this, &TFrmVideoToGif::UpdateEstimate);
  // The caption shows on the preview as it is typed.
  on(EditCaption, &QLineEdit::textChanged, &TFrmVideoToGif::CaptionChange);
  on(ComboBoxCaptionPosition, &QComboBox::currentIndexChanged, &TFrmVideoToGif::CaptionChange);
  on(SpinEditCaptionSize, &QSpinBox::valueChanged, &TFrmVideoToGif::CaptionChange);
  on(ComboBoxCaptionColor, &QComboBox::currentTextChanged, &TFrmVideoToGif::CaptionChange);
  connect(TrackBarPlay, &TTrackBar::keyDown, this, [this](QKeyEvent* event, bool* consumed) {
    RunHandler([&] { TrackBarPlayKeyDown(event, consumed); });
  });
}

// ------------------------------------------------------------------------------- life cycle

void TFrmVideoToGif::FormCreate() {
  AppDir = GetAppDir();
  SyncingTrack = Applying = Busy = FCancelRequested = false;
  VideoWidth = VideoHeight = FrameDelay = -1;
  FrameBitmap.SetSize(0, 0);
  ExportView = std::make_unique<TExportView>();
  ExportView->BackgroundColor = TBgr{255, 255, 255};
  const QColor shadowColor = ColorFromValue(8421504);
  // Wayland places no second window beside this one; there the window draws its own shadow.
  if (OnWayland()) {
    FrameInOwnShadow(this, shadowColor);
  } else {
    Shadow = std::make_unique<TFormShadow>();
    Shadow->SetTarget(this);
    Shadow->SetShadowColor(shadowColor);
  }
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  setWindowTitle(ApplicationTitle());
  LoadOptions(*this);
  if (LanguageIndex == 0) LanguageIndex = DetectLanguage();
  if (LanguageIndex == 0) LanguageIndex = 1;
  SetUpLanguageMenu(*this);
  ApplyLanguage(*this, LanguageIndex);
  // Until a language file is applied, the built-in English texts.
  if (MessageTexts.MS_NAStr.isEmpty()) MessageTexts = BuiltInMessageTexts();
  LabelStart->SetCaption(MessageTexts.MS_NAStr);
  LabelEnd->SetCaption(MessageTexts.MS_NAStr);
  LabelVideoSize->SetCaption(VideoSizeText(MessageTexts, VideoWidth, VideoHeight));
  ApplyWindowPictures(*this);
  ImageBk->Picture() = QImage(ImageBk->size(), QImage::Format_RGB32);
  ApplySkin(this, ImageBk->Picture(), ImageBkPic->Picture(), ImageBk->height(), ImageBk->width());
  ImageMoreBk->SetPicture(ImageBk->Picture().copy(PanelMore->geometry()));
  PanelPlayBk->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrmVideoToGif::SetLastFolders(const QString& openFolder, const QString& saveFolder) {
  LastOpenFolder = openFolder;
  LastSaveFolder = saveFolder;
}

void TFrmVideoToGif::SetSaveFormat(int32_t formatIndex) {
  SaveFormatIndex = kFormatChoice.Clamp(formatIndex);
}

void TFrmVideoToGif::FormClose() {
  closed_ = true;
  StopPlay();
  Applying = true;
  seeker_->Cancel();
  // The estimate's threads stop while the rest shuts down, rather than being waited for at the
  // end: the process is gone as soon as the window is.
  LabelGifEstimate->SetVideo({}, 0, 0);
  decoder_->CloseMedia();
  Shadow.reset();
}

void TFrmVideoToGif::FormDestroy() {
  FrameBitmap.SetSize(0, 0);
  ExportView.reset();
  // A folder that cannot be written shows the error box; the shut-down goes on.
  RunHandler([this] { SaveOptions(*this); });
}

void TFrmVideoToGif::closeEvent(QCloseEvent* event) {
  // An export owns the decoder and the file until it ends; the close waits for the user to
  // cancel it or for it to finish.
  if (Busy) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TFrmVideoToGif::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Mapped again by the window manager after a minimise (a restore from the task bar): Qt may
  // still hold the window minimised, which would keep the shadow away and make the next
  // minimise a no-op.
  if (event->spontaneous() && windowState().testFlag(Qt::WindowMinimized))
    setWindowState(windowState() & ~Qt::WindowMinimized);
  if (Shadow) Shadow->SetShadowVisible(true);
  if (centred_) return;
  centred_ = true;
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TFrmVideoToGif::SetControlsEnabled(bool enabled, bool canStep) {
  TFlagGuard applying(Applying);
  TrackBarPlay->setEnabled(enabled);
  for (TBitmapButton* b : {BtnPrvKeyFrame, BtnNextFrame, BtnNextKeyFrame})
    b->setEnabled(enabled && canStep);
  for (QWidget* w : std::initializer_list<QWidget*>{
           LabelPTS, BtnSetStart, BtnSetEnd, LabelStart, LabelEnd, ComboBoxSize, ComboBoxSpeed,
           LabelGifLoop, CheckBoxBestQuality, ComboBoxFrameCount, ComboBoxColor, ComboBoxCropAspect,
           BtnCropReset, CropFields, ComboBoxDirection, CheckBoxLossless, SpinEditCrf,
           ComboBoxCompression, ComboBoxFitFor})
    w->setEnabled(enabled);
  ComboBoxSizeChange();
  ComboBoxFitForChange();
  if (!enabled) {
    TrackBarPlay->SetPosition(0);
    TrackBarPlay->SetSelStart(0);
    TrackBarPlay->SetSelEnd(0);
    LabelStart->SetCaption(MessageTexts.MS_NAStr);
    LabelEnd->SetCaption(MessageTexts.MS_NAStr);
  }
}

void TFrmVideoToGif::FocusTrackBar() {
  if (TrackBarPlay->isEnabled() && TrackBarPlay->isVisible())
    TrackBarPlay->setFocus(Qt::OtherFocusReason);
}

void TFrmVideoToGif::hideEvent(QHideEvent* event) {
  if (Shadow) Shadow->SetShadowVisible(false);
  QWidget::hideEvent(event);
}

void TFrmVideoToGif::BtnSysMinSizeClick() { showMinimized(); }

void TFrmVideoToGif::LabelTitleClick() { OpenURL(AboutPageAddress(AppPaths().HelpDir)); }

void TFrmVideoToGif::BtnHelpClick() {
  const QString guide = GuideAddress(AppPaths().HelpDir, LanguageIndex);
  if (!OpenURL(guide))
    dialogs_->ShowError(this, ApplicationTitle(),
                        MessageTexts.MS_HelpFailed.arg(QFileInfo(guide).absoluteFilePath()));
}

void TFrmVideoToGif::BtnSysCloseClick() {
  if (Busy) return;
  close();
}

// ------------------------------------------------------------------------------- opening

bool TFrmVideoToGif::LoadCodecLibraries() {
  if (decoder_->HasCodecLibraries() || decoder_->BindCodecLibraries(ProgramCodecLibraryDir()))
    return true;
  dialogs_->ShowError(this, OrBuiltIn(MessageTexts.MS_Error, "Error"),
                      OrBuiltIn(MessageTexts.MS_ErrorLib, "Can not load library!"));
  return false;
}

void TFrmVideoToGif::OpenFile(const QString& fileName) {
  if (Busy || !LoadCodecLibraries()) return;
  StopPlay();
  OpenDialogVideo->SetFileName(fileName);
  ShowOpenOutcome(fileName, OpenVideo(fileName));
}

void TFrmVideoToGif::BtnOpenClick() {
  if (Busy || !LoadCodecLibraries()) return;
  if (OpenDialogVideo->FileName().isEmpty() && !LastOpenFolder.isEmpty())
    OpenDialogVideo->SetFileName(LastOpenFolder + QLatin1Char('/'));
  const QString fileName = dialogs_->AskOpenFile(this, *OpenDialogVideo);
  if (fileName.isEmpty()) return;
  OpenDialogVideo->SetFileName(fileName);
  LastOpenFolder = QFileInfo(fileName).absolutePath();
  ProcessPendingEvents();
  // An export may have started from a click handled just now; it owns the decoder.
  if (Busy) return;
  StopPlay();
  ShowOpenOutcome(fileName, OpenVideo(fileName));
}

void TFrmVideoToGif::ShowOpenOutcome(const QString& fileName, TMediaKind kind) {
  if (kind == mkVideo) return;
  const QString why = kind == mkImage   ? MessageTexts.MS_RefusedPicture
                      : kind == mkAudio ? MessageTexts.MS_RefusedSound
                                        : MessageTexts.MS_RefusedUnreadable;
  progressBox_->ShowNotice(
      OrBuiltIn(MessageTexts.MS_NotVideo, "Not a video: %1").arg(QFileInfo(fileName).fileName()),
      why);
}

TMediaKind TFrmVideoToGif::ClassifyMedia(const QString& fileName) {
  ResetVideoState();
  progressBox_->HideNotice();
  return clipmint::ClassifyMedia(*decoder_, NativePath(fileName));
}

TMediaKind TFrmVideoToGif::OpenVideo(const QString& fileName) {
  // With a video open, a file is looked at on a decoder of its own first: one that is refused
  // leaves the open video, its place and its marks as they were.
  if (!VideoFileName.isEmpty()) {
    const std::unique_ptr<TVideoDecoder> probe = decoderFactory_();
    if (!probe->HasCodecLibraries()) probe->BindCodecLibraries(ProgramCodecLibraryDir());
    const TMediaKind kind = clipmint::ClassifyMedia(*probe, NativePath(fileName));
    probe->CloseMedia();
    if (kind != mkVideo) return kind;
  }
  const TMediaKind kind = ClassifyMedia(fileName);
  VideoWidth = VideoHeight = FrameDelay = -1;
  LabelVideoSize->SetCaption(VideoSizeText(MessageTexts, -1, -1));
  if (kind != mkVideo) {
    decoder_->CloseMedia();
    SetControlsEnabled(false, false);
    return kind;
  }
  const TVideoStreamInfo info = decoder_->QueryVideoInfo();
  FrameDelay = FrameDelayFromRate(info.FrameRateNum, info.FrameRateDen);
  VideoWidth = info.FrameWidth;
  VideoHeight = info.FrameHeight;
  VideoFileName = fileName;
  SetCrop(std::nullopt);
  // Custom fields that were never filled start from this video's size.
  if (ComboBoxSize->currentIndex() == ComboBoxSize->count() - 1 &&
      (SpinEditWidth->value() == 0 || SpinEditHeight->value() == 0)) {
    SpinEditWidth->setValue(VideoWidth);
    SpinEditHeight->setValue(VideoHeight);
  }
  ReadVideoTiming();
  FrameDurationUs = FrameDuration(info);
  LabelGifEstimate->SetVideo(fileName, FrameDurationUs, VideoDuration);
  UpdateEstimate();
  FocusTrackBar();
  return mkVideo;
}

void TFrmVideoToGif::ReadVideoTiming() {
  SetControlsEnabled(true, true);
  const TFileStreamInfo file = decoder_->QueryFileInfo();
  // A container that states no duration (-1) is taken as a video of unknown length: every
  // control works, the thumb does not follow the frames and moves of it seek to the start.
  VideoDuration = file.DurationUs > 0 ? file.DurationUs : 0;
  TrackSteps = ComputeTrackSteps(decoder_->QueryVideoInfo(), file);
  ShowNextFrame();
  UpdateTrackRange();
}

void TFrmVideoToGif::UpdateTrackRange() {
  const bool wasEnabled = OwnEnabled(TrackBarPlay);
  const bool hadFocus = TrackBarPlay->hasFocus();
  TrackBarPlay->setEnabled(false);
  const TTrackRange range =
      clipmint::UpdateTrackRange(TrackSteps, TrackBarPlay->Max(), TrackBarPlay->Position());
  TrackBarPlay->SetMax(range.Max);
  TrackBarPlay->SetPageSize(range.PageSize);
  TrackBarPlay->SetPosition(range.Position);
  LastTrackPosition = TrackBarPlay->Position();
  TrackBarPlay->setEnabled(wasEnabled);
  if (hadFocus) FocusTrackBar();
}

void TFrmVideoToGif::ResetVideoState() {
  StopPlay();
  LabelGifEstimate->SetVideo({}, 0, 0);
  seeker_->Cancel();
  decoder_->CloseMedia();
  FrameBitmap.SetSize(0, 0);
  ImagePlay->Picture().fill(ColorFromValue(kSkyBlue));
  ImagePlay->update();
  PanelViewBk->hide();
  VideoDuration = 0;
  TrackSteps = 0;
  CurrentPTS = 0;
  ClipStart = kClipStartUnset;
  ClipEnd = NoTime;
  LastTrackPosition = 0;
  VideoFileName.clear();
  Crop.reset();
  CropFrame->SetCrop(Crop);
  CropFrame->hide();
  SetControlsEnabled(false, false);
  LabelPTS->SetCaption(TimeText(0));
}

// ------------------------------------------------------------------------------- preview

void TFrmVideoToGif::DrawFramePreview(const TFrameBitmap& bitmap, bool cropped) {
  const TRect bounds{0, 0, PanelViewBk->width(), PanelViewBk->height()};
  const std::optional<TCropRect> crop = cropped ? Crop : std::nullopt;
  // The picture's displayed size (or its crop's), so that non-square pixels show at their
  // proper aspect.
  const TRect r = FitRect(crop ? TRect{0, 0, crop->Width, crop->Height}
                               : TRect{0, 0, bitmap.DisplayWidth, bitmap.DisplayHeight},
                          bounds);
  const QSize size(r.Width(), r.Height());
  if (PanelPlayBk->size() != size || ImagePlay->size() != size) {
    PanelPlayBk->setGeometry(r.Left, r.Top, size.width(), size.height());
    ImagePlay->setGeometry(0, 0, size.width(), size.height());
    // Black until a picture is drawn over it, should the frame below have none to give.
    ImagePlay->Picture() = QImage(size, QImage::Format_RGB32);
    ImagePlay->Picture().fill(Qt::black);
  }
  CropFrame->setGeometry(ImagePlay->geometry());
  CropFrame->SetPicture(bitmap.DisplayWidth, bitmap.DisplayHeight);
  CropFrame->setVisible(!cropped && VideoWidth > 0);
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || size.isEmpty()) return;
  // Blue, green, red and a fourth byte per pixel is Qt's RGB32 on a little-endian machine.
  QImage frame(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 4,
               QImage::Format_RGB32);
  if (crop) {
    const TCropRect s = StoredCropRect(*crop, bitmap.Width, bitmap.Height, bitmap.DisplayWidth,
                                       bitmap.DisplayHeight);
    frame = frame.copy(s.X, s.Y, s.Width, s.Height);
  }
  QImage& picture = ImagePlay->Picture();
  picture = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // RGB32 wants the fourth byte at 255; the decoder does not promise it.
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
  }
  DrawPreviewCaption(picture, bitmap, cropped);
  ImagePlay->update();
}

void TFrmVideoToGif::DrawPreviewCaption(QImage& picture, const TFrameBitmap& bitmap, bool cropped) {
  const TExportParams params = PrepareGif().Params;
  if (!HasCaption(params)) {
    previewCaption_.reset();
    return;
  }
  QRect area(QPoint(0, 0), picture.size());
  if (!cropped && Crop && bitmap.DisplayWidth > 0 && bitmap.DisplayHeight > 0) {
    const double sx = static_cast<double>(picture.width()) / bitmap.DisplayWidth;
    const double sy = static_cast<double>(picture.height()) / bitmap.DisplayHeight;
    area &= QRect(QPoint(static_cast<int>(std::lround(Crop->X * sx)),
                         static_cast<int>(std::lround(Crop->Y * sy))),
                  QSize(static_cast<int>(std::lround(Crop->Width * sx)),
                        static_cast<int>(std::lround(Crop->Height * sy))));
  }
  if (area.isEmpty()) return;
  try {
    if (!previewCaption_ || !(previewCaption_->Style() == CaptionStyleOf(params)))
      previewCaption_ = std::make_unique<TCaptionStage>(CaptionStyleOf(params));
    const auto rowBytes = static_cast<size_t>(picture.bytesPerLine());
    previewCaption_->Draw(picture.bits() + static_cast<size_t>(area.y()) * rowBytes +
                              static_cast<size_t>(area.x()) * 4,
                          rowBytes, 4, area.width(), area.height());
  } catch (const std::exception&) {
    // No renderer: the preview goes without; Save names what is missing.
    previewCaption_.reset();
  }
}

void TFrmVideoToGif::CaptionChange() {
  if (Applying) return;
  UpdateEstimate();
  if (VideoWidth > 0 && !Busy && !PlayControl->Playing()) ShowCurrentFrame();
}

void TFrmVideoToGif::ShowCurrentFrame() {
  FollowTime(decoder_->FrameTime());
  if (decoder_->RenderFrameTo(FrameBitmap)) DrawFramePreview(FrameBitmap);
  PanelViewBk->show();
  // The preview keeps its own picture at its own size; the video-sized one is not held between
  // steps (an 8000 x 8000 picture is 244 MiB). An export reuses it until it ends.
  if (!Busy) ReleaseFrameBitmap();
}

void TFrmVideoToGif::ReleaseFrameBitmap() { FrameBitmap = TFrameBitmap(); }

void TFrmVideoToGif::FollowTime(int64_t time) {
  if (time >= 0) CurrentPTS = time;
  LabelPTS->SetCaption(TimeText(CurrentPTS));
  if (!SyncingTrack) {
    if (const auto position =
            TrackPositionForTime(TrackBarPlay->Max(), CurrentPTS, VideoDuration)) {
      TFlagGuard syncing(SyncingTrack);
      TrackBarPlay->SetPosition(*position);
      // The thumb now stands for the frame on screen, so the next Up or Down is a one-frame
      // step from it rather than a seek that would land on the next key frame.
      LastTrackPosition = TrackBarPlay->Position();
    }
  }
}

void TFrmVideoToGif::ShowNextFrame() {
  if (decoder_->ReadNextFrame()) ShowCurrentFrame();
}

void TFrmVideoToGif::ShowNextKeyFrame() {
  if (decoder_->JumpToNextKeyFrame()) ShowCurrentFrame();
}

void TFrmVideoToGif::ShowPreviousKeyFrame() {
  if (decoder_->JumpToPreviousKeyFrame()) ShowCurrentFrame();
}

void TFrmVideoToGif::BtnPrvKeyFrameClick() {
  if (Busy) return;
  StopPlay();
  SettleSeek();
  ShowPreviousKeyFrame();
  FocusTrackBar();
}

void TFrmVideoToGif::BtnNextFrameClick() {
  if (Busy) return;
  StopPlay();
  SettleSeek();
  ShowNextFrame();
  FocusTrackBar();
}

void TFrmVideoToGif::BtnNextKeyFrameClick() {
  if (Busy) return;
  StopPlay();
  SettleSeek();
  ShowNextKeyFrame();
  FocusTrackBar();
}

void TFrmVideoToGif::ShowPreviousFrame() {
  StopPlay();
  SettleSeek();
  if (decoder_->StepBackOneFrame()) ShowCurrentFrame();
}

void TFrmVideoToGif::TrackBarPlayKeyDown(QKeyEvent* event, bool* consumed) {
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  auto press = [consumed](TBitmapButton* button) {
    if (!button->isEnabled()) return;
    *consumed = true;
    button->click();
  };
  switch (event->key()) {
    case Qt::Key_Right:
      press(shift ? BtnNextFrame : BtnNextKeyFrame);
      break;
    case Qt::Key_Left:
      if (!shift) {
        press(BtnPrvKeyFrame);
      } else if (BtnPrvKeyFrame->isEnabled()) {
        *consumed = true;
        if (!Busy) ShowPreviousFrame();
      }
      break;
    // The marking keys of video editors.
    case Qt::Key_I:
    case Qt::Key_BracketLeft:
      press(BtnSetStart);
      break;
    case Qt::Key_O:
    case Qt::Key_BracketRight:
      press(BtnSetEnd);
      break;
    default:
      break;
  }
}

void TFrmVideoToGif::TrackBarPlayChange() {
  if (Applying || Busy || SyncingTrack || !TrackBarPlay->isEnabled()) return;
  const int32_t position = TrackBarPlay->Position();
  if (position == LastTrackPosition) return;
  StopPlay();
  const int32_t previous = LastTrackPosition;
  LastTrackPosition = position;
  // The picture follows the thumb; the thumb stays where the user put it.
  const TFlagGuard serving(SyncingTrack);
  FollowThumb(position, previous);
}

void TFrmVideoToGif::FollowThumb(int32_t position, int32_t previous) {
  const int64_t target = SeekTargetForTrackPosition(position, TrackBarPlay->Max(), VideoDuration);
  if (TrackBarPlay->Dragging()) {
    // Scrubbing: the key frame is quick to reach; the exact picture follows on release.
    if (seeker_->Scrub(target)) ShowCurrentFrame();
    return;
  }
  // One step either way decodes one frame instead of seeking, so arrow keys stay smooth.
  if (position == previous + 1 || position == previous - 1) {
    SettleSeek();
    if (position > previous ? decoder_->ReadNextFrame() : decoder_->StepBackOneFrame())
      ShowCurrentFrame();
    return;
  }
  seeker_->SeekExact(target);
}

void TFrmVideoToGif::TrackBarPlayRelease() {
  if (Applying || Busy || !TrackBarPlay->isEnabled()) return;
  seeker_->SeekExact(
      SeekTargetForTrackPosition(TrackBarPlay->Position(), TrackBarPlay->Max(), VideoDuration));
}

void TFrmVideoToGif::SettleSeek() {
  if (seeker_->Finish()) ShowSeekedFrame();
}

// The picture a seek to the thumb reached. The thumb stays where the user put it: the picture is
// the first at or after its time, so the two always agree.
void TFrmVideoToGif::ShowSeekedFrame() {
  TFlagGuard syncing(SyncingTrack);
  ShowCurrentFrame();
}

void TFrmVideoToGif::PanelPlayBkClick() { FocusTrackBar(); }

void TFrmVideoToGif::PlayClick() {
  if (PlayControl->Playing()) {
    StopPlay();
    ShowCurrentFrame();
    return;
  }
  if (Busy || VideoWidth <= 0 || !TrackBarPlay->isEnabled()) return;
  // Play takes the decoder to its own thread: a seek still under way finishes first.
  SettleSeek();
  const TExportPreparation prepared = PrepareGif();
  if (ShowSizeRefusal(prepared)) return;
  TPlayRange range = PlayRangeFor(decoder_->QueryVideoInfo(), prepared.Params);
  // Pictures held to play backward need no more pixels than the preview shows of the crop.
  const TImageSize shown = ShownPictureSize();
  range.HeldWidth = PanelViewBk->width() * VideoWidth / std::max(shown.Width, 1);
  range.HeldHeight = PanelViewBk->height() * VideoHeight / std::max(shown.Height, 1);
  range.ClipPictures = ClipPictures();
  if (ClipStart != kClipStartUnset) range.ClipStart = ClipStart;
  if (ClipEnd != NoTime) range.ClipEnd = ClipEnd;
  shortenedShown_ = false;
  PlayControl->Start(*decoder_, range);
}

void TFrmVideoToGif::StopPlay() { PlayControl->Stop(); }

void TFrmVideoToGif::ShowPlayFrame(const TPlayFrame& frame) {
  FollowTime(frame.Time);
  DrawFramePreview(frame.Bitmap, true);
  const int64_t turn = PlayControl->Player()->ShortenedAt();
  if (turn != NoTime && !shortenedShown_) {
    shortenedShown_ = true;
    progressBox_->ShowNotice(MessageTexts.MS_PlayShortened.arg(TimeText(turn)));
  }
}

// ------------------------------------------------------------------------------- clip marks

// The marks are picture times; moving one past the other drags the other along, so the clip
// never runs backwards.
void TFrmVideoToGif::MarkClipStart() {
  TrackBarPlay->SetSelStart(TrackBarPlay->Position());
  LabelStart->SetCaption(TimeText(CurrentPTS));
  ClipStart = CurrentPTS;
}

void TFrmVideoToGif::MarkClipEnd() {
  TrackBarPlay->SetSelEnd(TrackBarPlay->Position());
  LabelEnd->SetCaption(TimeText(CurrentPTS));
  ClipEnd = CurrentPTS;
}

void TFrmVideoToGif::BtnSetStartClick() {
  if (Busy) return;
  SettleSeek();
  if (ClipEnd < CurrentPTS) MarkClipEnd();
  MarkClipStart();
  UpdateEstimate();
  FocusTrackBar();
}

void TFrmVideoToGif::BtnSetEndClick() {
  if (Busy) return;
  SettleSeek();
  if (ClipStart > CurrentPTS) MarkClipStart();
  MarkClipEnd();
  UpdateEstimate();
  FocusTrackBar();
}

// ------------------------------------------------------------------------------- saving

void TFrmVideoToGif::ComboBoxSizeChange() {
  const TImageSize shown = ShownPictureSize();
  const bool customItem = ComboBoxSize->currentIndex() == ComboBoxSize->count() - 1;
  const bool custom = OwnEnabled(ComboBoxSize) && customItem;
  SpinEditWidth->setEnabled(custom);
  SpinEditHeight->setEnabled(OwnEnabled(SpinEditWidth));
  RadioGroupResize->setEnabled(OwnEnabled(SpinEditWidth));
  const bool pickedCustom = customItem && !sizeWasCustom_;
  sizeWasCustom_ = customItem;
  // The greyed fields are no choice but a reading of the preset: they follow every change of
  // the video, its crop and the list, also while code sets the controls.
  if (!customItem && VideoWidth > 0) {
    if (const auto fields =
            CustomFieldsForPreset(ComboBoxSize->currentIndex(), shown.Width, shown.Height)) {
      const bool changed = RadioGroupResize->ItemIndex() != fields->ResizeIndex ||
                           SpinEditWidth->value() != fields->Width ||
                           SpinEditHeight->value() != fields->Height;
      {
        const TFlagGuard applying(Applying);
        RadioGroupResize->SetItemIndex(fields->ResizeIndex);
        SpinEditWidth->setValue(fields->Width);
        SpinEditHeight->setValue(fields->Height);
      }
      if (changed) UpdateEstimate();
    }
    return;
  }
  // Picked just now with a video open: the fields start from the video's own size.
  if (custom && pickedCustom && !Applying && VideoWidth > 0 && VideoHeight > 0) {
    SpinEditWidth->setValue(shown.Width);
    SpinEditHeight->setValue(shown.Height);
  }
}

void TFrmVideoToGif::BtnSaveClick() {
  if (Busy) return;
  StopPlay();
  SettleSeek();
  if (LabelStart->Caption() == MessageTexts.MS_NAStr ||
      LabelEnd->Caption() == MessageTexts.MS_NAStr) {
    progressBox_->ShowNotice(OrBuiltIn(MessageTexts.MS_NoClip, "Set a start and an end first."));
    return;
  }
  // Refused before the dialog: no name is asked for a GIF that cannot be made.
  TExportPreparation prepared = PrepareGif();
  if (ShowSizeRefusal(prepared)) return;

  // The video's name in the type saved last, in the folder saved to last (at first, the
  // video's own).
  const QFileInfo video(VideoFileName);
  const QString folder = LastSaveFolder.isEmpty() ? video.absolutePath() : LastSaveFolder;
  const QString lastWord = FormatWord(SaveFormatIndex);
  SaveDialog1->SetFileName(
      QDir(folder).filePath(video.completeBaseName() + QLatin1Char('.') + lastWord));
  SaveDialog1->SetFilterIndex(SaveFormatIndex + 1);
  SaveDialog1->SetDefaultExt(lastWord);
  QString fileName = dialogs_->AskSaveFile(this, *SaveDialog1);
  if (fileName.isEmpty()) return;
  // The name's extension chooses the format; any other name takes the type chosen, and a name
  // without an extension gets that type's.
  const QString suffix = QFileInfo(fileName).suffix();
  int32_t format = FormatOfExtension(suffix.toStdString());
  if (format < 0) format = kFormatChoice.Clamp(SaveDialog1->FilterIndex() - 1);
  if (suffix.isEmpty()) fileName += QLatin1Char('.') + FormatWord(format);
  SaveDialog1->SetFileName(fileName);
  LastSaveFolder = QFileInfo(fileName).absolutePath();
  if (format != SaveFormatIndex) {
    SaveFormatIndex = format;
    UpdateEstimate();
    prepared = PrepareGif();
    if (ShowSizeRefusal(prepared)) return;
  }
  if (format == kFormatMp4 && !TMp4Encoder::H264EncoderName(ProgramCodecLibraryDir()))
    return progressBox_->ShowNotice(MessageTexts.MS_NoH264Encoder);

  // The engine's target: an existing GIF is replaced only by a complete one (also after Cancel),
  // and one that fails or writes nothing leaves no file behind.
  TOutputError error;
  std::optional<TOutputTarget> target =
      TOutputTarget::Resolve(NativePath(QFileInfo(fileName).absoluteFilePath()), error);
  if (!target || !target->Open(error)) return ShowOutputError(fileName, error);
  QString fitNote;
  const int32_t written = WriteGif(*target, prepared, fitNote);
  if (written <= 0) return;
  if (!target->Commit(error)) return ShowOutputError(fileName, error);
  const QFileInfo gif(fileName);
  QString detail = ResultDetail(MessageTexts, written, gif.size());
  if (const QString warning = RarelyReadText(MessageTexts, prepared); !warning.isEmpty())
    detail += QLatin1Char('\n') + warning;
  if (prepared.Params.RoundedToEven)
    detail +=
        QLatin1Char('\n') +
        MessageTexts.MS_RoundedToEven.arg(prepared.Params.OutWidth).arg(prepared.Params.OutHeight);
  if (!fitNote.isEmpty()) detail += QLatin1Char('\n') + fitNote;
  savedFile_ = gif.absoluteFilePath();
  savedFormat_ = format;
  progressBox_->ShowNotice(ResultTitle(MessageTexts, gif.fileName(), FCancelRequested), detail,
                           /*withActions*/ true);
}

void TFrmVideoToGif::BtnCopyClick() {
  if (savedFile_.isEmpty()) return;
  QGuiApplication::clipboard()->setMimeData(FileClipboardData(savedFile_, savedFormat_).release());
}

void TFrmVideoToGif::BtnShowInFolderClick() {
  if (!savedFile_.isEmpty()) FolderShower->Show(savedFile_);
}

int64_t TFrmVideoToGif::ClipPictures() const {
  const bool toEnd = ClipEnd == NoTime;
  return ClipPictureCount({ClipStart == kClipStartUnset ? 0 : ClipStart,
                           toEnd ? VideoDuration : ClipEnd, FrameDurationUs, toEnd});
}

TExportPreparation TFrmVideoToGif::PrepareGif() const { return PrepareGif(GifControls()); }

TExportPreparation TFrmVideoToGif::PrepareGif(const TGifControls& controls) const {
  // The clip's pictures, which a GIF going backward holds.
  return PrepareExport(controls, VideoWidth, VideoHeight, ClipPictures(), Crop);
}

int32_t TFrmVideoToGif::WriteGif(TOutputTarget& target, const TExportPreparation& prepared,
                                 QString& fitNote) {
  // A new file takes its name with its first frame, so even a killed window leaves a GIF.
  TPublishingHost host(*this, target);
  auto write = [&](TExportParams params) {
    params.FileName = target.WritePath();
    return ExportGif(*decoder_, host, *ExportView, FrameBitmap, ClipStart, ClipEnd, params);
  };
  const TGifControls chosen = GifControls();
  // The search's steps are the GIF's (lossy LZW, colours): other formats are written as chosen.
  const std::optional<TSizeLimit> limit = ChosenSizeLimit(chosen);
  if (!limit || prepared.Params.Format != TOutputFormat::Gif) return write(prepared.Params);

  // The search's estimates run on the window's decoder between the exports, the window busy
  // and Cancel answered as during an export.
  const auto cancelled = [this] {
    ProcessPendingEvents();
    return FCancelRequested;
  };
  const TEstimateClip clip{ClipStart, ClipEnd, FrameDurationUs, false};
  TSizeLimitSearch search(
      chosen, ShownPictureSize(), *limit,
      [this](const TGifControls& c) { return PrepareGif(c).Params; },
      EstimatesOf(*decoder_, clip, cancelled), cancelled);
  auto estimating = [&](auto step) {
    BeginExport();
    ShowProgressBox(true);
    const TSizeLimitSearch::TOutcome outcome = step();
    ShowProgressBox(false);
    EndExport();
    return outcome;
  };
  using TOutcome = TSizeLimitSearch::TOutcome;
  TOutcome outcome = estimating([&] { return search.Aim(); });
  for (;;) {
    if (outcome == TOutcome::Stopped) return 0;
    if (outcome == TOutcome::TooLarge) {
      progressBox_->ShowNotice(MessageTexts.MS_FitTooLarge.arg(WindowByteSize(limit->Bytes)));
      return 0;
    }
    const int32_t written = write(search.Params());
    // A cancelled GIF may be too large: under a limit it is not kept.
    if (written <= 0 || FCancelRequested) return 0;
    std::error_code ec;
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(target.WritePath(), ec));
    if (ec) return written;
    outcome = estimating([&] { return search.Written(bytes); });
    if (outcome != TOutcome::Fits) continue;
    const TExportParams p = search.Params();
    fitNote = search.Controls() == chosen
                  ? MessageTexts.MS_FitWithin.arg(WindowByteSize(limit->Bytes))
                  : MessageTexts.MS_Fitted.arg(WindowByteSize(limit->Bytes))
                        .arg(p.OutWidth)
                        .arg(p.OutHeight)
                        .arg(1 << p.OutColorBits)
                        .arg(p.KeepEvery)
                        .arg(p.Lossy);
    return written;
  }
}

void TFrmVideoToGif::ComboBoxFitForChange() {
  const bool custom = ComboBoxFitFor->currentIndex() == ComboBoxFitFor->count() - 1;
  SpinEditFitSize->setEnabled(custom && ComboBoxFitFor->isEnabled());
}

bool TFrmVideoToGif::ShowSizeRefusal(const TExportPreparation& prepared) {
  if (!prepared.Refused()) return false;
  progressBox_->ShowNotice(SizeRefusalText(MessageTexts, prepared));
  return true;
}

void TFrmVideoToGif::ShowOutputError(const QString& fileName, const TOutputError& error) {
  const QString text = OutputErrorText(MessageTexts, QFileInfo(fileName).fileName(), error);
  if (IsRefusedTarget(error))
    progressBox_->ShowNotice(text);
  else
    dialogs_->ShowError(this, ApplicationTitle(), ErrorBoxText(text));
}

TGifChoiceControls TFrmVideoToGif::GifChoiceControls() const {
  return {ComboBoxSize,        SpinEditWidth,           SpinEditHeight,      RadioGroupResize,
          ComboBoxSpeed,       ComboBoxFrameCount,      ComboBoxColor,       LabelGifLoop,
          CheckBoxBestQuality, ComboBoxDirection,       CheckBoxLossless,    SpinEditCrf,
          EditCaption,         ComboBoxCaptionPosition, SpinEditCaptionSize, ComboBoxCaptionColor,
          ComboBoxCompression, ComboBoxFitFor,          SpinEditFitSize};
}

TGifControls TFrmVideoToGif::GifControls() const {
  TGifControls choices = ReadGifChoicesForExport(GifChoiceControls());
  choices.FormatIndex = SaveFormatIndex;
  return choices;
}

void TFrmVideoToGif::UpdateEstimate() {
  if (VideoWidth <= 0 || Applying) return;
  // Both marks set is what Save as GIF asks for; anything less estimates the whole video.
  const bool marked = ClipStart != kClipStartUnset && ClipEnd != NoTime;
  const TGifControls chosen = GifControls();
  TExportPreparation prepared = PrepareGif(chosen);
  // What Save as GIF writes first under a limit: the choices within its picture cap, repeats
  // merged.
  std::optional<TSizeLimit> limit = ChosenSizeLimit(chosen);
  if (prepared.Params.Format != TOutputFormat::Gif) limit.reset();
  if (limit) {
    prepared = PrepareGif(CapPictureSize(chosen, ShownPictureSize(), limit->Cap));
    prepared.Params.SizeLimited = true;
  }
  LabelGifEstimate->SetLimit(limit ? std::optional<int64_t>(limit->Bytes) : std::nullopt);
  LabelGifEstimate->Request(marked, ClipStart, ClipEnd, prepared.Params,
                            SizeRefusalText(MessageTexts, prepared));
}

void TFrmVideoToGif::BtnCancelClick() {
  if (dialogs_->AskYesNo(this, OrBuiltIn(MessageTexts.MS_Info, "Information"),
                         OrBuiltIn(MessageTexts.MS_InfoCancel, "Really want to cancel?")))
    FCancelRequested = true;
}

TImageSize TFrmVideoToGif::ShownPictureSize() const {
  return ShownSize(VideoWidth, VideoHeight, Crop);
}

void TFrmVideoToGif::SetCrop(std::optional<TCropRect> crop) {
  // A crop of the whole picture is none: the export stays the plain one.
  if (crop && *crop == TCropRect{0, 0, VideoWidth, VideoHeight}) crop.reset();
  Crop = crop;
  CropFrame->SetCrop(Crop);
  CropFields->Show(Crop, VideoWidth, VideoHeight);
  const TImageSize shown = ShownPictureSize();
  LabelVideoSize->SetCaption(VideoSizeText(MessageTexts, shown.Width, shown.Height));
  if (VideoWidth <= 0) return;
  SpinEditWidth->setMaximum(shown.Width);
  SpinEditHeight->setMaximum(shown.Height);
  ComboBoxSizeChange();
  // The caption stands on the crop.
  if (!EditCaption->text().isEmpty())
    CaptionChange();
  else
    UpdateEstimate();
}

void TFrmVideoToGif::CropFrameChanged() { SetCrop(CropFrame->Crop()); }

void TFrmVideoToGif::CropFieldsEdited() {
  if (VideoWidth <= 0) return;
  SetCrop(ClampCrop(CropFields->Typed(), VideoWidth, VideoHeight));
}

void TFrmVideoToGif::ComboBoxCropAspectChange() {
  const TCropAspect aspect =
      CropAspectFor(ComboBoxCropAspect->currentIndex(), VideoWidth, VideoHeight);
  CropFrame->SetAspect(aspect);
  if (Crop) SetCrop(FitCropToAspect(*Crop, aspect));
}

void TFrmVideoToGif::BtnCropResetClick() { SetCrop(std::nullopt); }

void TFrmVideoToGif::BtnMoreClick() {
  PanelMore->show();
  PanelMore->raise();
  BtnMoreDone->setFocus(Qt::OtherFocusReason);
}

void TFrmVideoToGif::BtnMoreDoneClick() {
  PanelMore->hide();
  BtnMore->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------------------------- export host

void TFrmVideoToGif::BeginExport() {
  Busy = true;
  FCancelRequested = false;
  PanelGif->setEnabled(false);
  PanelMore->setEnabled(false);
  CropFrame->setEnabled(false);
}

void TFrmVideoToGif::ShowProgressBox(bool visible) { progressBox_->ShowProgress(visible); }

void TFrmVideoToGif::SetProgress(int32_t partsComplete, int32_t totalParts) {
  progressBox_->SetProgress(partsComplete, totalParts);
}

void TFrmVideoToGif::PicturesKept(int32_t pictures) { progressBox_->SetPicturesKept(pictures); }

void TFrmVideoToGif::ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFrmVideoToGif::EndExport() {
  Busy = false;
  ReleaseFrameBitmap();
  PanelGif->setEnabled(true);
  PanelMore->setEnabled(true);
  CropFrame->setEnabled(true);
}

}  // namespace clipmint
