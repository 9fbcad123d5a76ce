// The real window on real display servers, started by run-on-desktop: Xvfb without a window
// manager, Xvfb with openbox, and weston. Pointer and keyboard come from xdotool and wmctrl
// through the X server, as a user's would, so the window manager sees and handles them (weston
// runs in a window of that X server and takes its input from there). Which desktop this is
// comes from CLIPMINT_DESKTOP; tests for other desktops skip. Each test runs on a display of its
// own (see tests/CMakeLists.txt), so no window manager state carries over.
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/frm_video_to_gif.h"
#include "app/shadow.h"
#include "app/skin.h"
#include "app/support/fake_file_manager.h"
#include "app/support/scripted_dialogs.h"
#include "app/wayland_window.h"
#include "app/window_box.h"
#include "app/window_dialogs.h"
#include "support/test_support.h"

using namespace clipmint;
namespace ct = clipmint::test;

namespace {

QString Desktop() { return qEnvironmentVariable("CLIPMINT_DESKTOP"); }
bool OnX11() { return Desktop().startsWith(QLatin1String("x11")); }
bool WithWindowManager() { return Desktop() == QLatin1String("x11-openbox"); }
bool OnWeston() { return Desktop() == QLatin1String("weston"); }

bool Run(const QString& program, const QStringList& arguments) {
  return QProcess::execute(program, arguments) == 0;
}

// Moves the pointer to a point of the screen through the X server. Where run-on-desktop names a
// point outside the compositor's output (weston), the pointer goes there first, so that it comes
// back in at `at` and the compositor takes that place as it is, whatever it believed before.
void MovePointerTo(QPoint at) {
  const QStringList outside =
      qEnvironmentVariable("CLIPMINT_POINTER_OUTSIDE").split(' ', Qt::SkipEmptyParts);
  if (outside.size() == 2) QVERIFY(Run("xdotool", {"mousemove", outside[0], outside[1]}));
  QVERIFY(Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())}));
}

// Presses and releases a mouse button at a point of the screen through the X server.
void ClickAt(QPoint at, int button = 1) {
  MovePointerTo(at);
  QTest::qWait(100);
  QVERIFY(Run("xdotool", {"click", QString::number(button)}));
}
// Clicks at `at` until `done` holds, three times at most. Openbox now and then swallows a click
// made while it still settles a window it has just mapped or moved; a window whose clicks go
// elsewhere (as when a frame was stacked above it) fails all three.
bool ClickUntil(QPoint at, const std::function<bool()>& done) {
  for (int tries = 0; tries < 3; ++tries) {
    ClickAt(at);
    if (QTest::qWaitFor(done, 2000)) return true;
  }
  return false;
}

QPoint ServerPosition(const QWidget* window);

QString Text(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

// Whether a window dragged in five steps of `delta` / 5 moved with them. A window manager
// (openbox) starts its move only once the pointer has passed its drag threshold, so the first
// step may be spent on that.
bool DraggedBy(QPoint moved, QPoint delta) { return (moved == delta) || (moved == delta * 4 / 5); }

// Drags from `at` on the screen by `delta` with the left button, in steps a hand would take.
void DragOnScreen(QPoint at, QPoint delta) {
  auto x = [](int v) { return QString::number(v); };
  MovePointerTo(at);
  QVERIFY(Run("xdotool", {"mousedown", "1"}));
  // The window asks the window manager to take over the move when it sees the press; a window
  // manager starts from the first motion it sees after that, so the hand wiggles first.
  QTest::qWait(300);
  QVERIFY(Run("xdotool", {"mousemove", x(at.x() + 1), x(at.y())}));
  QTest::qWait(100);
  for (int step = 1; step <= 5; ++step) {
    QVERIFY(Run("xdotool",
                {"mousemove", x(at.x() + delta.x() * step / 5), x(at.y() + delta.y() * step / 5)}));
    QTest::qWait(50);
  }
  QVERIFY(Run("xdotool", {"mouseup", "1"}));
}

// Drags the title strip of `window`, grabbed at `grab`, by `delta`.
void DragTitle(QWidget* window, QPoint grab, QPoint delta) {
  DragOnScreen(ServerPosition(window) + grab, delta);
}

template <typename T>
struct TReply {
  T* reply;
  explicit TReply(T* r) : reply(r) {}
  ~TReply() { std::free(reply); }
  T* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

xcb_connection_t* X() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

struct TXWindow {
  bool Viewable = false;
  bool OverrideRedirect = false;
  xcb_window_t Parent = XCB_WINDOW_NONE;
  xcb_window_t Root = XCB_WINDOW_NONE;
};

TXWindow Describe(xcb_window_t window) {
  TXWindow d;
  xcb_flush(X());
  TReply attributes(
      xcb_get_window_attributes_reply(X(), xcb_get_window_attributes(X(), window), nullptr));
  TReply tree(xcb_query_tree_reply(X(), xcb_query_tree(X(), window), nullptr));
  if (!attributes || !tree) return d;
  d.Viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  d.OverrideRedirect = attributes->override_redirect;
  d.Parent = tree->parent;
  d.Root = tree->root;
  return d;
}

xcb_window_t Outermost(xcb_window_t window) {
  for (TXWindow d = Describe(window); d.Parent != XCB_WINDOW_NONE && d.Parent != d.Root;
       d = Describe(window))
    window = d.Parent;
  return window;
}

// The viewable children of the root window, bottom first.
std::vector<xcb_window_t> ViewableStack() {
  xcb_flush(X());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(X())).data->root;
  TReply tree(xcb_query_tree_reply(X(), xcb_query_tree(X(), root), nullptr));
  std::vector<xcb_window_t> stack;
  if (!tree) return stack;
  const xcb_window_t* children = xcb_query_tree_children(tree.reply);
  for (int i = 0; i < xcb_query_tree_children_length(tree.reply); ++i)
    if (Describe(children[i]).Viewable) stack.push_back(children[i]);
  return stack;
}

// Where the X server has the top-left corner of `window` now.
QPoint ServerPosition(const QWidget* window) {
  xcb_flush(X());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(X())).data->root;
  TReply at(xcb_translate_coordinates_reply(
      X(), xcb_translate_coordinates(X(), xcb_window_t(window->winId()), root, 0, 0), nullptr));
  return at ? QPoint(at->dst_x, at->dst_y) : QPoint(-1, -1);
}

// The centre of `widget` on the screen, from where the X server has its window: Qt's own idea
// of a top-level window's place may lag behind a window manager's.
QPoint CentreOf(const QWidget* widget) {
  return ServerPosition(widget->window()) +
         widget->mapTo(widget->window(), widget->rect().center());
}

// True when `lower` is the viewable window right under the one holding `upper`.
bool DirectlyBelow(const QWidget* lower, const QWidget* upper) {
  const std::vector<xcb_window_t> stack = ViewableStack();
  const xcb_window_t top = Outermost(xcb_window_t(upper->winId()));
  for (size_t i = 1; i < stack.size(); ++i)
    if (stack[i] == top) return stack[i - 1] == xcb_window_t(lower->winId());
  return false;
}

struct TShownWindow {
  ct::TScriptedDialogs* Dialogs;
  std::unique_ptr<TFrmVideoToGif> Window;

  TShownWindow() {
    auto dialogs = std::make_unique<ct::TScriptedDialogs>();
    Dialogs = dialogs.get();
    Window = std::make_unique<TFrmVideoToGif>(TDecoderFactory{}, std::move(dialogs));
    Window->show();
    Window->activateWindow();
    (void)QTest::qWaitForWindowExposed(Window.get());
    // A window manager gives the focus a moment after mapping; clicks before that may only
    // activate the window.
    QTRY_VERIFY(Window->isActiveWindow() || !WithWindowManager());
    // The window centres itself as it is shown; clicks must wait until it stands there.
    if (OnX11()) QTRY_COMPARE(ServerPosition(Window.get()), Window->pos());
  }
  TFrmVideoToGif* operator->() { return Window.get(); }
  QWidget* Shadow() { return Window->Shadow.get(); }
};

// ---- Wayland: a client cannot learn where its window is, so the tests find it on the screen.

// The whole screen as the X server that shows weston's output has it.
QImage Screenshot() {
  QTemporaryDir dir;
  const QString file = dir.filePath("screen.png");
  if (!Run("import", {"-window", "root", file})) return {};
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Where the top-left corner of `patch` lies in `screen`, matched pixel for pixel; (-1, -1) when
// nowhere.
QPoint Find(const QImage& screen, const QImage& patch) {
  const QImage p = patch.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y + p.height() <= screen.height(); ++y) {
    for (int x = 0; x + p.width() <= screen.width(); ++x) {
      bool same = true;
      for (int row = 0; row < p.height() && same; ++row) {
        const auto* a = reinterpret_cast<const QRgb*>(screen.constScanLine(y + row)) + x;
        const auto* b = reinterpret_cast<const QRgb*>(p.constScanLine(row));
        same = std::equal(b, b + p.width(), a);
      }
      if (same) return {x, y};
    }
  }
  return {-1, -1};
}

// The part of the title strip the window is recognised by: the title text and the band beside it.
const QRect kTitlePatch(24, 4, 140, 24);

QWidget* ClientArea(QWidget* window) { return window->findChild<QWidget*>("ClientArea"); }

// Where the client area's top-left corner is on the screen, or (-1, -1) when it is not shown.
QPoint ClientOnScreen(QWidget* window, const QImage& screen) {
  const QPoint at = Find(screen, ClientArea(window)->grab(kTitlePatch).toImage());
  return at.x() < 0 ? at : at - kTitlePatch.topLeft();
}

QPoint ClientOnScreen(QWidget* window) { return ClientOnScreen(window, Screenshot()); }

// Counts the mouse presses that reach any widget of the program while it lives.
class TPressCounter : public QObject {
 public:
  int Presses = 0;
  TPressCounter() { qApp->installEventFilter(this); }
  ~TPressCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) ++Presses;
    return false;
  }
};

// Moves the pointer, which the compositor draws into the picture, to a corner of the screen
// well away from `area`.
void ParkPointerAwayFrom(const QRect& area) {
  const QRect wide = area.adjusted(-40, -40, 40, 40);
  for (QPoint corner : {QPoint(0, 0), QPoint(999, 0), QPoint(0, 759), QPoint(999, 759)}) {
    if (wide.contains(corner)) continue;
    MovePointerTo(corner);
    QTest::qWait(300);
    return;
  }
}

QString Hex(QRgb c) { return QString::number(c & 0xFFFFFF, 16).rightJustified(6, '0'); }

// What `program` writes when it ends well within ten seconds. The event loop runs meanwhile: the
// clipboard's owner answers its readers from there.
std::optional<QByteArray> OutputOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return process.readAllStandardOutput();
}

// The clipboard as another program reads it: xclip on X11, wl-paste on Wayland. Without a
// type, the list of its types.
std::optional<QByteArray> ClipboardAs(const QString& type = {}) {
  if (OnWeston())
    return type.isEmpty() ? OutputOf("wl-paste", {"--list-types"})
                          : OutputOf("wl-paste", {"--no-newline", "--type", type});
  return OutputOf("xclip", {"-o", "-selection", "clipboard", "-t",
                            type.isEmpty() ? QStringLiteral("TARGETS") : type});
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (OnX11()) StartCompositor();
  }
  void cleanupTestCase() { StopCompositor(); }

  void shadowIsUnmanagedAndRightBelowTheWindow();
  void minimiseAndRestoreKeepTheWindowUsable();
  void shadowFollowsTheCompositor();
  void waylandWindowDrawsItsShapeAndShadow();
  void waylandTitleStripMovesAndMinimiseHides();
  void playRunsToTheEndMarkOnScreen();
  void questionStandsOverTheWindow();
  void videoKeysAfterAClickOnAButton();
  void cropDrawnWithTheMouseIsSavedWithCaptionAndDirection();
  void resultHandsTheFileOn();
  void fitForWarnsAndSavesWithinTheLimitOnScreen();

 private:
  void StartCompositor() {
    compositor_ = std::make_unique<QProcess>();
    compositor_->start("xcompmgr", {});
    QVERIFY(compositor_->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(DesktopComposites(), 10000);
  }
  void StopCompositor() {
    if (!compositor_) return;
    compositor_->terminate();
    compositor_->waitForFinished();
    compositor_.reset();
  }
  std::unique_ptr<QProcess> compositor_;
};

void DesktopTest::shadowIsUnmanagedAndRightBelowTheWindow() {
  if (!OnX11()) QSKIP("X11 only");
  TShownWindow w;
  QWidget* shadow = w.Shadow();
  QVERIFY(shadow);
  QTRY_VERIFY(Describe(shadow->winId()).Viewable);
  // No window manager may frame the shadow: it is a child of the root, unmanaged.
  const TXWindow described = Describe(shadow->winId());
  QVERIFY(described.OverrideRedirect);
  QCOMPARE(described.Parent, described.Root);
  QTRY_VERIFY(DirectlyBelow(shadow, w.Window.get()));
  QTRY_COMPARE(ServerPosition(shadow), ServerPosition(w.Window.get()) - QPoint(16, 16));
  QCOMPARE(shadow->size(), w->size() + QSize(32, 32));
  // A click on the window reaches its button.
  QVERIFY(ClickUntil(CentreOf(w->BtnOpen), [&] { return w.Dialogs->OpenAsked == 1; }));
  // The title strip drags the window (the window manager's move, or the window's own without
  // one), and the shadow follows.
  // From where the window centred itself (the server's answer is not always settled yet).
  const QPoint before = w->screen()->availableGeometry().center() - w->rect().center();
  QTRY_COMPARE(ServerPosition(w.Window.get()), before);
  DragTitle(w.Window.get(), QPoint(120, 20), QPoint(40, 30));
  QTRY_VERIFY2(DraggedBy(ServerPosition(w.Window.get()) - before, QPoint(40, 30)),
               qPrintable(Text(ServerPosition(w.Window.get()) - before)));
  QTRY_COMPARE(ServerPosition(shadow), ServerPosition(w.Window.get()) - QPoint(16, 16));
  QTRY_VERIFY(DirectlyBelow(shadow, w.Window.get()));
  // A click on the shadow's margin reaches what lies beneath, not the window.
  ClickAt(ServerPosition(w.Window.get()) - QPoint(8, 8));
  QTest::qWait(200);
  QCOMPARE(w.Dialogs->OpenAsked, 1);
}

void DesktopTest::minimiseAndRestoreKeepTheWindowUsable() {
  if (!WithWindowManager()) QSKIP("needs a window manager");
  TShownWindow w;
  QWidget* shadow = w.Shadow();
  QTRY_VERIFY(DirectlyBelow(shadow, w.Window.get()));
  for (int round = 1; round <= 2; ++round) {
    QVERIFY(ClickUntil(CentreOf(w->BtnSysMinSize), [&] { return !Describe(w->winId()).Viewable; }));
    QTRY_VERIFY(!Describe(shadow->winId()).Viewable);
    QVERIFY(Run("wmctrl", {"-i", "-a", QString::number(w->winId())}));
    QTRY_VERIFY(Describe(w->winId()).Viewable);
    QTRY_VERIFY(Describe(shadow->winId()).Viewable);
    QTRY_VERIFY(DirectlyBelow(shadow, w.Window.get()));
    QCOMPARE(Describe(shadow->winId()).Parent, Describe(shadow->winId()).Root);
    // Clicks reach the window again, and the title strip still drags it.
    QTRY_VERIFY(w->isActiveWindow());
    QVERIFY(ClickUntil(CentreOf(w->BtnOpen), [&] { return w.Dialogs->OpenAsked == round; }));
    const QPoint before = ServerPosition(w.Window.get());
    DragTitle(w.Window.get(), QPoint(120, 20), QPoint(40, 30));
    QTRY_VERIFY2(DraggedBy(ServerPosition(w.Window.get()) - before, QPoint(40, 30)),
                 qPrintable(Text(ServerPosition(w.Window.get()) - before)));
    QTRY_COMPARE(ServerPosition(shadow), ServerPosition(w.Window.get()) - QPoint(16, 16));
  }
}

void DesktopTest::shadowFollowsTheCompositor() {
  if (!OnX11()) QSKIP("X11 only");
  TShownWindow w;
  QWidget* shadow = w.Shadow();
  QTRY_VERIFY(Describe(shadow->winId()).Viewable);
  StopCompositor();
  QTRY_VERIFY(!Describe(shadow->winId()).Viewable);
  StartCompositor();
  QTRY_VERIFY(Describe(shadow->winId()).Viewable);
  QTRY_VERIFY(DirectlyBelow(shadow, w.Window.get()));
}

// Under weston the window is one translucent surface: inside the rounded shape the skin with its
// dark border, outside it (corners and margin) the backdrop seen through the soft shadow, never
// the skin's magenta ring or stale pixels; the margin lets clicks through.
void DesktopTest::waylandWindowDrawsItsShapeAndShadow() {
  if (!OnWeston()) QSKIP("weston only");
  TShownWindow w;
  QVERIFY(!w.Shadow());  // no second window
  const auto* shadow = w->findChild<TOwnShadow*>();
  QVERIFY(shadow);
  QWidget* client = ClientArea(w.Window.get());
  QCOMPARE(client->pos(), QPoint(kShadowReach, kShadowReach));
  // Controls keep their places in the client area.
  QCOMPARE(w->BtnOpen->parentWidget(), client);
  QCOMPARE(w->BtnOpen->mapTo(client, QPoint(0, 0)), w->BtnOpen->pos());

  QPoint at;
  QVERIFY(QTest::qWaitFor([&] { return (at = ClientOnScreen(w.Window.get())).x() >= 0; }, 10000));
  ParkPointerAwayFrom(QRect(at, client->size()));
  const QImage screen = Screenshot();
  QCOMPARE(ClientOnScreen(w.Window.get(), screen), at);
  const QRegion shape = SkinWindowRegion(client->width(), client->height());
  const QImage& picture = shadow->ShadowBitmap();
  const QRgb backdrop = qRgb(0xcd, 0xd7, 0xe2);
  const QRgb border = qRgb(6, 38, 64);
  QStringList faults;
  auto fault = [&](QPoint p, const QString& what, QRgb seen) {
    if (faults.size() < 10)
      faults << QStringLiteral("%1,%2: %3, seen #%4").arg(p.x()).arg(p.y()).arg(what, Hex(seen));
  };
  // Every pixel of the client area and the margin around it.
  for (int y = -kShadowReach; y < client->height() + kShadowReach; ++y) {
    for (int x = -kShadowReach; x < client->width() + kShadowReach; ++x) {
      const QPoint p(x, y);
      const QRgb seen = screen.pixel(at + p);
      if (qRed(seen) > 200 && qGreen(seen) < 60 && qBlue(seen) > 200) fault(p, "magenta", seen);
      if (shape.contains(p)) continue;
      // The shadow's premultiplied colour over the backdrop.
      const QRgb s = picture.pixel(p + QPoint(kShadowReach, kShadowReach));
      const int a = qAlpha(s);
      const QRgb expected = qRgb(qRed(s) + qRed(backdrop) * (255 - a) / 255,
                                 qGreen(s) + qGreen(backdrop) * (255 - a) / 255,
                                 qBlue(s) + qBlue(backdrop) * (255 - a) / 255);
      if (std::abs(qRed(seen) - qRed(expected)) > 2 ||
          std::abs(qGreen(seen) - qGreen(expected)) > 2 ||
          std::abs(qBlue(seen) - qBlue(expected)) > 2)
        fault(p, "outside the shape, expected #" + Hex(expected), seen);
    }
  }
  // The border colour on all four edges, just inside the shape.
  const int right = client->width() - 2, bottom = client->height() - 2;
  for (QPoint p : {QPoint(200, 1), QPoint(1, 300), QPoint(right, 300), QPoint(200, bottom)})
    if ((screen.pixel(at + p) & 0xFFFFFF) != (border & 0xFFFFFF))
      fault(p, "border", screen.pixel(at + p));
  // The shadow is there: darker than the backdrop just below the window.
  QVERIFY(qRed(screen.pixel(at + QPoint(200, client->height() + 2))) < qRed(backdrop) - 10);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

  // A click reaches the window's button, and one on the margin reaches nothing of the window.
  TPressCounter counter;
  ClickAt(at + QPoint(-8, 300));
  QTest::qWait(300);
  QCOMPARE(counter.Presses, 0);
  ClickAt(at + w->BtnOpen->geometry().center());
  QTRY_COMPARE(w.Dialogs->OpenAsked, 1);
}

// The title strip moves the window through the compositor (startSystemMove), and the minimise
// button asks the compositor to minimise it (it leaves the screen).
void DesktopTest::waylandTitleStripMovesAndMinimiseHides() {
  if (!OnWeston()) QSKIP("weston only");
  TShownWindow w;
  QPoint before;
  QVERIFY(
      QTest::qWaitFor([&] { return (before = ClientOnScreen(w.Window.get())).x() >= 0; }, 10000));
  // Like a window manager, the compositor may let the first press on a window that has just
  // appeared pass without a move; a window whose strip does not move it fails all three tries.
  const QPoint delta(-60, 40);
  QPoint after = before;
  for (int tries = 0; tries < 3 && after == before; ++tries) {
    DragOnScreen(before + QPoint(170, 20), delta);
    ParkPointerAwayFrom(QRect(before, w->size()).united(QRect(before + delta, w->size())));
    (void)QTest::qWaitFor([&] { return (after = ClientOnScreen(w.Window.get())) != before; }, 3000);
  }
  QVERIFY2(DraggedBy(after - before, delta), qPrintable(Text(after - before)));

  ClickAt(after + w->BtnSysMinSize->geometry().center());
  ParkPointerAwayFrom(QRect(after, w->size()));
  QTRY_COMPARE_WITH_TIMEOUT(ClientOnScreen(w.Window.get()), QPoint(-1, -1), 10000);
  QVERIFY(w->isVisible());  // minimised, not closed or hidden
}

// Play in the real window with the real clock, started by a Space the X server delivers: it runs
// from the start mark to the end mark and stops there, the time label and the thumb following
// picture by picture.
void DesktopTest::playRunsToTheEndMarkOnScreen() {
  if (!OnX11()) QSKIP("X11 only");
  TShownWindow w;
  w->OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
  QVERIFY(w->TrackBarPlay->isEnabled());
  // The clip 0.00 to 1.20 s (25 pictures per second), one picture in two, played once: sixteen
  // pictures 8 cs apart, the last one held.
  w->BtnSetStart->click();
  for (int i = 0; i < 30; ++i) w->BtnNextFrame->click();
  w->BtnSetEnd->click();
  QCOMPARE(w->LabelPTS->Caption(), QString("00:00:01.200"));
  const int endPosition = w->TrackBarPlay->Position();
  w->ComboBoxFrameCount->setCurrentIndex(1);
  w->LabelGifLoop->setChecked(false);
  while (w->State().CurrentPTS > 0) w->BtnPrvKeyFrame->click();
  QCOMPARE(w->TrackBarPlay->Position(), 0);

  w->activateWindow();
  QTRY_VERIFY(w->isActiveWindow());
  QElapsedTimer clock;
  QVERIFY(Run("xdotool", {"key", "space"}));
  QTRY_VERIFY(w->PlayControl->Playing());
  clock.start();
  QStringList times;
  QList<int> positions;
  while (w->PlayControl->Playing() && clock.elapsed() < 20000) {
    if (times.isEmpty() || times.last() != w->LabelPTS->Caption()) {
      times << w->LabelPTS->Caption();
      positions << w->TrackBarPlay->Position();
    }
    QTest::qWait(5);
  }
  QVERIFY(!w->PlayControl->Playing());
  // Fifteen delays of 8 cs passed before the held last picture: pictures are skipped when late,
  // never shown early.
  QVERIFY2(clock.elapsed() >= 1190, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(w->LabelPTS->Caption(), QString("00:00:01.200"));
  QCOMPARE(w->State().CurrentPTS, int64_t{1200000});
  QCOMPARE(w->TrackBarPlay->Position(), endPosition);
  // Kept pictures only (0.00, 0.08 ... 1.20), forward, and more than the first and the last.
  QVERIFY2(times.size() >= 4, qPrintable(times.join(' ')));
  for (qsizetype i = 0; i < times.size(); ++i) {
    const int64_t ms = QTime::fromString(times[i], "hh:mm:ss.zzz").msecsSinceStartOfDay();
    QVERIFY2(ms % 80 == 0, qPrintable(times[i]));
    if (i > 0) {
      QVERIFY2(times[i] > times[i - 1], qPrintable(times.join(' ')));
      QVERIFY(positions[i] >= positions[i - 1]);
    }
  }
}

// The Cancel question with the real boxes: it shows inside the window, over its middle, whole
// (title included) on every desktop, and a real click answers it.
void DesktopTest::questionStandsOverTheWindow() {
  auto window =
      std::make_unique<TFrmVideoToGif>(TDecoderFactory{}, std::make_unique<TQtWindowDialogs>());
  TFrmVideoToGif& w = *window;
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QTRY_VERIFY(w.isActiveWindow() || !WithWindowManager());
  if (OnX11()) QTRY_COMPARE(ServerPosition(&w), w.pos());
  // Where the window's controls are on the screen.
  QPoint client;
  if (OnWeston())
    QVERIFY(QTest::qWaitFor([&] { return (client = ClientOnScreen(&w)).x() >= 0; }, 10000));
  else
    client = ServerPosition(&w);
  bool seen = false;
  QString title;
  QTimer::singleShot(500, &w, [&] {
    TWindowBox* box = TWindowBox::Showing(&w);
    QVERIFY(box);
    title = box->Title();
    QWidget* host = box->parentWidget();
    const QRect panel(box->PanelGeometry().topLeft() - host->mapTo(&w, QPoint(0, 0)),
                      box->PanelGeometry().size());
    const QRect inner = panel.adjusted(4, 4, -4, -4);
    ParkPointerAwayFrom(QRect(client, host->size()));
    const QImage patch = box->grab(inner).toImage();
    QPoint at;
    // The compositor shows the box a frame after it is drawn.
    QVERIFY(QTest::qWaitFor([&] { return (at = Find(Screenshot(), patch)).x() >= 0; }, 5000));
    QCOMPARE(at, client + inner.topLeft());
    QVERIFY(QRect(client, host->size()).contains(QRect(at, inner.size())));
    seen = true;
    const QPoint no = box->NoButton()->mapTo(host, box->NoButton()->rect().center());
    ClickAt(client + no);
  });
  const bool answer = TQtWindowDialogs().AskYesNo(&w, "Information", "Really want to cancel?");
  QVERIFY(seen);
  QCOMPARE(title, QString("Information"));
  QVERIFY(!answer);
  QVERIFY(!TWindowBox::Showing(&w));
}

// After a click on a button, a box or a language in the menu, Space plays and stops instead of
// pressing, ticking or opening what was clicked, and the video's keys still reach the video, as
// the X server delivers them.
void DesktopTest::videoKeysAfterAClickOnAButton() {
  if (!OnX11()) QSKIP("X11 only");
  TShownWindow w;
  w->OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
  QVERIFY(w->TrackBarPlay->isEnabled());
  auto spacePlaysAndStops = [&] {
    QVERIFY(Run("xdotool", {"key", "space"}));
    QTRY_VERIFY(w->PlayControl->Playing());
    QVERIFY(Run("xdotool", {"key", "space"}));
    QTRY_VERIFY(!w->PlayControl->Playing());
  };
  // Save without marks only says so; the focus stays on the button.
  QVERIFY(ClickUntil(CentreOf(w->BtnSave), [&] { return w->PanelState->isVisible(); }));
  QTRY_VERIFY(w->BtnSave->hasFocus());
  spacePlaysAndStops();
  QVERIFY(ClickUntil(CentreOf(w->CheckBoxBestQuality),
                     [&] { return w->CheckBoxBestQuality->hasFocus(); }));
  const bool best = w->CheckBoxBestQuality->isChecked();
  spacePlaysAndStops();
  QCOMPARE(w->CheckBoxBestQuality->isChecked(), best);
  // The language in force, so the texts stay.
  QVERIFY(
      ClickUntil(CentreOf(w->ImageLanguage), [&] { return w->PopupMenuLanguage->isVisible(); }));
  const QRect item = w->PopupMenuLanguage->actionGeometry(w->LanguageItems[0]);
  QVERIFY(ClickUntil(ServerPosition(w->PopupMenuLanguage) + item.center(),
                     [&] { return !w->PopupMenuLanguage->isVisible(); }));
  spacePlaysAndStops();
  QCOMPARE(w.Dialogs->SaveAsked, 0);
  QCOMPARE(w.Dialogs->OpenAsked, 0);
  QVERIFY(Run("xdotool", {"key", "Home"}));
  QTRY_COMPARE(w->State().CurrentPTS, int64_t{0});

  QVERIFY(ClickUntil(CentreOf(w->BtnSave), [&] { return w->BtnSave->hasFocus(); }));
  QVERIFY(Run("xdotool", {"key", "Right"}));
  QTRY_COMPARE(w->LabelPTS->Caption(), QString("00:00:00.400"));
  QVERIFY(ClickUntil(CentreOf(w->CheckBoxBestQuality),
                     [&] { return w->CheckBoxBestQuality->hasFocus(); }));
  QVERIFY(Run("xdotool", {"key", "i", "shift+Right", "bracketright"}));
  QTRY_COMPARE(w->State().ClipEnd, int64_t{440000});
  QCOMPARE(w->State().ClipStart, int64_t{400000});
  QCOMPARE(w->CheckBoxBestQuality->isChecked(), !best);
  QCOMPARE(w.Dialogs->SaveAsked, 0);
}

// Where the top-left corner of `widget` is on the screen: from the X server, or on Wayland found
// in a screenshot by the title strip.
QPoint OnScreen(QWidget* widget) {
  QWidget* window = widget->window();
  if (!OnWeston()) return ServerPosition(window) + widget->mapTo(window, QPoint(0, 0));
  QPoint at(-1, -1);
  (void)QTest::qWaitFor([&] { return (at = ClientOnScreen(window)).x() >= 0; }, 10000);
  return at + widget->mapTo(ClientArea(window), QPoint(0, 0));
}

// A crop drawn on the picture with the real mouse, a caption and back and forth, saved by a
// click on Save: the GIF is, byte for byte, clipmint-cli's of the same crop, clip and choices,
// and it holds the crop's size and the frames forward and back.
void DesktopTest::cropDrawnWithTheMouseIsSavedWithCaptionAndDirection() {
  TShownWindow w;
  w->OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
  QVERIFY(w->TrackBarPlay->isEnabled());
  // The clip 0.00 to 0.32 s: nine pictures, every one kept, at the crop's own size.
  w->BtnSetStart->click();
  for (int i = 0; i < 8; ++i) w->BtnNextFrame->click();
  w->BtnSetEnd->click();
  w->ComboBoxFrameCount->setCurrentIndex(0);
  w->ComboBoxSize->setCurrentIndex(0);
  emit w->ComboBoxSize->activated(0);
  w->ComboBoxDirection->setCurrentIndex(2);

  // From a quarter to three quarters of the picture (160 x 120 shown larger).
  const QSize shown = w->ImagePlay->size();
  const QPoint corner = OnScreen(w->ImagePlay);
  const QPoint from = corner + QPoint(shown.width() / 4, shown.height() / 4);
  // A drag a busy compositor drops leaves no crop: the hand draws it again.
  for (int tries = 0; tries < 3 && !w->State().Crop; ++tries) {
    DragOnScreen(from, QPoint(shown.width() / 2, shown.height() / 2));
    (void)QTest::qWaitFor([&] { return w->State().Crop.has_value(); }, 10000);
  }
  QVERIFY(w->State().Crop.has_value());
  const TCropRect crop = *w->State().Crop;
  QVERIFY2(std::abs(crop.X - 40) <= 3 && std::abs(crop.Y - 30) <= 3 &&
               std::abs(crop.Width - 80) <= 4 && std::abs(crop.Height - 60) <= 4,
           qPrintable(QString::fromStdString(CropGeometryText(crop))));

  // The caption on the crop's place, as the window draws it, is what the screen shows.
  const QImage plain = w->PanelPlayBk->grab().toImage();
  w->EditCaption->setText(QStringLiteral("字幕 ok"));
  const QImage captioned = w->PanelPlayBk->grab().toImage();
  QVERIFY(captioned != plain);
  const QPoint picture = OnScreen(w->PanelPlayBk);
  ParkPointerAwayFrom(QRect(picture, w->PanelPlayBk->size()));
  QPoint seen;
  QVERIFY(QTest::qWaitFor([&] { return (seen = Find(Screenshot(), captioned)).x() >= 0; }, 5000));
  QCOMPARE(seen, picture);

  QTemporaryDir dir;
  const QString saved = dir.filePath("window.gif");
  w.Dialogs->SaveAnswers << saved;
  ClickAt(OnScreen(w->BtnSave) + w->BtnSave->rect().center());
  QTRY_VERIFY_WITH_TIMEOUT(w.Dialogs->SaveAsked == 1 && !w->State().Busy, 60000);
  QCOMPARE(w.Dialogs->Errors, QStringList());
  std::string error;
  const auto gif = ct::ReadGifWithGiflib(saved.toStdString(), &error);
  QVERIFY2(gif, error.c_str());
  QCOMPARE(gif->screenWidth, crop.Width);
  QCOMPARE(gif->screenHeight, crop.Height);
  QCOMPARE(int(gif->frames.size()), 9 + 7);

  const QString cli = dir.filePath("cli.gif");
  QCOMPARE(QProcess::execute(QString::fromStdString((ct::BinDir() / "clipmint-cli").string()),
                             {QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()),
                              "-o", cli, "-q", "--end", "0.32", "--keep-every", "1", "--size",
                              "100", "--crop", QString::fromStdString(CropGeometryText(crop)),
                              "--direction", "bounce", "--caption", QStringLiteral("字幕 ok")}),
           0);
  QVERIFY(ct::ReadFileBytes(cli.toStdString()) == ct::ReadFileBytes(saved.toStdString()));

  // Play, started by a Space the display server delivers, goes back and forth as the GIF does:
  // the time shown rises to the clip's end and falls from there.
  QVERIFY(Run("xdotool", {"key", "space"}));
  QTRY_VERIFY(w->PlayControl->Playing());
  QStringList times;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000) {
    if (times.isEmpty() || times.last() != w->LabelPTS->Caption()) times << w->LabelPTS->Caption();
    QTest::qWait(5);
  }
  QVERIFY(Run("xdotool", {"key", "space"}));
  QTRY_VERIFY(!w->PlayControl->Playing());
  // The first time may be the one shown before play began.
  const qsizetype end = times.indexOf(QStringLiteral("00:00:00.320"), 1);
  QVERIFY2(end > 0 && end + 1 < times.size() && times[end - 1] < times[end] &&
               times[end + 1] < times[end],
           qPrintable(times.join(' ')));
}

// After an export the result line's Copy, clicked as a user clicks, puts the file on the
// desktop's clipboard for other programs (a file manager's list, a chat's picture), and Show in
// folder asks the session bus's file manager to show it. The test runs under a session bus of its
// own (dbus-run-session), where it plays the file manager.
void DesktopTest::resultHandsTheFileOn() {
  TShownWindow w;
  QTemporaryDir temp;
  const QString gif = temp.filePath("clip one.gif");
  w->OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
  w->BtnSetStart->click();
  for (int i = 0; i < 10; ++i) w->BtnNextFrame->click();
  w->BtnSetEnd->click();
  w->ComboBoxSize->setCurrentIndex(4);
  w.Dialogs->SaveAnswers << gif;
  w->BtnSave->click();
  QVERIFY(w->BtnCopy->isVisible());
  QFile file(gif);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  QVERIFY(bytes.startsWith("GIF89a"));

  auto clickOn = [](QWidget* button) { ClickAt(OnScreen(button) + button->rect().center()); };
  // A click the compositor drops on a busy machine is clicked again; copying twice is harmless.
  // The box has gone by then (its time ran out with the pointer elsewhere): saving again shows it.
  std::optional<QByteArray> types;
  bool copied = false;
  for (int tries = 0; tries < 3 && !copied; ++tries) {
    if (!w->BtnCopy->isVisible()) {
      w.Dialogs->SaveAnswers << gif;
      w->BtnSave->click();
    }
    clickOn(w->BtnCopy);
    copied = QTest::qWaitFor(
        [&] {
          types = ClipboardAs();
          return types && types->contains("image/gif");
        },
        10000);
  }
  QVERIFY2(copied, types ? types->constData() : "no clipboard");
  const QByteArray uri = QUrl::fromLocalFile(gif).toEncoded();
  QVERIFY(uri.endsWith("/clip%20one.gif"));
  for (const char* type : {"text/uri-list", "x-special/gnome-copied-files", "image/gif"})
    QVERIFY2(types->split('\n').contains(type), types->constData());
  QCOMPARE(ClipboardAs("text/uri-list"), std::optional<QByteArray>(uri + "\r\n"));
  QCOMPARE(ClipboardAs("x-special/gnome-copied-files"), std::optional<QByteArray>("copy\n" + uri));
  const std::optional<QByteArray> picture = ClipboardAs("image/gif");
  QVERIFY(picture);
  QVERIFY2(*picture == bytes, qPrintable(QString::number(picture->size())));

  // The file manager: a connection of its own on the session bus, as another program's.
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file manager");
  ct::TFakeFileManager manager;
  QVERIFY2(manager.Serve(bus), "run under dbus-run-session, where no file manager runs");
  if (!w->BtnShowInFolder->isVisible()) {  // the box went while the clipboard was read
    w.Dialogs->SaveAnswers << gif;
    w->BtnSave->click();
  }
  clickOn(w->BtnShowInFolder);
  QTRY_COMPARE(manager.Shown, QList<QStringList>{{QString::fromLatin1(uri)}});
  QDBusConnection::disconnectFromBus("file manager");
}

// Fit for in the real window: the More page opened by a click the X server delivers, a typed
// limit the choices exceed shown in the warning colour on the screen, and Save as GIF, clicked,
// writing a GIF within the limit and saying what it changed.
void DesktopTest::fitForWarnsAndSavesWithinTheLimitOnScreen() {
  if (!OnX11()) QSKIP("X11 only");
  TShownWindow w;
  w->OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
  w->BtnSetStart->click();
  for (int i = 0; i < 30; ++i) w->BtnNextFrame->click();
  w->BtnSetEnd->click();
  w->ComboBoxSize->setCurrentIndex(0);
  w->ComboBoxFrameCount->setCurrentIndex(0);
  w->ComboBoxColor->setCurrentIndex(6);
  QVERIFY(ClickUntil(CentreOf(w->BtnMore), [&] { return w->PanelMore->isVisible(); }));
  w->ComboBoxFitFor->setCurrentIndex(w->ComboBoxFitFor->count() - 1);
  w->SpinEditFitSize->setValue(20);
  QVERIFY(ClickUntil(CentreOf(w->BtnMoreDone), [&] { return !w->PanelMore->isVisible(); }));
  QTRY_VERIFY_WITH_TIMEOUT(w->LabelGifEstimate->OverLimit(), 60000);
  QVERIFY(w->LabelGifEstimate->Caption().endsWith(QStringLiteral(" of 20 kB")));
  // The estimate's text on the screen is red.
  QTest::qWait(200);
  const QImage screen = Screenshot();
  const QRect onScreen(OnScreen(w->LabelGifEstimate), w->LabelGifEstimate->size());
  int red = 0;
  for (int y = onScreen.top(); y <= onScreen.bottom(); ++y)
    for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
      const QColor c = screen.pixelColor(x, y);
      red += c.red() > 140 && c.green() < 90 && c.blue() < 90;
    }
  QVERIFY2(red > 10, qPrintable(QString::number(red)));

  QTemporaryDir dir;
  const QString file = dir.filePath("fit.gif");
  w.Dialogs->SaveAnswers << file;
  QVERIFY(ClickUntil(CentreOf(w->BtnSave), [&] { return w->LabelNotice->isVisible(); }));
  QVERIFY2(w->LabelNotice->Caption().contains(QStringLiteral("Fitted to 20 kB: ")),
           qPrintable(w->LabelNotice->Caption()));
  QVERIFY(QFileInfo(file).size() > 0);
  QVERIFY(QFileInfo(file).size() <= 20000);
  std::string error;
  QVERIFY2(ct::ReadGifWithGiflib(file.toStdString(), &error), error.c_str());
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
