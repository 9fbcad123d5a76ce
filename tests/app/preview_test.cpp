// Seeing the GIF before saving it, in the real window on real videos: the live estimate, and
// opening files from outside the Open dialog (a drop, the command line).
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include "app/app_arguments.h"
#include "app/frm_video_to_gif.h"
#include "app/language_window.h"
#include "app/window_dialogs.h"
#include "export/export_settings.h"
#include "export/size_estimate.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

using namespace clipmint;
namespace ct = clipmint::test;

namespace {

// How long an estimate may take before the test gives up: the wait ends at the answer, so only a
// failing run pays it, and the sanitizer build on a loaded machine needs far more than a release
// one.
constexpr int kEstimateWaitMs = 120000;

// Boxes that are never answered; the tests here ask none but the error box.
class TSilentDialogs final : public TWindowDialogs {
 public:
  QStringList Errors;
  QString AskOpenFile(QWidget*, TFileDialogProxy&) override { return {}; }
  QString AskSaveFile(QWidget*, TFileDialogProxy&) override { return {}; }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    Errors << title + '|' + text;
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
};

QString Fixture(const char* name) { return QString::fromStdString(ct::FixturePath(name).string()); }

std::unique_ptr<TFrmVideoToGif> MakeWindow() {
  auto w = std::make_unique<TFrmVideoToGif>(TDecoderFactory{}, std::make_unique<TSilentDialogs>());
  w->show();
  return w;
}

// The estimate of the window's current choices, made directly.
TGifEstimate DirectEstimate(TFrmVideoToGif& w, const TEstimateClip& clip) {
  TFFDecoder decoder;
  decoder.BindCodecLibraries((ct::BinDir() / "LibAV").string());
  decoder.OpenMedia(ct::FixturePath("hd720.mp4").string());
  const TExportParams params =
      ExportParamsFromControls(w.GifControls(), w.State().VideoWidth, w.State().VideoHeight);
  return EstimateGifSize(decoder, clip, params).value_or(TGifEstimate{});
}

// Sends a drag of `url` over the window and drops it; true when the window took the drop.
bool Drop(QWidget* target, const QUrl& url) {
  QMimeData data;
  data.setUrls({url});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void estimateFollowsMarksAndChoices() {
    auto w = MakeWindow();
    QSignalSpy estimated(w->LabelGifEstimate, &TEstimateLabel::estimated);
    w->OpenFile(Fixture("hd720.mp4"));  // 1280 x 720, 50 pictures at 25 per second
    QVERIFY(estimated.wait(kEstimateWaitMs));
    QCOMPARE(w->LabelGifEstimate->geometry(), QRect(255, 104, 154, 17));
    // No marks: the whole video, for information.
    QVERIFY2(w->LabelGifEstimate->Caption().startsWith(QString::fromUtf8("≈ ")),
             qPrintable(w->LabelGifEstimate->Caption()));
    QVERIFY(w->LabelGifEstimate->Caption().endsWith(QStringLiteral(" · 13 frames")));
    QVERIFY(w->LabelGifEstimate->Hint().contains(QStringLiteral("13 frames of 256 × 144")));
    QVERIFY(w->LabelGifEstimate->Hint().contains(QStringLiteral("2.08 s")));
    QVERIFY(w->LabelGifEstimate->Hint().contains(QStringLiteral("whole video")));

    // A clip of pictures 1 to 11 at 1/2: 6 frames, no longer the whole video.
    w->BtnSetStart->click();
    for (int i = 0; i < 10; ++i) w->BtnNextFrame->click();
    w->BtnSetEnd->click();
    w->ComboBoxFrameCount->setCurrentIndex(1);
    estimated.clear();
    QVERIFY(estimated.wait(kEstimateWaitMs));
    QVERIFY2(w->LabelGifEstimate->Caption().endsWith(QStringLiteral(" · 6 frames")),
             qPrintable(w->LabelGifEstimate->Caption()));
    QVERIFY(!w->LabelGifEstimate->Hint().contains(QStringLiteral("whole video")));

    // The label speaks the interface language.
    ApplyLanguage(*w, 3);
    QVERIFY2(w->LabelGifEstimate->Caption().endsWith(QStringLiteral(" · 6 Bilder")),
             qPrintable(w->LabelGifEstimate->Caption()));
    ApplyLanguage(*w, 1);
  }

  // Changes in a row: only the newest is answered, and its answer is the newest choices'.
  void aNewerChangeCancelsTheOlder() {
    auto w = MakeWindow();
    QSignalSpy estimated(w->LabelGifEstimate, &TEstimateLabel::estimated);
    w->OpenFile(Fixture("hd720.mp4"));
    QVERIFY(estimated.wait(kEstimateWaitMs));
    estimated.clear();
    w->ComboBoxFrameCount->setCurrentIndex(0);
    for (int colours = 0; colours < 7; ++colours) w->ComboBoxColor->setCurrentIndex(colours);
    w->ComboBoxSize->setCurrentIndex(1);
    QVERIFY(estimated.wait(kEstimateWaitMs));
    QTest::qWait(300);  // a stale answer would arrive in this time
    QCOMPARE(estimated.count(), 1);
    const TGifEstimate direct = DirectEstimate(*w, {0, 2000000, 40000, true});
    QVERIFY(w->LabelGifEstimate->Estimate());
    QCOMPARE(w->LabelGifEstimate->Estimate()->Bytes, direct.Bytes);
    QCOMPARE(w->LabelGifEstimate->Estimate()->Frames, 50);
    QCOMPARE(w->LabelGifEstimate->Estimate()->Width, 640);

    // A refused file leaves the video and its estimate.
    const QString caption = w->LabelGifEstimate->Caption();
    w->OpenFile(Fixture("still.png"));
    QCOMPARE(w->LabelGifEstimate->Caption(), caption);
  }

  void droppedFilesOpenLikeOpen() {
    auto w = MakeWindow();
    QVERIFY(Drop(w.get(), QUrl::fromLocalFile(Fixture("h264_gop10.mp4"))));
    QCOMPARE(w->State().VideoWidth, 160);
    QVERIFY(w->PanelViewBk->isVisible());

    // Not a video: refused as Open refuses it, the open video staying.
    QVERIFY(Drop(w.get(), QUrl::fromLocalFile(Fixture("still.png"))));
    QVERIFY(w->LabelNotice->Caption().startsWith("Not a video: still.png"));
    QCOMPARE(w->State().VideoWidth, 160);
    QVERIFY(w->TrackBarPlay->isEnabled());

    // Nothing that is not a local file, and nothing during an export.
    QVERIFY(!Drop(w.get(), QUrl(QStringLiteral("https://example.org/a.mp4"))));
    w->BeginExport();
    QVERIFY(!Drop(w.get(), QUrl::fromLocalFile(Fixture("h264_gop10.mp4"))));
    w->OpenFile(Fixture("hd720.mp4"));
    QCOMPARE(w->State().VideoWidth, 160);
    w->EndExport();
  }

  // Play shows the kept pictures for the GIF's delays, from a scripted clock.
  void playShowsTheGifsPicturesAndTiming() {
    auto w = MakeWindow();
    int64_t now = 0;
    w->PlayControl->SetClock([&now] { return now; });
    w->OpenFile(Fixture("h264_gop10.mp4"));  // 25 pictures per second, a key frame every 10
    // Clip 0.00 to 0.80 s; 1 in 4 kept (0.00, 0.16 ... 0.80), 16 cs each; played once.
    w->BtnSetStart->click();
    for (int i = 0; i < 20; ++i) w->BtnNextFrame->click();
    w->BtnSetEnd->click();
    w->LabelGifLoop->setChecked(false);
    w->BtnPrvKeyFrame->click();  // 0.40: within the clip, so play starts here
    QCOMPARE(w->LabelPTS->Caption(), QString("00:00:00.400"));

    QTest::keyClick(w->TrackBarPlay, Qt::Key_Space);
    QVERIFY(w->PlayControl->Playing());
    // The first kept picture from here is 0.48, not 0.40.
    QTRY_COMPARE(w->LabelPTS->Caption(), QString("00:00:00.480"));
    now = 159999;
    QTest::qWait(60);
    QCOMPARE(w->LabelPTS->Caption(), QString("00:00:00.480"));
    now = 160000;
    QTRY_COMPARE(w->LabelPTS->Caption(), QString("00:00:00.640"));
    QCOMPARE(w->TrackBarPlay->Position(), 16);  // the thumb follows
    now = 320000;
    QTRY_COMPARE(w->LabelPTS->Caption(), QString("00:00:00.800"));
    // The last picture is held and play ends by itself.
    QTRY_VERIFY(!w->PlayControl->Playing());
    QCOMPARE(w->State().CurrentPTS, int64_t{800000});

    // Looping, from the end mark round to the start; a clock that jumps skips pictures.
    w->LabelGifLoop->setChecked(true);
    now = 1000000;
    QTest::mouseDClick(w->ImagePlay, Qt::LeftButton);
    QVERIFY(w->PlayControl->Playing());
    QTRY_COMPARE(w->PlayControl->Player()->ShownCount(), int64_t{1});
    QCOMPARE(w->LabelPTS->Caption(), QString("00:00:00.800"));
    now += 320001;  // 0.00 had its turn meanwhile: left out
    QTRY_COMPARE(w->LabelPTS->Caption(), QString("00:00:00.160"));
    QCOMPARE(w->PlayControl->Player()->ShownCount(), int64_t{2});
    QCOMPARE(w->PlayControl->Player()->DueCount(), int64_t{3});

    // A step stops it; so does a double click. A quick double click on a button is two clicks.
    w->BtnNextFrame->click();
    QVERIFY(!w->PlayControl->Playing());
    const int64_t stepped = w->State().CurrentPTS;
    // As a display server delivers a double click: press, release, double click, release.
    const QPoint at = w->BtnNextFrame->rect().center();
    QTest::mouseClick(w->BtnNextFrame, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, w->BtnNextFrame->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->BtnNextFrame, &twice);
    QTest::mouseRelease(w->BtnNextFrame, Qt::LeftButton, {}, at);
    QVERIFY(!w->PlayControl->Playing());
    QCOMPARE(w->State().CurrentPTS, stepped + 2 * 40000);
    QTest::mouseDClick(w->ImagePlay, Qt::LeftButton);
    QVERIFY(w->PlayControl->Playing());
    QTest::mouseDClick(w->ImagePlay, Qt::LeftButton);
    QVERIFY(!w->PlayControl->Playing());
  }

  // Space is the play key wherever the focus is in the window: no button clicks, no box ticks
  // and no list drops down on the way. A field that takes typing keeps it, and so does the
  // progress box's Cancel while an export runs.
  void spacePlaysWhereverTheFocusIs() {
    auto w = MakeWindow();
    w->OpenFile(Fixture("h264_gop10.mp4"));
    QSignalSpy saved(w->BtnSave, &QAbstractButton::clicked);
    QSignalSpy opened(w->BtnOpen, &QAbstractButton::clicked);
    const bool best = w->CheckBoxBestQuality->isChecked();
    for (QWidget* focus : std::initializer_list<QWidget*>{
             w->BtnSave, w->BtnOpen, w->CheckBoxBestQuality, w->ComboBoxSize, w->TrackBarPlay}) {
      focus->setFocus();
      QTest::keyClick(focus, Qt::Key_Space);
      QVERIFY2(w->PlayControl->Playing(), qPrintable(focus->objectName()));
      QTest::keyClick(focus, Qt::Key_Space);
      QVERIFY2(!w->PlayControl->Playing(), qPrintable(focus->objectName()));
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(w->CheckBoxBestQuality->isChecked(), best);

    w->ComboBoxSize->setCurrentIndex(w->ComboBoxSize->count() - 1);
    emit w->ComboBoxSize->activated(w->ComboBoxSize->currentIndex());
    QVERIFY(w->SpinEditWidth->isEnabled());
    w->SpinEditWidth->setFocus();
    QTest::keyClick(w->SpinEditWidth, Qt::Key_Space);
    QVERIFY(!w->PlayControl->Playing());

    w->BeginExport();
    w->ShowProgressBox(true);
    QSignalSpy cancelled(w->BtnCancel, &QAbstractButton::clicked);
    w->BtnCancel->setFocus();
    QTest::keyClick(w->BtnCancel, Qt::Key_Space);
    QCOMPARE(cancelled.count(), 1);
    w->ShowProgressBox(false);
    w->EndExport();
  }

  void commandLine() {
    struct Row {
      QStringList args;
      bool help;
      QString file;
      bool error;
    };
    const Row rows[] = {
        {{}, false, {}, false},
        {{"clip.mp4"}, false, "clip.mp4", false},
        {{"--help"}, true, {}, false},
        {{"--", "-odd name.mp4"}, false, "-odd name.mp4", false},
        {{"a.mp4", "b.mp4"}, false, {}, true},
        {{"--frobnicate"}, false, {}, true},
    };
    for (const Row& row : rows) {
      const TAppArguments a = ParseAppArguments(row.args);
      QCOMPARE(a.Help, row.help);
      QCOMPARE(a.FileName, row.file);
      QCOMPARE(!a.Error.isEmpty(), row.error);
    }

    const QString program = QString::fromStdString((ct::BinDir() / "clipmint").string());
    QProcess help;
    help.start(program, {"--help"});
    QVERIFY(help.waitForFinished(30000));
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.readAllStandardOutput().startsWith("usage: clipmint [FILE]"));
    QProcess two;
    two.start(program, {"a.mp4", "b.mp4"});
    QVERIFY(two.waitForFinished(30000));
    QCOMPARE(two.exitCode(), 2);
    QVERIFY(two.readAllStandardError().contains("one file at a time"));
  }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
