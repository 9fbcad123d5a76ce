// The main window driven like a user would: real FFmpeg on the fixtures, real widgets on the
// offscreen platform, GIFs read back with giflib. Only the modal boxes are answered by a script.
#include <sys/stat.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/export_messages.h"
#include "app/frm_video_to_gif.h"
#include "app/progress_box.h"
#include "app/support/scripted_dialogs.h"
#include "app/window_dialogs.h"
#include "base/byte_size.h"
#include "settings/message_texts.h"
#include "settings/options.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

using namespace clipmint;
namespace ct = clipmint::test;
using ct::TScriptedDialogs;

namespace {

// How long a jump may take to reach its picture before a test gives up: only a failing run waits it
// out, and the sanitizer build on a loaded machine is many times slower than a release one.
constexpr int kSeekWaitMs = 60000;

// A decoder whose libraries can never be loaded, as on a machine without FFmpeg.
class TNoLibraryDecoder final : public TVideoDecoder {
 public:
  bool HasCodecLibraries() override { return false; }
  bool BindCodecLibraries(const std::string&) override { return false; }
  bool OpenMedia(const std::string&) override { return false; }
  void CloseMedia() override {}
  std::string ContainerName() override { return {}; }
  int32_t VideoTrackCount() override { return 0; }
  int32_t AudioTrackCount() override { return 0; }
  TFileStreamInfo QueryFileInfo() override { return {}; }
  TVideoStreamInfo QueryVideoInfo() override { return {}; }
  bool ReadNextFrame() override { return false; }
  bool SeekTo(uint8_t, int64_t) override { return false; }
  bool JumpToNextKeyFrame() override { return false; }
  bool JumpToPreviousKeyFrame() override { return false; }
  bool StepBackOneFrame() override { return false; }
  int64_t FrameTime() override { return NoTime; }
  bool RenderFrameTo(TFrameBitmap&) override { return false; }
};

// The real decoder, made to fail while it renders the `FailAt`-th picture from now on, as a full
// disk or a picture that cannot be scaled would fail an export halfway.
class TFailingDecoder final : public TVideoDecoder {
 public:
  int FailAt = -1;  // counts down on every picture rendered; -1: never

  bool HasCodecLibraries() override { return real_.HasCodecLibraries(); }
  bool BindCodecLibraries(const std::string& folder) override {
    return real_.BindCodecLibraries(folder);
  }
  bool OpenMedia(const std::string& fileName) override { return real_.OpenMedia(fileName); }
  void CloseMedia() override { real_.CloseMedia(); }
  std::string ContainerName() override { return real_.ContainerName(); }
  int32_t VideoTrackCount() override { return real_.VideoTrackCount(); }
  int32_t AudioTrackCount() override { return real_.AudioTrackCount(); }
  TFileStreamInfo QueryFileInfo() override { return real_.QueryFileInfo(); }
  TVideoStreamInfo QueryVideoInfo() override { return real_.QueryVideoInfo(); }
  bool ReadNextFrame() override { return real_.ReadNextFrame(); }
  bool SeekTo(uint8_t flags, int64_t timeUs) override { return real_.SeekTo(flags, timeUs); }
  bool JumpToNextKeyFrame() override { return real_.JumpToNextKeyFrame(); }
  bool JumpToPreviousKeyFrame() override { return real_.JumpToPreviousKeyFrame(); }
  bool StepBackOneFrame() override { return real_.StepBackOneFrame(); }
  int64_t FrameTime() override { return real_.FrameTime(); }
  bool RenderFrameTo(TFrameBitmap& bitmap) override {
    if (FailAt > 0 && --FailAt == 0) throw std::runtime_error("injected failure");
    return real_.RenderFrameTo(bitmap);
  }
  bool ReadPictureTimes(int64_t fromUs, int64_t toUs, std::vector<int64_t>& times) override {
    return real_.ReadPictureTimes(fromUs, toUs, times);
  }

 private:
  TFFDecoder real_;
};

QString Fixture(const char* name) { return QString::fromStdString(ct::FixturePath(name).string()); }

// A window with scripted boxes, shown and active so that focus moves as it would on a desktop.
struct TWindowUnderTest {
  TScriptedDialogs* Dialogs;
  std::unique_ptr<TFrmVideoToGif> Window;

  explicit TWindowUnderTest(TDecoderFactory factory = {}) {
    auto dialogs = std::make_unique<TScriptedDialogs>();
    Dialogs = dialogs.get();
    Window = std::make_unique<TFrmVideoToGif>(std::move(factory), std::move(dialogs));
    Window->show();
    QApplication::setActiveWindow(Window.get());
    (void)QTest::qWaitForWindowExposed(Window.get());
  }
  TFrmVideoToGif* operator->() { return Window.get(); }

  void Open(const QString& fileName) {
    Dialogs->OpenAnswers << fileName;
    QTest::mouseClick(Window->BtnOpen, Qt::LeftButton);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Window->TrackBarPlay, Qt::Key(key), modifiers);
  }
  QString Time() const { return Window->LabelPTS->Caption(); }
  // Save as GIF, answering the dialog with `file`.
  void Save(const std::filesystem::path& file) {
    Dialogs->SaveAnswers << QString::fromStdString(file.string());
    QTest::mouseClick(Window->BtnSave, Qt::LeftButton);
  }
  QString Notice() const {
    return Window->PanelState->isVisible() ? Window->LabelNotice->Caption() : QString();
  }
  // Chooses a list item as a user would (the change handler runs).
  static void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
};

// A drag with the left button held, from `from` to `to` in `widget`'s pixels.
void Drag(QWidget* widget, QPoint from, QPoint to) {
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void StartFromCleanOptions() {
  QFile::remove(QString::fromStdString((ct::BinDir() / "Options.ini").string()));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { StartFromCleanOptions(); }

  void initialStateAfterStartUp() {
    TWindowUnderTest w;
    QCOMPARE(w->size(), QSize(434, 585));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(224, 232, 241));

    for (QWidget* enabled :
         std::initializer_list<QWidget*>{w->BtnOpen, w->BtnSave, w->BtnHelp, w->ImageViewBk})
      QVERIFY2(enabled->isEnabled(), qPrintable(enabled->objectName()));
    for (QWidget* disabled : std::initializer_list<QWidget*>{
             w->TrackBarPlay, w->BtnPrvKeyFrame, w->BtnNextFrame, w->BtnNextKeyFrame, w->LabelPTS,
             w->BtnSetStart, w->BtnSetEnd, w->LabelStart, w->LabelEnd, w->ComboBoxSize,
             w->SpinEditWidth, w->SpinEditHeight, w->RadioGroupResize, w->ComboBoxSpeed,
             w->LabelGifLoop, w->CheckBoxBestQuality, w->ComboBoxFrameCount, w->ComboBoxColor})
      QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    QVERIFY(!w->PanelViewBk->isVisible());
    QVERIFY(!w->PanelState->isVisible());
    QVERIFY(w->ImageViewBk->isVisible());

    QCOMPARE(w->BtnOpen->Caption(), QString("Open"));
    QCOMPARE(w->BtnSave->Caption(), QString("Save as GIF"));
    QCOMPARE(w->BtnNextFrame->Hint(), QString("Next frame (Shift+Right)"));
    QCOMPARE(w->LabelPTS->Caption(), QString("00:00:00.000"));
    QCOMPARE(w->LabelStart->Caption(), MessageTexts.MS_NAStr);
    QCOMPARE(w->LabelEnd->Caption(), MessageTexts.MS_NAStr);
    QCOMPARE(w->LabelVideoSize->Caption(), VideoSizeText(MessageTexts, -1, -1));
    QCOMPARE(w->ComboBoxSize->currentText(), QString("20%"));
    QCOMPARE(w->ComboBoxSpeed->currentText(), QString("100%"));
    QCOMPARE(w->ComboBoxFrameCount->currentText(), QString("1/4"));
    QCOMPARE(w->ComboBoxColor->currentText(), QString("64 color"));
    QCOMPARE(w->ComboBoxSize->count(), 6);
    QCOMPARE(w->ComboBoxSpeed->count(), 13);
    QCOMPARE(w->ComboBoxFrameCount->count(), 10);
    QCOMPARE(w->ComboBoxColor->count(), 7);
    QCOMPARE(w->RadioGroupResize->Items(), QStringList({"Stretch", "Fit", "Cut"}));
    QCOMPARE(w->TrackBarPlay->Max(), 100);

    // Save with no clip marks does nothing, not even the dialog.
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->SaveAsked, 0);
  }

  void controlsSitWhereTheLanguageFilesExpectThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    const struct {
      const char* name;
      QRect bounds;
    } rows[] = {
        {"BtnSysMinSize", {338, 1, 33, 20}},
        {"BtnSysClose", {371, 1, 47, 20}},
        {"BtnOpen", {12, 36, 126, 36}},
        {"BtnSave", {140, 36, 126, 36}},
        {"BtnHelp", {297, 36, 126, 36}},
        {"PanelVideo", {12, 114, 410, 257}},
        {"PanelViewBk", {22, 10, 367, 180}},
        {"TrackBarPlay", {1, 197, 408, 23}},
        {"BtnPrvKeyFrame", {6, 224, 100, 26}},
        {"LabelPTS", {107, 227, 94, 21}},
        {"BtnNextFrame", {203, 224, 100, 26}},
        {"BtnNextKeyFrame", {303, 224, 100, 26}},
        {"PanelState", {70, 74, 271, 71}},
        {"RzProgressBar1", {26, 24, 219, 7}},
        {"BtnCancel", {147, 38, 100, 26}},
        {"BtnSetStart", {18, 400, 100, 26}},
        {"LabelStart", {119, 403, 96, 21}},
        {"BtnSetEnd", {217, 400, 100, 26}},
        {"LabelEnd", {319, 403, 96, 21}},
        {"PanelGif", {8, 445, 409, 127}},
        {"ComboBoxSize", {83, 16, 118, 21}},
        {"SpinEditWidth", {255, 5, 59, 21}},
        {"SpinEditHeight", {255, 29, 59, 21}},
        {"RadioGroupResize", {318, -3, 91, 58}},
        {"ComboBoxSpeed", {83, 58, 118, 21}},
        {"LabelGifLoop", {255, 60, 154, 17}},
        {"CheckBoxBestQuality", {255, 82, 154, 17}},
        {"ComboBoxFrameCount", {83, 82, 118, 21}},
        {"ComboBoxColor", {83, 106, 118, 21}},
        {"BtnMore", {205, 106, 47, 21}},
    };
    for (const auto& row : rows) QTest::newRow(row.name) << QString(row.name) << row.bounds;
  }

  void controlsSitWhereTheLanguageFilesExpectThem() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    TWindowUnderTest w;
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(QRect(control->property("Left").toInt(), control->property("Top").toInt(),
                   control->property("Width").toInt(), control->property("Height").toInt()),
             bounds);
  }

  // The More page opens over the clip and GIF sections, on the window's own background, and
  // Done brings them back.
  void morePageOpensOverTheLowerSectionsAndCloses() {
    TWindowUnderTest w;
    QVERIFY(w->PanelMore->isHidden());
    QTest::mouseClick(w->BtnMore, Qt::LeftButton);
    QVERIFY(w->PanelMore->isVisible());
    for (QWidget* covered : std::initializer_list<QWidget*>{w->BtnSetStart, w->LabelEnd,
                                                            w->ComboBoxSize, w->BtnMore}) {
      const QPoint centre = covered->mapTo(w.Window.get(), covered->rect().center());
      QWidget* top = w->childAt(centre);
      QVERIFY2(top && (top == w->PanelMore || w->PanelMore->isAncestorOf(top)),
               qPrintable(covered->objectName()));
    }
    // Beside the heading, under where the page's rows begin: the skin as the window has it.
    const QPoint blank(w->PanelMore->x() + 300, w->PanelMore->y() + 20);
    QCOMPARE(w->grab().toImage().pixelColor(blank), w->ImageBk->Picture().pixelColor(blank));

    QTest::mouseClick(w->BtnMoreDone, Qt::LeftButton);
    QVERIFY(w->PanelMore->isHidden());
    QVERIFY(w->BtnMore->hasFocus());
  }

  // The crop: drawn on the picture, shown and typed as numbers, moved, shaped and reset; every
  // size and the estimate work on it, and another video starts without one.
  void cropIsDrawnTypedShapedAndBelongsToTheVideo() {
    TWindowUnderTest w;
    w.Open(Fixture("hd720.mp4"));
    QVERIFY(w->CropFrame->isVisible());
    QCOMPARE(w->CropFrame->geometry(), w->ImagePlay->geometry());
    // 1280 x 720 shown at 319 x 180: a drag over the middle quarter.
    Drag(w->CropFrame, {80, 45}, {240, 135});
    std::optional<TCropRect> crop = w->State().Crop;
    QVERIFY(crop);
    QVERIFY2(std::abs(crop->X - 320) <= 5 && std::abs(crop->Y - 180) <= 5 &&
                 std::abs(crop->Width - 640) <= 9 && std::abs(crop->Height - 360) <= 9,
             qPrintable(QString::fromStdString(CropGeometryText(*crop))));
    QCOMPARE(w->CropFields->Typed(), *crop);
    QVERIFY(w->LabelVideoSize->Caption().contains(QString::number(crop->Width)));
    // Outside the crop the picture is dimmed, inside it is not.
    const QImage shown = w->PanelPlayBk->grab().toImage();
    const QColor inside = shown.pixelColor(160, 90), outside = shown.pixelColor(20, 90);
    const QColor picture = w->ImagePlay->Picture().pixelColor(20, 90);
    QCOMPARE(inside, w->ImagePlay->Picture().pixelColor(160, 90));
    QVERIFY(outside.lightness() < picture.lightness() || picture.lightness() == 0);

    // Typed numbers are the crop; the sizes follow it.
    QTest::mouseClick(w->BtnMore, Qt::LeftButton);
    for (const auto& [field, value] : {std::pair{2, 600}, {3, 400}, {0, 100}, {1, 50}})
      w->CropFields->Field(field)->setValue(value);
    QCOMPARE(w->State().Crop, (TCropRect{100, 50, 600, 400}));
    TWindowUnderTest::Choose(w->ComboBoxSize, 1);  // 50 %
    QCOMPARE(w->SpinEditWidth->value(), 300);
    QCOMPARE(w->SpinEditHeight->value(), 200);
    TWindowUnderTest::Choose(w->ComboBoxSize, 5);  // Custom starts from the crop
    QCOMPARE(w->SpinEditWidth->value(), 600);
    QCOMPARE(w->SpinEditHeight->value(), 400);
    TWindowUnderTest::Choose(w->ComboBoxSize, 1);

    // A drag inside moves it, whole; a locked shape keeps its middle.
    const QPoint middle = w->CropFrame->CropOnScreen().center().toPoint();
    Drag(w->CropFrame, middle, middle + QPoint(-100, -100));
    QCOMPARE(w->State().Crop, (TCropRect{0, 0, 600, 400}));
    TWindowUnderTest::Choose(w->ComboBoxCropAspect, kAspectSquare);
    QCOMPARE(w->State().Crop, (TCropRect{100, 0, 400, 400}));
    QSignalSpy estimated(w->LabelGifEstimate, &TEstimateLabel::estimated);
    QVERIFY(estimated.wait(60000));
    QVERIFY2(w->LabelGifEstimate->Hint().contains(QString::fromUtf8("200 × 200")),
             qPrintable(w->LabelGifEstimate->Hint()));

    QTest::mouseClick(w->BtnCropReset, Qt::LeftButton);
    QVERIFY(!w->State().Crop);
    QCOMPARE(w->SpinEditWidth->value(), 640);
    QCOMPARE(w->CropFields->Typed(), (TCropRect{0, 0, 1280, 720}));

    w->CropFields->Field(2)->setValue(64);
    QVERIFY(w->State().Crop);
    w.Open(Fixture("h264_gop10.mp4"));
    QVERIFY(!w->State().Crop);
    QCOMPARE(w->CropFields->Typed(), (TCropRect{0, 0, 160, 120}));
  }

  // The direction list on the More page chooses the export's direction and is kept for the
  // next start.
  void directionOnTheMorePage() {
    ct::TempDir dir;
    SetOptionsFileForTesting(QString::fromStdString((dir / "Options.ini").string()));
    {
      TWindowUnderTest w;
      QVERIFY(w->PanelMore->isAncestorOf(w->ComboBoxDirection));
      QCOMPARE(w->ComboBoxDirection->count(), 3);
      QCOMPARE(w->GifControls().DirectionIndex, 0);
      QTest::mouseClick(w->BtnMore, Qt::LeftButton);
      TWindowUnderTest::Choose(w->ComboBoxDirection, 2);
      QCOMPARE(w->GifControls().DirectionIndex, 2);
    }
    {
      TWindowUnderTest again;
      QCOMPARE(again->ComboBoxDirection->currentIndex(), 2);
    }
    SetOptionsFileForTesting(QString());
  }

  // The caption rows on the More page: the text shows on the preview as it is typed, where the
  // GIF has it (at the bottom or the top, over the crop's place while a crop is drawn); its
  // place, size and colour are kept for the next start, its text never.
  void captionOnTheMorePageShowsOnThePreview() {
    ct::TempDir dir;
    SetOptionsFileForTesting(QString::fromStdString((dir / "Options.ini").string()));
    {
      TWindowUnderTest w;
      for (QWidget* row :
           std::initializer_list<QWidget*>{w->EditCaption, w->ComboBoxCaptionPosition,
                                           w->SpinEditCaptionSize, w->ComboBoxCaptionColor})
        QVERIFY(w->PanelMore->isAncestorOf(row));
      w.Open(Fixture("h264_gop10.mp4"));
      const QImage plain = w->ImagePlay->Picture().copy();
      // The rectangle of the preview's pixels the caption changed.
      auto drawn = [&] {
        QRect changed;
        const QImage now = w->ImagePlay->Picture();
        for (int y = 0; y < now.height(); ++y)
          for (int x = 0; x < now.width(); ++x)
            if (now.pixel(x, y) != plain.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        return changed;
      };
      const int height = plain.height();
      QTest::mouseClick(w->BtnMore, Qt::LeftButton);
      QTest::keyClicks(w->EditCaption, QStringLiteral("Hello "));
      w->EditCaption->insert(QStringLiteral("字幕"));  // as an input method gives it
      QCOMPARE(w->GifControls().CaptionText, std::string("Hello 字幕"));
      const QRect bottom = drawn();
      QVERIFY2(bottom.top() > height * 3 / 4 && bottom.height() < height / 5,
               qPrintable(QDebug::toString(bottom)));
      TWindowUnderTest::Choose(w->ComboBoxCaptionPosition, kCaptionTop);
      const QRect top = drawn();
      QVERIFY2(top.bottom() < height / 4, qPrintable(QDebug::toString(top)));
      w->SpinEditCaptionSize->setValue(30);
      QVERIFY(drawn().height() > top.height() * 2);
      // A colour by name or as #RRGGBB; one being typed counts once it reads as one.
      const struct {
        const char* typed;
        uint32_t rgb;
      } colours[] = {{"red", 0xFF0000}, {"#00ff00", 0x00FF00}, {"#00ff0", 0xFFFFFF}};
      for (const auto& colour : colours) {
        w->ComboBoxCaptionColor->setCurrentText(QString::fromLatin1(colour.typed));
        QCOMPARE(w->GifControls().CaptionColor, colour.rgb);
      }
      w->ComboBoxCaptionColor->setCurrentText(QStringLiteral("red"));
      // With a crop, over the crop's place.
      for (const auto& [field, value] : {std::pair{2, 80}, {3, 60}, {0, 40}, {1, 30}})
        w->CropFields->Field(field)->setValue(value);
      QCOMPARE(w->State().Crop, (TCropRect{40, 30, 80, 60}));
      const QRect place = w->CropFrame->CropOnScreen().toAlignedRect();
      const QRect onCrop = drawn();
      QVERIFY2(place.adjusted(-1, -1, 1, 1).contains(onCrop) &&
                   onCrop.top() < place.top() + place.height() / 4,
               qPrintable(QDebug::toString(onCrop) + QDebug::toString(place)));
    }
    {
      TWindowUnderTest again;
      QCOMPARE(again->ComboBoxCaptionPosition->currentIndex(), kCaptionTop);
      QCOMPARE(again->SpinEditCaptionSize->value(), 30);
      QCOMPARE(again->ComboBoxCaptionColor->currentText(), QString("red"));
      QVERIFY(again->EditCaption->text().isEmpty());
    }
    SetOptionsFileForTesting(QString());
  }

  // The name's extension, or else the type chosen in the save dialog, makes the file (the MP4
  // read back by ffprobe); the type saved last is offered first, also after a restart
  // (Options.ini); the MP4's quality sits on the More page and is kept too.
  void saveDialogWritesTheThreeFormatsAndRemembersTheLast() {
    ct::TempDir dir;
    SetOptionsFileForTesting(QString::fromStdString((dir / "Options.ini").string()));
    auto probe = [](const std::filesystem::path& file) {
      const std::vector<uint8_t> out = ct::CommandOutput(
          "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
          "-of csv=p=0 '" +
          file.string() + "' 2>/dev/null");
      return QString::fromUtf8(reinterpret_cast<const char*>(out.data()),
                               static_cast<qsizetype>(out.size()))
          .trimmed();
    };
    // The clip from the first picture to the next key frame.
    auto openWithClip = [](TWindowUnderTest& w) {
      w.Open(Fixture("h264_gop10.mp4"));
      w.Key(Qt::Key_Home);
      QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
      w.Key(Qt::Key_Right);
      QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
    };
    {
      TWindowUnderTest w;
      QVERIFY(w->PanelMore->isAncestorOf(w->CheckBoxLossless));
      QVERIFY(w->PanelMore->isAncestorOf(w->SpinEditCrf));
      QCOMPARE(w->SpinEditCrf->value(), 23);

      openWithClip(w);
      TWindowUnderTest::Choose(w->ComboBoxSize, 0);  // the video's own size

      // MP4 chosen in the dialog for a name without an extension.
      w->SpinEditCrf->setValue(30);
      w.Dialogs->SaveFilterAnswers << 3;
      w.Save(dir / "clip");
      QCOMPARE(w.Dialogs->Errors, QStringList());
      QCOMPARE(probe(dir / "clip.mp4"), QString("h264,160,120"));
      QCOMPARE(w->GifControls().FormatIndex, 2);
      QCOMPARE(w->GifControls().Crf, 30);

      // Offered first next time; an extension of ours wins over the type shown.
      w.Save(dir / "clip.webp");
      QCOMPARE(w.Dialogs->SaveStartFilter, 3);
      QVERIFY(w.Dialogs->SaveStartName.endsWith(".mp4"));
      const std::vector<uint8_t> webp = ct::ReadFileBytes(dir / "clip.webp");
      QVERIFY(webp.size() > 12);
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(webp.data()) + 8, 4), QByteArray("WEBP"));
      QCOMPARE(w->GifControls().FormatIndex, 1);
    }
    {
      TWindowUnderTest again;
      QCOMPARE(again->GifControls().FormatIndex, 1);
      QCOMPARE(again->SpinEditCrf->value(), 30);
      openWithClip(again);
      again.Dialogs->SaveAnswers << QString();
      QTest::mouseClick(again->BtnSave, Qt::LeftButton);
      QCOMPARE(again.Dialogs->SaveStartFilter, 2);
      QVERIFY(again.Dialogs->SaveStartName.endsWith(".webp"));
      QCOMPARE(again->BtnSave->Caption(), QString("Save as GIF"));
    }
    SetOptionsFileForTesting(QString());
  }

  // Where the FFmpeg libraries hold no H.264 encoder (CLIPMINT_H264_ENCODERS emptied; the
  // libraries are the real ones), saving an MP4 shows the note in the window's language and
  // writes nothing: an existing file keeps its bytes and a new name stays free.
  void mp4WithoutAnH264EncoderIsRefusedBeforeWriting() {
    ct::TempDir dir;
    SetOptionsFileForTesting(QString::fromStdString((dir / "Options.ini").string()));
    qputenv("CLIPMINT_H264_ENCODERS", QByteArray(""));
    {
      TWindowUnderTest w;
      w->findChild<TMenuItem*>("PM_German")->trigger();
      w.Open(Fixture("h264_gop10.mp4"));
      w.Key(Qt::Key_Home);
      QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
      w.Key(Qt::Key_Right);
      QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
      const std::vector<uint8_t> old = {'o', 'l', 'd'};
      ct::WriteFileBytes(dir / "clip.mp4", old);
      const QString note = QString::fromUtf8(
          "Die FFmpeg-Bibliotheken haben keinen H.264-Encoder, daher kann kein MP4 geschrieben "
          "werden (GIF und WebP schon).");
      w.Save(dir / "clip.mp4");
      QCOMPARE(w.Notice(), note);
      QCOMPARE(ct::ReadFileBytes(dir / "clip.mp4"), old);
      w.Save(dir / "new.mp4");
      QCOMPARE(w.Notice(), note);
      QVERIFY(!std::filesystem::exists(dir / "new.mp4"));
      QCOMPARE(w.Dialogs->Errors, QStringList());
      w->findChild<TMenuItem*>("PM_English")->trigger();
    }
    qunsetenv("CLIPMINT_H264_ENCODERS");
    SetOptionsFileForTesting(QString());
  }

  // Compression and Fit for on the More page: the estimate shows the limit and warns above it,
  // Save as GIF fits the GIF within it and says what it changed, and both are kept for the next
  // start.
  void fitForOnTheMorePage() {
    ct::TempDir dir;
    SetOptionsFileForTesting(QString::fromStdString((dir / "Options.ini").string()));
    {
      TWindowUnderTest w;
      w.Open(Fixture("h264_gop10.mp4"));  // 160 x 120, 2 s
      w.Key(Qt::Key_Home);
      QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
      w.Key(Qt::Key_End);
      QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
      WindowChoose(w, 0, /*speed*/ 5, /*frames*/ 0, /*colours*/ 6, true);
      QTest::mouseClick(w->BtnMore, Qt::LeftButton);
      QVERIFY(w->PanelMore->isAncestorOf(w->ComboBoxFitFor));
      QVERIFY(!w->SpinEditFitSize->isEnabled());
      TWindowUnderTest::Choose(w->ComboBoxCompression, 1);
      QCOMPARE(w->GifControls().Lossy, 30);
      QSignalSpy estimated(w->LabelGifEstimate, &TEstimateLabel::estimated);
      TWindowUnderTest::Choose(w->ComboBoxFitFor, w->ComboBoxFitFor->count() - 1);
      QVERIFY(w->SpinEditFitSize->isEnabled());
      w->SpinEditFitSize->setValue(40);
      while (!w->LabelGifEstimate->Caption().endsWith(QStringLiteral(" of 40 kB")))
        QVERIFY(estimated.wait(60000));
      const QColor normal = w->LabelGifLoop->palette().color(QPalette::WindowText);
      QVERIFY2(w->LabelGifEstimate->OverLimit(), qPrintable(w->LabelGifEstimate->Caption()));
      QVERIFY(w->LabelGifEstimate->palette().color(QPalette::WindowText) != normal);

      w->BtnMoreDone->click();
      w.Save(dir / "fit.gif");
      QCOMPARE(w.Dialogs->Errors, QStringList());
      QVERIFY(std::filesystem::file_size(dir / "fit.gif") <= 40000);
      std::string error;
      const auto gif = ct::ReadGifWithGiflib(dir / "fit.gif", &error);
      QVERIFY2(gif, error.c_str());
      QVERIFY2(w.Notice().contains(QStringLiteral("Fitted to 40 kB: ")), qPrintable(w.Notice()));
      QVERIFY2(w.Notice().contains(
                   QStringLiteral("%1 x %2 pixels").arg(gif->screenWidth).arg(gif->screenHeight)),
               qPrintable(w.Notice()));

      // A limit the smallest choice cannot meet is refused with a notice; nothing is written.
      w.Open(Fixture("hd720.mp4"));
      w.Key(Qt::Key_Home);
      QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
      w.Key(Qt::Key_End);
      QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
      w->SpinEditFitSize->setValue(1);
      w.Save(dir / "tiny.gif");
      QVERIFY2(w.Notice().startsWith(QStringLiteral("Cannot keep the GIF within 1 kB")),
               qPrintable(w.Notice()));
      QVERIFY(!std::filesystem::exists(dir / "tiny.gif"));
      // A service's picture cap holds for the estimate as for the export: 1280 x 720 at 128 px.
      const auto emoji = static_cast<int>(std::size(gif_choice_lists::kFitTargets));
      TWindowUnderTest::Choose(w->ComboBoxFitFor, emoji);
      while (!w->LabelGifEstimate->Estimate() || w->LabelGifEstimate->Estimate()->Width != 128)
        QVERIFY(estimated.wait(60000));
      QCOMPARE(w->LabelGifEstimate->Estimate()->Height, 72);
      TWindowUnderTest::Choose(w->ComboBoxFitFor, 1);  // Discord: within as chosen
      QVERIFY(!w->SpinEditFitSize->isEnabled());
    }
    {
      TWindowUnderTest again;
      QCOMPARE(again->ComboBoxCompression->currentIndex(), 1);
      QCOMPARE(again->ComboBoxFitFor->currentIndex(), 1);
      QCOMPARE(again->SpinEditFitSize->value(), 1);
    }
    SetOptionsFileForTesting(QString());
  }

  void propertiesAreSetByName() {
    TWindowUnderTest w;
    auto set = [&](const char* component, const char* property, const QVariant& value) {
      QObject* target = w->findChild<QObject*>(component);
      QVERIFY2(target, component);
      QVERIFY2(target->setProperty(property, value), property);
    };
    set("BtnOpen", "Caption", QString::fromUtf8("Öffnen"));
    QCOMPARE(w->BtnOpen->text(), QString::fromUtf8("Öffnen"));
    set("BtnPrvKeyFrame", "Hint", QString("Vorheriges Schlüsselbild"));
    QCOMPARE(w->BtnPrvKeyFrame->toolTip(), QString("Vorheriges Schlüsselbild"));
    set("LabelGifLoop", "Caption", QString("Schleife"));
    QCOMPARE(w->LabelGifLoop->text(), QString("Schleife"));
    set("PM_German", "Caption", QString("Deutsch"));
    QCOMPARE(w->findChild<TMenuItem*>("PM_German")->text(), QString("Deutsch"));
    set("OpenDialogVideo", "Filter", QString("Videos|*.mp4|Alle|*.*"));
    QCOMPARE(w->OpenDialogVideo->Filter(), QString("Videos|*.mp4|Alle|*.*"));

    // New item lists keep the chosen position where the new list still has it.
    w->ComboBoxSpeed->setCurrentIndex(7);
    set("ComboBoxSpeed", "Items", QStringList({"a", "b", "c", "d", "e", "f", "g", "h"}));
    QCOMPARE(w->ComboBoxSpeed->currentIndex(), 7);
    set("ComboBoxSpeed", "Items", QStringList({"a", "b"}));
    QCOMPARE(w->ComboBoxSpeed->currentIndex(), -1);
    w->RadioGroupResize->SetItemIndex(2);
    set("RadioGroupResize", "Items", QStringList({"Strecken", "Einpassen", "Beschneiden"}));
    QCOMPARE(w->RadioGroupResize->ItemIndex(), 2);
    QCOMPARE(w->RadioGroupResize->Button(1)->text(), QString("Einpassen"));
    set("RadioGroupResize", "Items", QStringList({"Strecken", "Einpassen"}));
    QCOMPARE(w->RadioGroupResize->ItemIndex(), 1);

    // A right-aligned caption keeps its right edge when its text grows, until it is moved.
    const int right = w->LabelGifSize->x() + w->LabelGifSize->width();
    set("LabelGifSize", "Caption", QString("Size of the picture"));
    QCOMPARE(w->LabelGifSize->x() + w->LabelGifSize->width(), right);
    set("LabelGifSize", "Left", 40);
    QCOMPARE(w->LabelGifSize->x(), 40);
    const int movedRight = 40 + w->LabelGifSize->width();
    set("LabelGifSize", "Caption", QString("Size"));
    QCOMPARE(w->LabelGifSize->x() + w->LabelGifSize->width(), movedRight);
  }

  void openFilterOffersNamesWhateverTheirCase() {
    TWindowUnderTest w;
    const QStringList filters = w->OpenDialogVideo->QtFilters();
    QCOMPARE(filters.size(), 2);
    const QStringList video = TFileDialogProxy::PatternsOf(filters[0]);
    const QStringList all = TFileDialogProxy::PatternsOf(filters[1]);
    QCOMPARE(video.size(), 34);
    for (const char* name :
         {"clip.mp4", "CLIP.MP4",  "holiday.Mkv", "a.rmvb",   "b.3gp",  "c.ts",  "phone.webm",
          "cam.MTS",  "disc.m2ts", "raw.h264",    "raw.H265", "x.hevc", "y.264", "z.m2v",
          "a.y4m",    "b.ogv",     "c.mxf",       "d.divx",   "e.f4v",  "f.m4v"})
      QVERIFY2(QDir::match(video, name), name);
    for (const char* name : {"notes.txt", "clip.mp4.part", "mp4"})
      QVERIFY2(!QDir::match(video, name), name);
    QVERIFY(QDir::match(all, "README"));
    QVERIFY(QDir::match(all, "clip.mp4"));

    const QStringList saved = w->SaveDialog1->QtFilters();
    QCOMPARE(saved.size(), 3);
    for (int i = 0; i < 3; ++i)
      QVERIFY(QDir::match(TFileDialogProxy::PatternsOf(saved[i]),
                          QStringList{"out.GIF", "out.webp", "out.Mp4"}[i]));
    QCOMPARE(w->SaveDialog1->DefaultExt(), QString("gif"));
  }

  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Unable to write to /x/out.gif"
                           << "Unable to write to /x/out.gif.";
    QTest::newRow("full stop") << "Disk full."
                               << "Disk full.";
    QTest::newRow("exclamation") << "Out of memory!"
                                 << "Out of memory!";
    QTest::newRow("question") << "Really?"
                              << "Really?";
    QTest::newRow("ideographic") << QString::fromUtf8("写入失败。")
                                 << QString::fromUtf8("写入失败。");
    QTest::newRow("empty") << ""
                           << "";
  }

  void errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
  }

  void missingLibrariesShowTheErrorBoxAndNoDialog() {
    TWindowUnderTest w([] { return std::make_unique<TNoLibraryDecoder>(); });
    for (int click = 1; click <= 2; ++click) {
      w.Open(Fixture("h264_gop10.mp4"));
      QCOMPARE(w.Dialogs->Errors.size(), click);
    }
    QCOMPARE(w.Dialogs->Errors.first(), QString("Error|Can not load library!"));
    QCOMPARE(w.Dialogs->OpenAsked, 0);
    QVERIFY(!w->TrackBarPlay->isEnabled());
  }

  void openStepDragMarkAndExport() {
    TWindowUnderTest w;
    ct::TempDir temp;
    w.Open(Fixture("h264_gop10.mp4"));  // 160 x 120, 25 fps, 50 pictures, key frame every 10

    QCOMPARE(w->LabelVideoSize->Caption(), VideoSizeText(MessageTexts, 160, 120));
    QCOMPARE(w->State().FrameDelay, 4);
    QCOMPARE(w->SpinEditWidth->maximum(), 160);
    QCOMPARE(w->TrackBarPlay->Max(), 50);
    QCOMPARE(w->TrackBarPlay->PageSize(), 5);
    QVERIFY(w->PanelViewBk->isVisible());
    for (QWidget* c :
         std::initializer_list<QWidget*>{w->TrackBarPlay, w->BtnPrvKeyFrame, w->BtnNextFrame,
                                         w->BtnNextKeyFrame, w->BtnSetStart, w->ComboBoxColor})
      QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!w->SpinEditWidth->isEnabled());  // "20%" is no custom size
    QCOMPARE(w.Time(), QString("00:00:00.000"));
    QVERIFY(w->TrackBarPlay->hasFocus());
    // The preview is the frame fitted into 367 x 180: 240 x 180 for 4:3.
    QCOMPARE(w->PanelPlayBk->geometry(), QRect(64, 0, 239, 180));
    QCOMPARE(w->ImagePlay->Picture().size(), QSize(239, 180));

    // Buttons and keys.
    QTest::mouseClick(w->BtnNextFrame, Qt::LeftButton);
    QCOMPARE(w.Time(), QString("00:00:00.040"));
    QVERIFY(w->TrackBarPlay->hasFocus());
    w.Key(Qt::Key_Right);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    QCOMPARE(w->TrackBarPlay->Position(), 10);  // the thumb follows: 50 × 0.4 s ÷ 2 s
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    w.Key(Qt::Key_Left);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    w.Key(Qt::Key_Left, Qt::ShiftModifier);  // one frame back, the thumb with it
    QCOMPARE(w.Time(), QString("00:00:00.360"));
    QCOMPARE(w->TrackBarPlay->Position(), 9);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    w.Key(Qt::Key_Up);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    w.Key(Qt::Key_Up);
    QCOMPARE(w.Time(), QString("00:00:00.480"));
    w.Key(Qt::Key_Down);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    // The wheel steps like Up and Down, one notch a frame.
    auto wheel = [&](int delta) {
      const QPointF at(w->TrackBarPlay->width() / 2.0, w->TrackBarPlay->height() / 2.0);
      QWheelEvent event(at, w->TrackBarPlay->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w->TrackBarPlay, &event);
    };
    wheel(120);
    QCOMPARE(w.Time(), QString("00:00:00.480"));
    wheel(-60);
    wheel(-60);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    // A longer move shows the exact picture under the thumb: the first at or after its time
    // (0.64 s lies between the key frames at 0.4 and 0.8 s); End shows the last picture.
    w.Key(Qt::Key_PageUp);
    QCOMPARE(w->TrackBarPlay->Position(), 16);
    QTRY_COMPARE(w.Time(), QString("00:00:00.640"));
    w.Key(Qt::Key_End);
    QCOMPARE(w->TrackBarPlay->Position(), 50);
    QTRY_COMPARE(w.Time(), QString("00:00:01.960"));
    w.Key(Qt::Key_PageDown);
    QTRY_COMPARE(w.Time(), QString("00:00:01.800"));
    w.Key(Qt::Key_Home);
    QCOMPARE(w->TrackBarPlay->Position(), 0);
    QTRY_COMPARE(w.Time(), QString("00:00:00.000"));

    // Dragging the thumb: the preview shows the key frame at or before it while it moves and
    // the exact picture once it is let go; the thumb stays under the pointer.
    TTrackBar* bar = w->TrackBarPlay;
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(0), y));
    QTest::mouseMove(bar, QPoint(bar->PositionToX(20), y));
    QCOMPARE(bar->Position(), 20);
    QCOMPARE(w.Time(), QString("00:00:00.800"));
    QTest::mouseMove(bar, QPoint(bar->PositionToX(27), y));
    QCOMPARE(w.Time(), QString("00:00:00.800"));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(27), y));
    QCOMPARE(bar->Position(), 27);
    QTRY_COMPARE(w.Time(), QString("00:00:01.080"));

    // Pressing beside the thumb pages toward the pointer, then repeats while held.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(45), y));
    QCOMPARE(bar->Position(), 32);
    QTRY_VERIFY_WITH_TIMEOUT(bar->Position() >= 37, 2000);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(45), y));
    const int released = bar->Position();
    QTest::qWait(250);
    QCOMPARE(bar->Position(), released);
    QVERIFY(released <= 45);

    // A click on the preview gives the keys back to the track bar.
    w->ComboBoxColor->setFocus();
    QVERIFY(!bar->hasFocus());
    QTest::mouseClick(w->ImagePlay, Qt::LeftButton);
    QVERIFY(bar->hasFocus());

    // Marks: the first Set Start also sets the end; the start never passes the end.
    w.Key(Qt::Key_Home);
    w.Key(Qt::Key_Right);  // 0.4 s
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
    QCOMPARE(w->LabelStart->Caption(), QString("00:00:00.400"));
    QCOMPARE(w->LabelEnd->Caption(), QString("00:00:00.400"));
    QCOMPARE(bar->SelStart(), bar->SelEnd());
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Right);  // 1.2 s
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
    QCOMPARE(w->State().ClipStart, int64_t{400000});
    QCOMPARE(w->State().ClipEnd, int64_t{1200000});
    QCOMPARE(w->LabelEnd->Caption(), QString("00:00:01.200"));
    QCOMPARE(bar->SelStart(), 10);
    QCOMPARE(bar->SelEnd(), 30);
    QVERIFY(bar->hasFocus());

    // Save: every picture from 0.4 s to 1.2 s, at its own size, looping.
    WindowChoose(w, 0, /*speed*/ 5, /*frames*/ 0, /*colours*/ 6, true);
    const QString target = QString::fromStdString((temp / "clip").string());
    w.Dialogs->SaveAnswers << target;
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->Errors, QStringList());
    std::string error;
    const auto gif = ct::ReadGifWithGiflib(temp / "clip.gif", &error);
    QVERIFY2(gif, error.c_str());
    QCOMPARE(gif->screenWidth, 160);
    QCOMPARE(gif->screenHeight, 120);
    QCOMPARE(int(gif->frames.size()), 21);
    QCOMPARE(gif->frames[0].delay, 4);
    QVERIFY(gif->loopExtensions >= 1);
    // Afterwards the preview shows where the decoder stands: the first picture after the clip.
    QCOMPARE(w.Time(), QString("00:00:01.240"));
    QVERIFY(!w->State().Busy);
    QVERIFY(w->PanelGif->isEnabled());
    QVERIFY(w->LabelNotice->isVisible());  // the outcome
    QVERIFY(!w->BtnCancel->isVisible());
    QCOMPARE(w->State().ClipStart, int64_t{400000});

    // The save dialog offers the video's name in the folder saved to last.
    w.Dialogs->SaveAnswers << QString();
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->SaveStartName, QString::fromStdString((temp / "h264_gop10.gif").string()));

    // A refused file: a notice, no error box, and the video stays (refusedFileKeepsTheOpenVideo).
    w.Open(Fixture("still.png"));
    QCOMPARE(w.Dialogs->Errors, QStringList());
    QCOMPARE(w->LabelNotice->Caption(), QString("Not a video: still.png\nIt is a still picture."));
    QCOMPARE(w->State().VideoWidth, 160);
    QVERIFY(bar->isEnabled());
  }

  void clipMarksKeepTheStartBeforeTheEnd() {
    TWindowUnderTest w;
    w.Open(Fixture("h264_gop10.mp4"));
    auto at = [&](int keyFrames) {
      w.Key(Qt::Key_Home);
      for (int i = 0; i < keyFrames; ++i) w.Key(Qt::Key_Right);
    };
    at(2);
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);  // 0.8 s
    at(3);
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);  // 1.2 s pulls the end along
    QCOMPARE(w->LabelStart->Caption(), QString("00:00:01.200"));
    QCOMPARE(w->LabelEnd->Caption(), QString("00:00:01.200"));
    at(1);
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);  // 0.4 s pulls the start along
    QCOMPARE(w->State().ClipStart, int64_t{400000});
    QCOMPARE(w->State().ClipEnd, int64_t{400000});
    QCOMPARE(w->TrackBarPlay->SelStart(), w->TrackBarPlay->SelEnd());
    at(4);
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
    at(2);
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);  // inside the clip: only the start moves
    QCOMPARE(w->State().ClipStart, int64_t{800000});
    QCOMPARE(w->State().ClipEnd, int64_t{1600000});

    // A refused file keeps both marks; another video clears them.
    w.Open(Fixture("tone.wav"));
    QCOMPARE(w->State().ClipStart, int64_t{800000});
    w.Open(Fixture("hd720.mp4"));
    QCOMPARE(w->State().ClipStart, kClipStartUnset);
    QCOMPARE(w->LabelEnd->Caption(), MessageTexts.MS_NAStr);
  }

  void duringAnExportOnlyCancelActs() {
    TWindowUnderTest w;
    ct::TempDir temp;
    w.Open(Fixture("h264_gop10.mp4"));
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);  // 0 s
    for (int i = 0; i < 4; ++i) w.Key(Qt::Key_Right);   // 1.6 s
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
    WindowChoose(w, 1, 5, 0, 4, true);  // 41 pictures, all kept

    int ticks = 0;
    QStringList refused;
    QString timeBefore, startBefore;
    QTimer pump;
    pump.setInterval(0);
    QObject::connect(&pump, &QTimer::timeout, [&] {
      ++ticks;
      if (ticks == 3) {
        // Every command but Cancel stands still while the export runs.
        QVERIFY(w->State().Busy);
        QVERIFY(!w->PanelGif->isEnabled());
        QVERIFY(w->PanelState->isVisible());
        timeBefore = w.Time();
        startBefore = w->LabelStart->Caption();
        const int lastTrack = w->State().LastTrackPosition;
        const int64_t pts = w->State().CurrentPTS;
        w.Dialogs->OpenAnswers << Fixture("mpeg4.avi");
        QTest::mouseClick(w->BtnOpen, Qt::LeftButton);
        QTest::mouseClick(w->ImageViewBk, Qt::LeftButton);
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        for (TBitmapButton* b : {w->BtnPrvKeyFrame, w->BtnNextFrame, w->BtnNextKeyFrame,
                                 w->BtnSetStart, w->BtnSetEnd, w->BtnSysClose})
          QTest::mouseClick(b, Qt::LeftButton);
        w.Key(Qt::Key_Right);
        w.Key(Qt::Key_End);
        QVERIFY(!w->close());
        if (w.Dialogs->OpenAsked != 1) refused << "open";
        if (w.Dialogs->SaveAsked != 1) refused << "save";
        if (w.Time() != timeBefore || w->State().CurrentPTS != pts) refused << "step";
        if (w->State().LastTrackPosition != lastTrack) refused << "track";
        if (w->LabelStart->Caption() != startBefore || w->State().ClipStart != 0)
          refused << "marks";
        if (!w->isVisible()) refused << "close";
      } else if (ticks == 6) {
        w.Dialogs->YesNoAnswers << false;
        QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
      } else if (ticks == 12) {
        w.Dialogs->YesNoAnswers << true;
        QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
      }
    });
    // An existing GIF of that name gives way to the GIF of the frames written so far.
    ct::WriteFileBytes(temp / "cancelled.gif", {'o', 'l', 'd'});
    w.Dialogs->SaveAnswers << QString::fromStdString((temp / "cancelled.gif").string());
    pump.start();
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    pump.stop();

    QCOMPARE(refused, QStringList());
    QCOMPARE(w.Dialogs->Questions, QStringList({"Information|Really want to cancel?",
                                                "Information|Really want to cancel?"}));
    std::string error;
    const auto gif = ct::ReadGifWithGiflib(temp / "cancelled.gif", &error);
    QVERIFY2(gif, error.c_str());
    // The first tick comes before the first picture; Yes on tick 12 lets that pass finish.
    QCOMPARE(int(gif->frames.size()), 11);
    QCOMPARE(gif->screenWidth, 80);
    QVERIFY(!w->State().Busy);
    QVERIFY(w->PanelGif->isEnabled());
    QCOMPARE(w->State().CurrentPTS, int64_t{440000});  // the picture read last
    QCOMPARE(w->State().ClipEnd, int64_t{1600000});
    QCOMPARE(w->LabelNotice->Caption().section('\n', 0, 0),
             QString("Cancelled: cancelled.gif holds the frames written so far"));
    QVERIFY(w->LabelNotice->Caption().startsWith(
        QString("Cancelled: cancelled.gif holds the frames written so far\n11 frames, ")));
    // With the export over, the same close request is taken.
    QVERIFY(w->close());
  }

  void exportErrorShowsTheErrorBoxAndTheWindowGoesOn() {
    TWindowUnderTest w;
    w.Open(Fixture("h264_gop10.mp4"));
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
    w.Dialogs->SaveAnswers << QString::fromStdString(
        (ct::BinDir() / "no-such-folder" / "x.gif").string());
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->Errors.size(), 1);
    QVERIFY2(w.Dialogs->Errors[0].startsWith("Clipmint 1.3.0.0|"),
             qPrintable(w.Dialogs->Errors[0]));
    QVERIFY(w.Dialogs->Errors[0].endsWith('.'));
    QVERIFY(!w->State().Busy);
    QVERIFY(w->PanelGif->isEnabled());
    // The folder refused the file, so the message names the folder.
    QVERIFY2(w.Dialogs->Errors[0].contains((ct::BinDir() / "no-such-folder").c_str()),
             qPrintable(w.Dialogs->Errors[0]));
    QVERIFY(!w->PanelState->isVisible());
    // The file could not be made, so no picture was read: stepping goes on from the one shown.
    QCOMPARE(w.Time(), QString("00:00:00.000"));
    QTest::mouseClick(w->BtnNextFrame, Qt::LeftButton);
    QCOMPARE(w.Time(), QString("00:00:00.040"));
  }

  // An existing GIF chosen in the save dialog is replaced only by a complete GIF: a failure
  // halfway and a refused target leave everything as it was, a finished export replaces it with
  // its permissions. (Cancel's case: duringAnExportOnlyCancelActs.)
  void existingGifIsReplacedOnlyByACompleteOne() {
    namespace fs = std::filesystem;
    TFailingDecoder* decoder = nullptr;
    TWindowUnderTest w([&decoder]() -> std::unique_ptr<TVideoDecoder> {
      auto made = std::make_unique<TFailingDecoder>();
      if (!decoder) decoder = made.get();  // the window's; the estimate makes its own later
      return made;
    });
    ct::TempDir temp;
    const fs::path old = temp / "old.gif";
    const std::vector<uint8_t> oldBytes = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    ct::WriteFileBytes(old, oldBytes);
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    QVERIFY(::mkfifo((temp / "fifo.gif").c_str(), 0644) == 0);
    fs::create_directory(temp / "folder.gif");
    auto names = [&] {
      QStringList list;
      for (const auto& entry : fs::directory_iterator(temp.Path()))
        list << QString::fromStdString(entry.path().filename().string());
      list.sort();
      return list;
    };
    const QStringList before = names();
    w.Open(Fixture("h264_gop10.mp4"));
    w.Key(Qt::Key_I);
    w.Key(Qt::Key_Right);  // 0.4 s: 11 pictures
    w.Key(Qt::Key_O);
    WindowChoose(w, 4, 5, 0, 4, true);

    // Halfway failures, into the existing file and into a new name: the error box, and neither
    // a changed file nor a temporary one left behind.
    for (const char* name : {"old.gif", "new.gif"}) {
      decoder->FailAt = 4;
      w.Save(temp / name);
      QCOMPARE(w.Dialogs->Errors.size(), 1);
      QVERIFY2(w.Dialogs->Errors.takeFirst().contains("injected failure"), name);
      QVERIFY(!w->State().Busy);
      QCOMPARE(ct::ReadFileBytes(old), oldBytes);
      QCOMPARE(names(), before);
    }
    decoder->FailAt = -1;

    // A folder and a FIFO are refused with a notice, before anything is opened.
    for (const char* name : {"fifo.gif", "folder.gif"}) {
      w.Save(temp / name);
      QCOMPARE(w.Notice(), QString("Cannot save to %1: a folder, a device or a FIFO is not a "
                                   "file.")
                               .arg(name));
      QCOMPARE(w.Dialogs->Errors, QStringList());
    }
    QVERIFY(fs::is_fifo(temp / "fifo.gif"));
    QVERIFY(fs::is_empty(temp / "folder.gif"));

    w.Save(old);
    QCOMPARE(w.Dialogs->Errors, QStringList());
    std::string error;
    const auto gif = ct::ReadGifWithGiflib(old, &error);
    QVERIFY2(gif, error.c_str());
    QCOMPARE(int(gif->frames.size()), 11);
    QCOMPARE(fs::status(old).permissions() & fs::perms::all,
             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    QCOMPARE(names(), before);
  }

  // An 8000 x 8000 video with Best quality at 100 %: the GIF would need more working memory than
  // any machine gives an export here. Save refuses it with clipmint-cli's message, in the
  // interface language, before the dialog; the estimate and Play show the refusal instead of
  // allocating.
  void tooLargeGifIsRefusedBeforeAnythingIsAllocated() {
    ct::TempDir temp;
    const std::filesystem::path video = temp / "8000.mkv";
    (void)ct::CommandOutput(
        "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=8000x8000:rate=1 "
        "-frames:v 2 -c:v mjpeg -q:v 31 '" +
        video.string() + "'");
    QVERIFY(std::filesystem::exists(video));
    TWindowUnderTest w;
    w.Open(QString::fromStdString(video.string()));
    QCOMPARE(w->State().VideoWidth, 8000);
    w.Key(Qt::Key_I);
    w.Key(Qt::Key_O);
    w->CheckBoxBestQuality->setChecked(true);
    WindowChoose(w, 0, 5, 0, 6, true);

    const TExportPreparation prepared = PrepareExport(w->GifControls(), 8000, 8000, 1);
    QCOMPARE(prepared.Refusal, TSizeRefusal::Memory);
    const QString refusal = QString(
                                "A GIF of 8000 x 8000 pixels needs about %1 MiB of working "
                                "memory, more than the %2 MiB allowed here (half the memory, at "
                                "most 4 GiB); choose a smaller size.")
                                .arg(prepared.NeedMiB)
                                .arg(prepared.LimitMiB);
    QCOMPARE(w->LabelGifEstimate->Refusal(), refusal);
    QCOMPARE(w->LabelGifEstimate->Caption(), QString("Cannot be made"));
    QCOMPARE(w->LabelGifEstimate->Hint(), refusal);

    w.Save(temp / "big.gif");
    QCOMPARE(w.Dialogs->SaveAsked, 0);
    QCOMPARE(w.Notice(), refusal);
    QVERIFY(!std::filesystem::exists(temp / "big.gif"));
    QTest::mouseClick(w->BtnHelp, Qt::RightButton);  // the notice makes way
    w.Key(Qt::Key_Space);
    QVERIFY(!w->PlayControl->Playing());
    QCOMPARE(w.Notice(), refusal);

    // A size that fits takes the refusal away.
    TWindowUnderTest::Choose(w->ComboBoxSize, 4);
    QCOMPARE(w->LabelGifEstimate->Refusal(), QString());
  }

  void enablingWithoutSteps() {
    TWindowUnderTest w;
    w->SetControlsEnabled(true, false);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->TrackBarPlay, w->LabelPTS, w->BtnSetStart, w->BtnSetEnd, w->LabelStart, w->LabelEnd,
             w->ComboBoxSize, w->ComboBoxSpeed, w->LabelGifLoop, w->CheckBoxBestQuality,
             w->ComboBoxFrameCount, w->ComboBoxColor})
      QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    for (QWidget* c :
         std::initializer_list<QWidget*>{w->BtnPrvKeyFrame, w->BtnNextFrame, w->BtnNextKeyFrame,
                                         w->SpinEditWidth, w->SpinEditHeight, w->RadioGroupResize})
      QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!w->State().Applying);
  }

  void sizeListOnAnHdVideo() {
    TWindowUnderTest w;
    w.Open(Fixture("hd720.mp4"));
    QCOMPARE(w->State().VideoWidth, 1280);
    w->RadioGroupResize->SetItemIndex(2);
    TWindowUnderTest::Choose(w->ComboBoxSize, 3);  // 25%
    QVERIFY(!w->SpinEditWidth->isEnabled());
    QCOMPARE(w->SpinEditWidth->value(), 320);
    QCOMPARE(w->SpinEditHeight->value(), 180);
    TWindowUnderTest::Choose(w->ComboBoxSize, 5);  // Custom starts from the video's own size
    QVERIFY(w->SpinEditWidth->isEnabled());
    QVERIFY(w->SpinEditHeight->isEnabled());
    QVERIFY(w->RadioGroupResize->isEnabled());
    QCOMPARE(w->SpinEditWidth->value(), 1280);
    QCOMPARE(w->SpinEditHeight->value(), 720);
    QCOMPARE(w->RadioGroupResize->ItemIndex(), 0);
    w->SpinEditWidth->setValue(320);
    QCOMPARE(w->SpinEditWidth->maximum(), 1280);
    QCOMPARE(w->SpinEditHeight->maximum(), 720);
    // The preview keeps the picture's proportions: 1280 x 720 fits as 319 x 180 at 24.
    QCOMPARE(w->PanelPlayBk->geometry(), QRect(24, 0, 319, 180));

    // Disabling keeps the custom values; the custom controls follow the list.
    w->SetControlsEnabled(false, false);
    QVERIFY(!w->SpinEditWidth->isEnabled());
    QVERIFY(!w->RadioGroupResize->isEnabled());
    QCOMPARE(w->SpinEditWidth->value(), 320);
    w->SetControlsEnabled(true, true);
    QVERIFY(w->SpinEditWidth->isEnabled());
  }

  // The greyed sides read what the size choice makes of this video, from its first open on:
  // portrait, after another video, and when only the list changes.
  void greyedSidesShowTheGifSizeOfEveryVideo() {
    TWindowUnderTest w;
    TWindowUnderTest::Choose(w->ComboBoxSize, 1);  // 50 %, chosen before any video
    const struct {
      const char* file;
      int size;  // list position chosen after the open; -1: none
      int width, height;
    } steps[] = {
        {"hd720.mp4", -1, 640, 360}, {"rot90.mp4", -1, 18, 32},  // shown as 36 x 64
        {"rot90.mp4", 3, 9, 16},     {"hd720.mp4", -1, 320, 180}, {"hd720.mp4", 2, 427, 240},
    };
    for (const auto& s : steps) {
      if (w->State().VideoFileName != Fixture(s.file)) w.Open(Fixture(s.file));
      if (s.size >= 0) TWindowUnderTest::Choose(w->ComboBoxSize, s.size);
      QVERIFY(!w->SpinEditWidth->isEnabled());
      QCOMPARE(QSize(w->SpinEditWidth->value(), w->SpinEditHeight->value()),
               QSize(s.width, s.height));
    }
  }

  // A raw stream has no time stamps and states no duration: it steps, jumps, marks and saves
  // like any video, also after a jump.
  void rawStreamStepsJumpsMarksAndSaves() {
    TWindowUnderTest w;
    ct::TempDir temp;
    w.Open(Fixture("raw.h264"));  // 160 x 120, 25 fps, 50 pictures, key frame every 10
    QCOMPARE(w->TrackBarPlay->Max(), 50);
    QCOMPARE(w.Time(), QString("00:00:00.000"));
    w.Key(Qt::Key_Right);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    w.Key(Qt::Key_Left);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    // A jump decodes in slices between turns of the event loop: the picture arrives when it does.
    w.Key(Qt::Key_PageUp);
    QTRY_VERIFY_WITH_TIMEOUT(w.Time() != QString("00:00:00.400"), kSeekWaitMs);
    const int64_t paged = w->State().CurrentPTS;
    QVERIFY(paged >= 600000 && paged <= 800000);
    w.Key(Qt::Key_Up);
    QCOMPARE(w->State().CurrentPTS, paged + 40000);
    w.Key(Qt::Key_Down);
    QCOMPARE(w->State().CurrentPTS, paged);
    w.Key(Qt::Key_Home);
    QTRY_COMPARE_WITH_TIMEOUT(w.Time(), QString("00:00:00.000"), kSeekWaitMs);
    TTrackBar* bar = w->TrackBarPlay;
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(0), y));
    QTest::mouseMove(bar, QPoint(bar->PositionToX(30), y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(30), y));
    QTRY_COMPARE_WITH_TIMEOUT(w.Time(), QString("00:00:01.200"), kSeekWaitMs);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:01.240"));

    w.Key(Qt::Key_Home);
    w.Key(Qt::Key_Right);
    QTest::mouseClick(w->BtnSetStart, Qt::LeftButton);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Right);
    QTest::mouseClick(w->BtnSetEnd, Qt::LeftButton);
    QCOMPARE(w->State().ClipStart, int64_t{400000});
    QCOMPARE(w->State().ClipEnd, int64_t{1200000});
    WindowChoose(w, 0, /*speed*/ 5, /*frames*/ 0, /*colours*/ 6, true);
    w.Dialogs->SaveAnswers << QString::fromStdString((temp / "raw.gif").string());
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->Errors, QStringList());
    std::string error;
    const auto gif = ct::ReadGifWithGiflib(temp / "raw.gif", &error);
    QVERIFY2(gif, error.c_str());
    QCOMPARE(gif->screenWidth, 160);
    QCOMPARE(int(gif->frames.size()), 21);
  }

  // Turned and non-square videos are sized and previewed as players show them.
  void displayedSizeDrivesSizesAndPreview() {
    struct Case {
      const char* file;
      int width, height;
      QRect preview;  // the displayed aspect fitted into 367 x 180
    } cases[] = {
        {"rot90.mp4", 36, 64, QRect(133, 0, 101, 180)},
        {"anamorphic.m2v", 256, 144, QRect(24, 0, 319, 180)},
    };
    TWindowUnderTest w;
    for (const Case& c : cases) {
      w.Open(Fixture(c.file));
      QCOMPARE(w->LabelVideoSize->Caption(), VideoSizeText(MessageTexts, c.width, c.height));
      QCOMPARE(w->SpinEditWidth->maximum(), c.width);
      QCOMPARE(w->SpinEditHeight->maximum(), c.height);
      QCOMPARE(w->PanelPlayBk->geometry(), c.preview);
    }
  }

  void customFieldsStartFromTheVideoAndClampTypedValues() {
    TWindowUnderTest w;
    w->SpinEditWidth->setValue(0);
    w->SpinEditHeight->setValue(0);
    w->ComboBoxSize->setCurrentIndex(5);  // Custom and 0 x 0, as a first start may leave them
    w.Open(Fixture("h264_gop10.mp4"));
    QCOMPARE(w->SpinEditWidth->value(), 160);
    QCOMPARE(w->SpinEditHeight->value(), 120);

    // Typing past the limit gives the limit; a value in range is kept as typed.
    const struct {
      const char* typed;
      int value;
    } cases[] = {{"5000", 160}, {"99999999999999999999", 160}, {"90", 90}, {"0160", 160}};
    for (const auto& c : cases) {
      w->SpinEditWidth->setFocus();
      w->SpinEditWidth->selectAll();
      QTest::keyClicks(w->SpinEditWidth, c.typed);
      QTest::keyClick(w->SpinEditWidth, Qt::Key_Return);
      QVERIFY2(w->SpinEditWidth->value() == c.value, c.typed);
    }
    // Typed values stay when another video opens with Custom chosen (within its size).
    w->SpinEditWidth->setValue(100);
    w->SpinEditHeight->setValue(50);
    w.Open(Fixture("hd720.mp4"));
    QCOMPARE(w->SpinEditWidth->value(), 100);
    QCOMPARE(w->SpinEditHeight->value(), 50);
  }

  // The video's keys work wherever the focus is, but where the focused control uses them: after
  // a click on a button or a box they step, jump and mark; a list and a field keep theirs.
  void videoKeysWorkWhereverTheFocusIs() {
    TWindowUnderTest w;
    w.Open(Fixture("h264_gop10.mp4"));
    auto press = [&](QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      focus->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(focus, Qt::Key(key), modifiers);
    };
    const bool best = w->CheckBoxBestQuality->isChecked();
    press(w->BtnSave, Qt::Key_Right);
    QCOMPARE(w.Time(), QString("00:00:00.400"));
    QVERIFY(w->TrackBarPlay->hasFocus());
    press(w->CheckBoxBestQuality, Qt::Key_I);
    QCOMPARE(w->State().ClipStart, int64_t{400000});
    press(w->BtnOpen, Qt::Key_Right, Qt::ShiftModifier);
    press(w->LabelGifLoop, Qt::Key_BracketRight);
    QCOMPARE(w->State().ClipEnd, int64_t{440000});
    press(w->BtnHelp, Qt::Key_Up);
    QCOMPARE(w.Time(), QString("00:00:00.480"));
    press(w->BtnSetEnd, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.440"));
    press(w->BtnNextKeyFrame, Qt::Key_Home);
    QTRY_COMPARE(w.Time(), QString("00:00:00.000"));
    QCOMPARE(w->CheckBoxBestQuality->isChecked(), best);
    QCOMPARE(w.Dialogs->SaveAsked + w.Dialogs->OpenAsked, 1);  // the Open above

    // A list steps through its items, a field moves its cursor: the video stays.
    const int speed = w->ComboBoxSpeed->currentIndex();
    press(w->ComboBoxSpeed, Qt::Key_Down);
    QCOMPARE(w->ComboBoxSpeed->currentIndex(), speed + 1);
    QTest::mouseClick(w->BtnMore, Qt::LeftButton);
    press(w->CropFields->Field(0), Qt::Key_Right);
    press(w->CropFields->Field(0), Qt::Key_O);
    QCOMPARE(w.Time(), QString("00:00:00.000"));
    QCOMPARE(w->State().ClipEnd, int64_t{440000});
    QVERIFY(w->CropFields->Field(0)->hasFocus());
  }

  void keysMarkTheClipAndStepBack() {
    TWindowUnderTest w;
    w.Open(Fixture("h264_gop10.mp4"));
    w.Key(Qt::Key_Right);  // 0.4 s
    w.Key(Qt::Key_I);
    QCOMPARE(w->LabelStart->Caption(), QString("00:00:00.400"));
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_O);
    QCOMPARE(w->LabelEnd->Caption(), QString("00:00:00.800"));
    w.Key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.760"));
    QCOMPARE(w->TrackBarPlay->Position(), 19);
    w.Key(Qt::Key_BracketLeft);
    QCOMPARE(w->State().ClipStart, int64_t{760000});
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    w.Key(Qt::Key_BracketRight);
    QCOMPARE(w->State().ClipEnd, int64_t{840000});
    QCOMPARE(w->TrackBarPlay->SelStart(), 19);
    QCOMPARE(w->TrackBarPlay->SelEnd(), 21);

    // Let go between key frames and marked at once: the mark is the picture under the thumb,
    // even before the exact picture has been shown.
    TTrackBar* bar = w->TrackBarPlay;
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(bar->Position()), y));
    QTest::mouseMove(bar, QPoint(bar->PositionToX(33), y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(33), y));
    w.Key(Qt::Key_O);
    QCOMPARE(w->State().ClipEnd, int64_t{1320000});
    QCOMPARE(w->LabelEnd->Caption(), QString("00:00:01.320"));
    QCOMPARE(w.Time(), QString("00:00:01.320"));
    QCOMPARE(bar->SelEnd(), 33);
  }

  // A file that is refused says why and leaves the open video, its picture and marks alone.
  void refusedFileKeepsTheOpenVideo() {
    TWindowUnderTest w;
    ct::TempDir temp;
    const QString missing = QString::fromStdString((temp / "gone.mp4").string());
    w.Open(Fixture("h264_gop10.mp4"));
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_I);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_O);
    const TWindowState before = w->State();
    const QImage picture = w->ImagePlay->Picture();
    const struct {
      QString file;
      const char* why;
    } cases[] = {{Fixture("still.png"), "It is a still picture."},
                 {Fixture("cover.mp3"), "It holds sound only."},
                 {missing, "No video can be read from it."}};
    for (const auto& c : cases) {
      w.Open(c.file);
      QCOMPARE(w.Notice(), "Not a video: " + QFileInfo(c.file).fileName() + "\n" + c.why);
      QCOMPARE(w->State().VideoFileName, before.VideoFileName);
      QCOMPARE(w->State().ClipStart, before.ClipStart);
      QCOMPARE(w->State().ClipEnd, before.ClipEnd);
      QCOMPARE(w.Time(), QString("00:00:00.800"));
      QCOMPARE(w->ImagePlay->Picture(), picture);
      QVERIFY(w->TrackBarPlay->isEnabled());
    }
    // The video still steps, from where it stood.
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Time(), QString("00:00:00.840"));
  }

  void outcomesShowInTheProgressBox() {
    TWindowUnderTest w;
    ct::TempDir temp;
    auto notice = [&] {
      return w->PanelState->isVisible() ? w->LabelNotice->Caption() : QString();
    };
    // Every text of the box reads well on its sky blue.
    for (TLabelEx* label : {w->LabelWait, w->LabelProgress, w->LabelNotice})
      QVERIFY2(ContrastRatio(label->palette().color(QPalette::WindowText),
                             ColorFromValue(TFrmVideoToGif::kSkyBlue)) >= 4.5,
               qPrintable(label->objectName()));

    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(notice(), QString("Set a start and an end first."));
    QCOMPARE(w.Dialogs->SaveAsked, 0);
    QTest::mouseClick(w->BtnHelp, Qt::RightButton);  // any click makes way
    QCOMPARE(notice(), QString());

    w.Open(Fixture("still.png"));
    QCOMPARE(notice(), QString("Not a video: still.png\nIt is a still picture."));
    QVERIFY(!w->RzProgressBar1->isVisible());
    QVERIFY(!w->BtnCancel->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(notice(), QString(), TProgressBox::kNoticeMs + 2000);

    // During the export: percentage and frames; afterwards: name, frames and size.
    w.Open(Fixture("h264_gop10.mp4"));
    w.Key(Qt::Key_I);
    for (int i = 0; i < 4; ++i) w.Key(Qt::Key_Right);  // 1.6 s
    w.Key(Qt::Key_O);
    WindowChoose(w, 4, 5, 0, 4, true);  // every picture, 32 x 24
    QStringList progress;
    QTimer pump;
    pump.setInterval(0);
    QObject::connect(&pump, &QTimer::timeout, [&] {
      if (w->State().Busy && w->LabelProgress->isVisible()) progress << w->LabelProgress->Caption();
    });
    const QString target = QString::fromStdString((temp / "all.gif").string());
    w.Dialogs->SaveAnswers << target;
    pump.start();
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    pump.stop();
    QVERIFY(progress.size() > 10);
    QVERIFY2(progress.contains("0 % \u00b7 0 frames"), qPrintable(progress.join(" | ")));
    // Somewhere in the middle the line shows both, as "P % · F frames", and the two agree:
    // F of the 41 frames is P % of them, give or take the picture under way.
    const QRegularExpression line(QString::fromUtf8("^([0-9]+) % \u00b7 ([0-9]+) frames?$"));
    int middles = 0;
    for (const QString& text : progress) {
      const QRegularExpressionMatch m = line.match(text);
      QVERIFY2(m.hasMatch(), qPrintable(text));
      const int percent = m.captured(1).toInt(), frames = m.captured(2).toInt();
      QVERIFY2(std::abs(frames - percent * 41 / 100.0) <= 1.5, qPrintable(text));
      QVERIFY2((frames == 1) == text.endsWith("frame"), qPrintable(text));
      if (percent > 0 && percent < 100 && frames > 0) ++middles;
    }
    QVERIFY2(middles > 0, qPrintable(progress.join(" | ")));
    const qint64 bytes = QFileInfo(target).size();
    QCOMPARE(
        notice(),
        QString("Saved all.gif\n41 frames, %1").arg(QString::fromStdString(FormatByteSize(bytes))));

    // The save dialog offers the video's name, in the folder saved to last.
    w.Dialogs->SaveAnswers << QString();
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Dialogs->SaveStartName, QString::fromStdString((temp / "h264_gop10.gif").string()));
  }

  // The result of an export offers Copy and Show in folder for the file just written; they act
  // without closing the box, which goes at a click elsewhere and leaves the plain box behind.
  // An MP4 of odd sides says it was made even.
  void resultLineHandsTheFileOn() {
    TWindowUnderTest w;
    ct::TempDir temp;
    QList<QUrl> opened;
    w->FolderShower = new TFolderShower(
        w.Window.get(),
        [&](const QUrl& folder) {
          opened << folder;
          return true;
        },
        QDBusConnection(QStringLiteral("no bus")));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    w.Open(Fixture("h264_gop10.mp4"));
    w.Key(Qt::Key_I);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_O);
    TWindowUnderTest::Choose(w->ComboBoxSize, 4);  // 32 x 24
    const QString gif = QString::fromStdString((temp / "clip one.gif").string());
    w.Save(temp / "clip one.gif");
    QVERIFY(w.Notice().startsWith("Saved clip one.gif\n"));
    QVERIFY(w->BtnCopy->isVisible() && w->BtnShowInFolder->isVisible());
    QVERIFY(w->PanelState->geometry().contains(
        w->BtnCopy->geometry().translated(w->PanelState->pos())));

    QTest::mouseClick(w->BtnCopy, Qt::LeftButton);
    const QMimeData* copied = clipboard->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(gif)});
    QFile file(gif);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(copied->data("image/gif") == file.readAll());
    QVERIFY(w.Notice().startsWith("Saved clip one.gif"));
    QTest::mouseClick(w->BtnShowInFolder, Qt::LeftButton);
    QCOMPARE(opened,
             QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(temp.Path().string()))});
    QVERIFY(w->BtnCopy->isVisible());

    QTest::mouseClick(w->BtnHelp, Qt::RightButton);
    QCOMPARE(w.Notice(), QString());
    QVERIFY(!w->BtnCopy->isVisible());
    w.Open(Fixture("h264_gop10.mp4"));  // no clip marked
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    QCOMPARE(w.Notice(), QString("Set a start and an end first."));
    QVERIFY(!w->BtnCopy->isVisible());
    QCOMPARE(w->PanelState->height(), 71);
    QTest::mouseClick(w->BtnHelp, Qt::RightButton);

    // 81 x 61 asked, 80 x 60 written; the clipboard names the MP4 and holds no picture.
    w.Key(Qt::Key_I);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_O);
    TWindowUnderTest::Choose(w->ComboBoxSize, 5);
    w->RadioGroupResize->SetItemIndex(0);
    w->SpinEditWidth->setValue(81);
    w->SpinEditHeight->setValue(61);
    w.Save(temp / "odd.mp4");
    QCOMPARE(w.Dialogs->Errors, QStringList());
    QVERIFY2(w.Notice().endsWith("\nMP4: sides rounded down to even, 80 x 60"),
             qPrintable(w.Notice()));
    QTest::mouseClick(w->BtnCopy, Qt::LeftButton);
    QCOMPARE(clipboard->mimeData()->formats(),
             (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));
    QCOMPARE(clipboard->mimeData()->urls().value(0).fileName(), QString("odd.mp4"));
  }

 private:
  static void WindowChoose(TWindowUnderTest& w, int size, int speed, int frames, int colours,
                           bool loop) {
    TWindowUnderTest::Choose(w->ComboBoxSize, size);
    TWindowUnderTest::Choose(w->ComboBoxSpeed, speed);
    TWindowUnderTest::Choose(w->ComboBoxFrameCount, frames);
    TWindowUnderTest::Choose(w->ComboBoxColor, colours);
    w->LabelGifLoop->setChecked(loop);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
