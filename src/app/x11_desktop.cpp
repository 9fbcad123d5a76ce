/*
 * Uses the X server connection held by Qt's xcb platform to find a running compositing manager,
 * stack one window below another, hand a window move to the window manager, and learn when the
 * compositor changes. Each part reports false or does nothing when the platform is not xcb or the
 * build lacks xcb. The compositor is known by whoever owns the _NET_WM_CM_S selection for the
 * display's screen. That atom is cached once and is shared by X11Composites and TCompositorWatch.
 */
#include "app/x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb) && defined(CLIPMINT_HAVE_XCB)
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#define CLIPMINT_X11 1
#endif

namespace clipmint {

#ifdef CLIPMINT_X11
namespace {

// xcb replies are malloc'd and belong to the caller; TReply frees them on every return path.
struct TFreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFreeReply>;

xcb_connection_t* Connection() {
  // Under another platform Qt holds no X connection, even if an X server is reachable.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The screen number of an X display name such as ":0" or "host:1.2".
int ScreenOfDisplayName(const QByteArray& name) {
  // ":0" has no dot and gives 0; "host:1.2" gives 2. The search starts at the last colon, so
  // "a.b:0" ignores the host's dot and gives 0. A bad or negative number also gives 0.
  const int colon = name.lastIndexOf(':');
  const int dot = name.indexOf('.', colon < 0 ? 0 : colon);
  if (dot < 0) return 0;
  bool ok = false;
  const int screen = name.mid(dot + 1).toInt(&ok);
  return ok && screen >= 0 ? screen : 0;
}

xcb_atom_t CompositorSelection(xcb_connection_t* connection) {
  // Only a successful lookup is cached; a failed one stays NONE and is retried on the next call.
  static xcb_atom_t selection = XCB_ATOM_NONE;
  if (selection != XCB_ATOM_NONE) return selection;
  const QByteArray name =
      "_NET_WM_CM_S" + QByteArray::number(ScreenOfDisplayName(qgetenv("DISPLAY")));
  // only_if_exists is 0, so the atom is created if needed and the owner query can still run before
  // any compositor starts.
  const TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
      nullptr));
  if (atom) selection = atom->atom;
  return selection;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr));
  return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The child of the root window that holds `window`: a reparenting window manager's frame.
xcb_window_t OutermostWindow(xcb_connection_t* connection, xcb_window_t window) {
  // The climb stops when the parent is the root or a query fails. Sixteen levels bound the loop,
  // and the window reached so far is returned.
  for (int depth = 0; depth < 16; ++depth) {
    const TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root) return window;
    window = tree->parent;
  }
  return window;
}

}  // namespace
#endif

bool X11Composites() {
#ifdef CLIPMINT_X11
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const xcb_atom_t selection = CompositorSelection(connection);
  if (selection == XCB_ATOM_NONE) return false;
  const TReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
#else
  return false;
#endif
}

bool X11StackBelow(QWidget* lower, QWidget* upper) {
#ifdef CLIPMINT_X11
  xcb_connection_t* connection = Connection();
  if (!connection || !lower || !upper || !lower->windowHandle() || !upper->windowHandle())
    return false;
  // The sibling is upper's outermost window, so that under a reparenting window manager lower is
  // placed against upper's frame. True only means the request was sent.
  const uint32_t values[] = {OutermostWindow(connection, xcb_window_t(upper->winId())),
                             XCB_STACK_MODE_BELOW};
  xcb_configure_window(connection, xcb_window_t(lower->winId()),
                       XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  xcb_flush(connection);
  return true;
#else
  (void)lower;
  (void)upper;
  return false;
#endif
}

bool X11StartMove(QWidget* window, QPoint globalPress, Qt::MouseButton button) {
#ifdef CLIPMINT_X11
  xcb_connection_t* connection = Connection();
  if (!connection || !window || !window->windowHandle()) return false;
  const xcb_window_t root = RootWindow(connection);
  const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
  const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
  if (moveResize == XCB_ATOM_NONE || supported == XCB_ATOM_NONE) return false;
  // Only a window manager that lists the request in _NET_SUPPORTED carries it out.
  const TReply<xcb_get_property_reply_t> list(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
      nullptr));
  // Only a list of 32-bit atoms is read, so the byte length divided by 4 gives the count.
  if (!list || list->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
  const int count = xcb_get_property_value_length(list.get()) / 4;
  if (std::find(atoms, atoms + count, moveResize) == atoms + count) return false;

  // X numbers the buttons left 1, middle 2, right 3; any other Qt button is sent as left.
  const uint32_t xButton = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window->winId());
  message.type = moveResize;
  message.data.data32[0] = uint32_t(globalPress.x());
  message.data.data32[1] = uint32_t(globalPress.y());
  message.data.data32[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  message.data.data32[3] = xButton;
  message.data.data32[4] = 1;  // asked by an ordinary program
  // The press gave this program the pointer; the window manager needs it for the move.
  xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  // As EWMH requires, the request goes to the root window with the substructure masks, where the
  // window manager listens.
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  return true;
#else
  (void)window;
  (void)globalPress;
  (void)button;
  return false;
#endif
}

TCompositorWatch::TCompositorWatch(QObject* parent) : QObject(parent) {
#ifdef CLIPMINT_X11
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
  const xcb_atom_t selection = CompositorSelection(connection);
  if (!xfixes || !xfixes->present || selection == XCB_ATOM_NONE) return;
  // The server speaks XFixes to a client only after it asked for a version.
  const TReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
      connection,
      xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
      nullptr));
  if (!version) return;
  xcb_xfixes_select_selection_input(connection, RootWindow(connection), selection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(connection);
  // XFixes event codes start at the extension's first_event. A non-negative xfixesEvent_ tells the
  // filter and the destructor that the watch is installed.
  xfixesEvent_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
  qGuiApp->installNativeEventFilter(this);
#endif
}

TCompositorWatch::~TCompositorWatch() {
  if (xfixesEvent_ >= 0 && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool TCompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef CLIPMINT_X11
  if (xfixesEvent_ < 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit of response_type flags events that came by SendEvent, so it is masked off.
  // Returning false lets Qt still handle the event.
  if ((event->response_type & 0x7F) == xfixesEvent_) emit changed();
#else
  (void)eventType;
  (void)message;
#endif
  return false;
}

}  // namespace clipmint
