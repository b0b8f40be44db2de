/*
 * Forks a process that listens on a spare X display number and copies bytes both ways between each
 * client that connects there and the real server. The constructor picks the number and starts the
 * child, and hold() sends it a time window down a pipe. While the clock is inside that window, the
 * child's poll loop stops asking for the server's data, so it queues up in the socket. After the
 * fork the two processes share only the pipe and the monotonic clock.
 */
#include "tests/support/display_relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace velquo::testing {

namespace {

// Parent and child read the same clock, so moments can cross the pipe as plain numbers. Part
// microseconds are cut off: 2 s and 5,000,999 ns give 2,005,000.
std::int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

// An X display's socket: the abstract one, which xcb tries first on Linux.
sockaddr_un displaySocket(int number, socklen_t& length) {
    // The first byte of sun_path stays zero, which makes the address abstract. The length must end
    // with the name, because trailing zeros would count as part of it: display 300 has a
    // 19-character name, so 2 + 1 + 19 = 22.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(a.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}

bool writeAll(int fd, const char* data, ssize_t n) {
    while (n > 0) {
        // A stream socket may take fewer bytes than offered, so the rest is offered again until
        // none is left.
        const ssize_t w = write(fd, data, static_cast<std::size_t>(n));
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Half-open, in microseconds: the default 0 to 0 holds nothing. It crosses the pipe as raw bytes.
struct Window {
    std::int64_t fromUs = 0, untilUs = 0;
};

[[noreturn]] void serve(int listener, int server, int control) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    Window held;
    char buffer[65536];
    for (;;) {
        const std::int64_t now = monotonicUs();
        const bool holding = now >= held.fromUs && now < held.untilUs;
        std::vector<pollfd> fds{{listener, POLLIN, 0}, {control, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            // Held: what the server sends waits in its socket.
            fds.push_back({p.server, static_cast<short>(holding ? 0 : POLLIN), 0});
        }
        // Wakes when a hold begins or ends.
        const std::int64_t next = now < held.fromUs ? held.fromUs : holding ? held.untilUs : -1;
        // Adding 1 keeps poll from waking just short of the moment and spinning: 2500 us left
        // gives 3 ms. With no hold ahead, -1 sleeps until a descriptor is ready.
        poll(fds.data(), fds.size(), next < 0 ? -1 : static_cast<int>((next - now) / 1000 + 1));
        if (fds[1].revents & POLLIN) {
            // A new window replaces the old one whole; holds do not add up.
            if (read(control, &held, sizeof held) != sizeof held)
                _exit(0);
        }
        if (fds[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            const int toServer = client < 0 ? -1 : socket(AF_UNIX, SOCK_STREAM, 0);
            socklen_t length = 0;
            const sockaddr_un a = displaySocket(server, length);
            if (toServer >= 0 &&
                connect(toServer, reinterpret_cast<const sockaddr*>(&a), length) == 0)
                pairs.push_back({client, toServer});
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const pollfd& fromClient = fds[2 + 2 * i];
            const pollfd& fromServer = fds[3 + 2 * i];
            bool over = false;
            for (const auto& [from, to] : {std::pair{&fromClient, pairs[i].server},
                                           std::pair{&fromServer, pairs[i].client}}) {
                // Once one direction has ended, the other is skipped, as both sockets are about to
                // be closed.
                if (over || !(from->revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = read(from->fd, buffer, sizeof buffer);
                over = n <= 0 || !writeAll(to, buffer, n);
            }
            if (over) {
                close(pairs[i].client);
                close(pairs[i].server);
            } else {
                open.push_back(pairs[i]);
            }
        }
        pairs = std::move(open);
    }
}

}  // namespace

DisplayRelay::DisplayRelay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return;
    // atoi stops at a screen suffix, so ":1.0" gives 1.
    const int server = std::atoi(display + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0)
        return;
    // The first display number that nothing listens on.
    int number = 300;
    for (; number < 400; ++number) {
        socklen_t length = 0;
        const sockaddr_un a = displaySocket(number, length);
        // Binding a name already in use fails and leaves the socket unbound, so the same socket
        // can try the next number.
        if (bind(listener, reinterpret_cast<const sockaddr*>(&a), length) == 0)
            break;
    }
    int control[2];
    if (number == 400 || listen(listener, 8) != 0 || pipe(control) != 0) {
        close(listener);
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        close(control[1]);
        serve(listener, server, control[0]);
    }
    close(listener);
    close(control[0]);
    control_ = control[1];
    display_ = ":" + std::to_string(number);
}

DisplayRelay::~DisplayRelay() {
    if (child_ <= 0)
        return;
    // The child loops for ever, so it is killed first; waitpid then reaps it.
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(control_);
}

void DisplayRelay::hold(std::int64_t fromUs, std::int64_t untilUs) {
    const Window w{fromUs, untilUs};
    [[maybe_unused]] const auto n = write(control_, &w, sizeof w);
}

}  // namespace velquo::testing
