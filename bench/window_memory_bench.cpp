// The window's peak memory with a very large video, in the real window (offscreen): open it, let
// the estimate run, mark a clip, tick Best quality at 100 % and Save as GIF, which must be refused
// before anything large is allocated. Prints the process's peak resident size (VmHWM) after each
// step, in MiB. An 8000 x 8000 MJPEG video of 5 pictures is made with the ffmpeg tool unless
// given: window_memory_bench [video].
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/frm_video_to_gif.h"
#include "settings/options.h"

using namespace clipmint;
namespace fs = std::filesystem;

namespace {

// The boxes answered without a person: the save dialog names a file that must never be asked for.
class TBenchDialogs final : public TWindowDialogs {
 public:
  QString AskOpenFile(QWidget*, TFileDialogProxy&) override { return {}; }
  QString AskSaveFile(QWidget*, TFileDialogProxy&) override {
    ++SaveAsked;
    return {};
  }
  void ShowError(QWidget*, const QString&, const QString& text) override {
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  int SaveAsked = 0;
};

long PeakMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toLong() / 1024;
  return -1;
}

// Lets the estimate answer (or give up after 60 s), then prints the peak so far.
void Settle(TFrmVideoToGif& window, const char* step) {
  QSignalSpy estimated(window.LabelGifEstimate, &TEstimateLabel::estimated);
  if (window.LabelGifEstimate->Refusal().isEmpty()) estimated.wait(60000);
  QTest::qWait(200);
  std::printf("%-40s peak %5ld MiB  estimate: %s\n", step, PeakMiB(),
              qPrintable(window.LabelGifEstimate->Caption()));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetOptionsFileForTesting(QString());
  std::string video = argc > 1 ? argv[1] : "";
  if (video.empty()) {
    video = (fs::temp_directory_path() / "clipmint-8000x8000.mkv").string();
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc=size=8000x8000:rate=5 -frames:v 5 -c:v mjpeg -q:v 31 " +
        video;
    if (!fs::exists(video) && std::system(make.c_str()) != 0) return 1;
  }
  std::printf("%-40s peak %5ld MiB\n", "start", PeakMiB());
  auto dialogs = std::make_unique<TBenchDialogs>();
  TBenchDialogs* asked = dialogs.get();
  TFrmVideoToGif window({}, std::move(dialogs));
  window.show();
  window.OpenFile(QString::fromStdString(video));
  Settle(window, "opened (estimate of the whole video)");
  QTest::keyClick(window.TrackBarPlay, Qt::Key_I);
  QTest::keyClick(window.TrackBarPlay, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(window.TrackBarPlay, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(window.TrackBarPlay, Qt::Key_O);
  Settle(window, "clip of 3 pictures marked");
  window.CheckBoxBestQuality->setChecked(true);
  Settle(window, "best quality ticked");
  window.ComboBoxSize->setCurrentIndex(0);
  emit window.ComboBoxSize->activated(0);
  Settle(window, "size 100 %");
  QTest::mouseClick(window.BtnSave, Qt::LeftButton);
  std::printf("%-40s peak %5ld MiB  save dialog asked: %d\n  notice: %s\n", "Save as GIF",
              PeakMiB(), asked->SaveAsked, qPrintable(window.LabelNotice->Caption()));
  window.close();
  return 0;
}
