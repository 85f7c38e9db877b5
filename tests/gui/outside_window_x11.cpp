// The outside window on a real X display (Xvfb): this program acts as the
// window manager and sees the requests rekovo sends for a window of another
// client, and none for a window of another title.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QGuiApplication>

#include "controls/outside_window.h"

using namespace rekovo;

namespace {

// Counts failed checks over the whole run; main turns it into the exit status.
int failures = 0;

// A failed check is printed and the run goes on, so one run reports every check that fails.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 lets the server create the atom if no client has named it yet. Waiting for the reply
    // also makes the server work through what this connection sent before.
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_window_t TitledWindow(xcb_connection_t* c, xcb_screen_t* screen, const char* title) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // The title is set before the window is mapped, as plain 8-bit text in WM_NAME.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(std::strlen(title)), title);
    xcb_map_window(c, window);
    xcb_flush(c);
    return window;
}

// What the window manager was asked about `window` within a second.
struct Requests {
    bool iconify = false;
    bool map = false;
    // Must stay false: it shows that a command reached a window whose title does not match.
    bool other = false;  // anything about another window
};

Requests Collect(xcb_connection_t* wm, xcb_window_t window, xcb_atom_t changeState) {
    Requests seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Runs for the full second even after a hit, so that a late request for another window is
    // still seen.
    while (std::chrono::steady_clock::now() < until) {
        xcb_generic_event_t* event = xcb_poll_for_event(wm);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The top bit marks events sent by another client, as these client messages are; it is
        // masked off so that the type compares equal.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == changeState && message->window == window &&
                message->data.data32[0] == 3)
                seen.iconify = true;
            else if (message->window != window)
                seen.other = true;
        } else if (type == XCB_MAP_REQUEST) {
            auto* request = reinterpret_cast<xcb_map_request_event_t*>(event);
            (request->window == window ? seen.map : seen.other) = true;
        }
        // xcb hands over each event as allocated memory that the caller frees.
        std::free(event);
    }
    return seen;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    // A second connection is needed because the server does not redirect a client's own map
    // requests back to it.
    xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t outside = TitledWindow(other, screen, kOutsideWindowTitle);
    TitledWindow(other, screen, "Macromedia Flash Player 8 (2)");
    // Waiting for a reply makes the server finish creating and mapping both windows before the
    // redirection below. Otherwise their own mapping could arrive as map requests and set `other`.
    std::free(
        xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // both exist now
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server grants this redirection to one client at a time, so the display must have no
    // window manager of its own.
    xcb_change_window_attributes(wm, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(wm);
    const xcb_atom_t changeState = Atom(wm, "WM_CHANGE_STATE");

    Check(CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Minimise) == 1,
          "one window carries the title exactly");
    Requests minimised = Collect(wm, outside, changeState);
    Check(minimised.iconify, "the window manager is asked to iconify it");
    Check(!minimised.other, "no other window is touched");
    // Mapping a window that is already mapped does nothing, so without this Restore would cause no
    // map request. The unmap notice it produces is of a type Collect ignores.
    xcb_unmap_window(wm, outside);  // as the window manager would
    xcb_flush(wm);

    Check(CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Restore) == 1,
          "the window is found again at the end");
    Requests restored = Collect(wm, outside, changeState);
    Check(restored.map, "it is mapped again");
    Check(!restored.other, "no other window is touched");

    Check(CommandWindowsTitled(QStringLiteral("No such window"), WindowCommand::Minimise) == 0,
          "no window, no request");
    xcb_disconnect(wm);
    xcb_disconnect(other);
    std::fprintf(stderr, "%d failures\n", failures);
    // The count itself is not returned, as an exit status keeps only its low 8 bits and 256
    // failures would read as success.
    return failures == 0 ? 0 : 1;
}
