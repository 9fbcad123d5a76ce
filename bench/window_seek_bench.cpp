// The exact picture under the thumb, in the real window (offscreen): how long from the release of
// a dragged thumb, and from a Page Up, until the exact picture is in the preview, and the longest
// turn of the event loop meanwhile, which is the longest any click or key would have waited.
// Figures in ms, median / maximum of the seeks; CPU is the whole process's, the decoder's threads
// included, which a busy machine stretches less than the wall time.
// 1080p H.264 at 25 fps with a key frame every 2 s and every 10 s (x264 veryfast with its default
// B-frames), made with the ffmpeg tool unless given: window_seek_bench [gop2.mp4 gop10.mp4].
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_video_to_gif.h"
#include "settings/options.h"

using namespace clipmint;
namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 20;

std::string MakeClip(const fs::path& dir, int keyFrameSeconds) {
  const fs::path out = dir / ("h264_1080p_gop" + std::to_string(keyFrameSeconds) + "s.mp4");
  if (fs::exists(out)) return out.string();
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:"
      "duration=" +
      std::to_string(kSeconds) +
      " -vf noise=alls=8:allf=t -c:v libx264 -preset veryfast -crf 23 -g " +
      std::to_string(25 * keyFrameSeconds) + " -keyint_min " +
      std::to_string(25 * keyFrameSeconds) + " -sc_threshold 0 -pix_fmt yuv420p " + out.string();
  return std::system(make.c_str()) == 0 ? out.string() : std::string();
}

std::string LoadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return "?";
  return file.readAll().split(' ').mid(0, 3).join(' ').toStdString();
}

// CPU time of the whole process (the decoder's threads included), for what a turn costs apart
// from the other processes that share the machine.
qint64 ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return qint64{t.tv_sec} * 1000000000 + t.tv_nsec;
}

struct TSample {
  double ToPictureMs = 0;
  double FirstTurnMs = 0;  // the handler of the release or the key itself
  double FirstTurnCpuMs = 0;
  double LongestLaterTurnMs = 0;
  double MostLaterTurnCpuMs = 0;
};

// Runs `act` (which starts an exact seek) and turns the event loop until the seek arrives. A turn
// of the loop is as long as any input would have waited; `act` itself is the first such turn.
TSample Measure(TThumbSeeker* seeker, const std::function<void()>& act) {
  QElapsedTimer clock;
  qint64 arrivedAt = -1;
  const QMetaObject::Connection connection = QObject::connect(
      seeker, &TThumbSeeker::arrived, seeker, [&] { arrivedAt = clock.nsecsElapsed(); });
  const qint64 cpuStart = ProcessCpuNs();
  clock.start();
  act();
  const qint64 first = clock.nsecsElapsed();
  const qint64 firstCpu = ProcessCpuNs() - cpuStart;
  qint64 last = first;
  qint64 lastCpu = ProcessCpuNs();
  qint64 longest = 0;
  qint64 mostCpu = 0;
  while (arrivedAt < 0 && clock.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 now = clock.nsecsElapsed();
    const qint64 cpu = ProcessCpuNs();
    longest = std::max(longest, now - last);
    mostCpu = std::max(mostCpu, cpu - lastCpu);
    last = now;
    lastCpu = cpu;
  }
  QObject::disconnect(connection);
  return {arrivedAt / 1e6, first / 1e6, firstCpu / 1e6, longest / 1e6, mostCpu / 1e6};
}

// The longest turn of the event loop with nothing to do, for the machine's own share of stalls.
double IdleLongestTurnMs(int ms) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 longest = 0;
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  }
  return longest / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Report(const char* clip, const char* action, const std::vector<TSample>& samples) {
  std::vector<double> columns[5];
  for (const TSample& s : samples) {
    columns[0].push_back(s.ToPictureMs);
    columns[1].push_back(s.FirstTurnMs);
    columns[2].push_back(s.FirstTurnCpuMs);
    columns[3].push_back(s.LongestLaterTurnMs);
    columns[4].push_back(s.MostLaterTurnCpuMs);
  }
  std::printf("| %s | %s | %zu |", clip, action, samples.size());
  for (const std::vector<double>& c : columns)
    std::printf(" %.0f / %.0f |", Median(c), *std::max_element(c.begin(), c.end()));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetOptionsFileForTesting(QString());
  const fs::path dir = fs::temp_directory_path() / "clipmint-seek-bench";
  fs::create_directories(dir);
  const std::string clips[2] = {argc > 2 ? argv[1] : MakeClip(dir, 2),
                                argc > 2 ? argv[2] : MakeClip(dir, 10)};
  const char* names[2] = {"1080p, key frame every 2 s", "1080p, key frame every 10 s"};
  std::printf("load average before: %s\n\n", LoadAverage().c_str());
  std::printf(
      "| clip | action | seeks | to the exact picture | first turn (the handler) | its CPU | "
      "longest later turn | most CPU in a later turn |\n|---|---|---|---|---|---|---|---|\n");
  for (int c = 0; c < 2; ++c) {
    if (clips[c].empty()) return 1;
    TFrmVideoToGif window;
    window.show();
    window.OpenFile(QString::fromStdString(clips[c]));
    TTrackBar* bar = window.TrackBarPlay;
    auto* seeker = window.findChild<TThumbSeeker*>();
    if (!seeker || !bar->isEnabled()) return 1;
    // Times spread over the clip, at every distance from the key frame before them, the last
    // picture before a key frame (the longest way) included.
    std::vector<double> seconds;
    for (int i = 0; i < 12; ++i) seconds.push_back(0.9 + i * 1.53);
    seconds.push_back(1.96);
    seconds.push_back(9.96);
    std::vector<TSample> released, paged;
    for (const double t : seconds) {
      const int position = static_cast<int>(t / kSeconds * bar->Max() + 0.5);
      const int fromX = bar->PositionToX(bar->Position());
      const int y = bar->height() / 2;
      QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(fromX, y));
      QTest::mouseMove(bar, QPoint(bar->PositionToX(position), y));
      released.push_back(Measure(seeker, [&] {
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->PositionToX(position), y));
      }));
      // From the same place one page on (back, where no page is left before the end).
      const bool roomAhead = bar->Position() + bar->PageSize() <= bar->Max();
      paged.push_back(Measure(
          seeker, [&] { QTest::keyClick(bar, roomAhead ? Qt::Key_PageUp : Qt::Key_PageDown); }));
    }
    Report(names[c], "thumb released", released);
    Report(names[c], "Page Up", paged);
  }
  std::printf("\nlongest turn of the idle event loop over 5 s: %.0f ms\n", IdleLongestTurnMs(5000));
  std::printf("\nload average after: %s\n", LoadAverage().c_str());
  return 0;
}
