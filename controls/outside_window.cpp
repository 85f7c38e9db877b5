#include "controls/outside_window.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QGuiApplication>

namespace rekovo {

const char* const kOutsideWindowTitle = "Macromedia Flash Player 8";

namespace {

constexpr uint32_t kIconicState = 3;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::string value;
    if (reply && reply->format == 8)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// The title as the window manager shows it: the UTF-8 name, else the old one.
std::string Title(xcb_connection_t* connection, xcb_window_t window) {
    const std::string name = Property(connection, window, Atom(connection, "_NET_WM_NAME"));
    return name.empty() ? Property(connection, window, XCB_ATOM_WM_NAME) : name;
}

// The managed windows when a window manager lists them, else the root's children.
std::vector<xcb_window_t> TopLevelWindows(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<xcb_window_t> windows;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, Atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW,
                         0, 4096),
        nullptr);
    if (list && list->format == 32 && xcb_get_property_value_length(list) > 0) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        windows.assign(ids, ids + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    if (!windows.empty()) return windows;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return windows;
}

// The ICCCM request to iconify: WM_CHANGE_STATE to the root, for the window manager.
void Minimise(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "WM_CHANGE_STATE");
    event.data.data32[0] = kIconicState;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

int CommandWindowsTitled(const QString& title, WindowCommand command) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return 0;
    xcb_connection_t* connection = x11->connection();
    const std::string wanted = title.toStdString();
    int count = 0;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screen.rem; xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        for (xcb_window_t window : TopLevelWindows(connection, root)) {
            if (Title(connection, window) != wanted) continue;
            ++count;
            if (command == WindowCommand::Minimise)
                Minimise(connection, root, window);
            else
                xcb_map_window(connection, window);  // an iconic window is restored by mapping it
        }
    }
    xcb_flush(connection);
    return count;
}

}  // namespace rekovo
