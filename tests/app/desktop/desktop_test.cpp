// The real window on real display servers, started by run-on-desktop: Xvfb without a window
// manager, Xvfb with openbox, and weston. Pointer and keyboard come from xdotool and wmctrl
// through the X server, as a user's would, so the window manager sees and handles them. Which
// desktop this is comes from CLIPMINT_DESKTOP; tests for other desktops skip. Each test runs on
// a display of its own (see tests/CMakeLists.txt), so no window manager state carries over.
#include <xcb/xcb.h>

#include <QProcess>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/frm_video_to_gif.h"
#include "app/shadow.h"
#include "app/support/scripted_dialogs.h"
#include "support/test_support.h"

using namespace clipmint;
namespace ct = clipmint::test;

namespace {

QString Desktop() { return qEnvironmentVariable("CLIPMINT_DESKTOP"); }
bool OnX11() { return Desktop().startsWith(QLatin1String("x11")); }
bool WithWindowManager() { return Desktop() == QLatin1String("x11-openbox"); }

bool Run(const QString& program, const QStringList& arguments) {
  return QProcess::execute(program, arguments) == 0;
}

// Presses and releases a mouse button at a point of the screen through the X server.
void ClickAt(QPoint at, int button = 1) {
  QVERIFY(Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())}));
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

// Drags the title strip of `window` by `delta` with the left button, in steps a hand would take.
void DragTitle(QWidget* window, QPoint grab, QPoint delta) {
  const QPoint at = ServerPosition(window) + grab;
  auto x = [](int v) { return QString::number(v); };
  QVERIFY(Run("xdotool", {"mousemove", x(at.x()), x(at.y()), "mousedown", "1"}));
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

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
