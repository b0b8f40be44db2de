#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace velquo::bench {

// Waits until the X server has handled every request this program's Qt sent so far, the
// window's last frame among them: a frame counts as shown once the server has it.
inline void waitForTheServer() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace velquo::bench
