#pragma once

// Presses through the X server while this process is stopped, as a busy desktop stops a game:
// another process stops this one (SIGSTOP), sends the press as real input (XTest) and lets it
// go on (SIGCONT), each at a moment on the monotonic clock. Only the X server's own time says
// when the press came; this process learns of it only once it runs again.
//
// The presser is forked, so it must be made before any thread starts, with DISPLAY set.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

// Xlib's macros (Bool, Status, ...) clash with Qt's names: include this after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velquo::testing {

inline std::int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

class StallPresser {
  public:
    enum class Input : int { LeftButton, Space };
    // Moments on the monotonic clock, in microseconds. With stopAtUs 0 nothing is stopped.
    struct Plan {
        std::int64_t stopAtUs = 0;
        std::int64_t pressAtUs = 0;
        std::int64_t goOnAtUs = 0;
        int x = 0, y = 0;  // where the pointer goes first, for a button
        Input input = Input::LeftButton;
    };
    // When the press and release went to the server: its stamp lies between the two moments.
    struct Pressed {
        std::int64_t sentUs = 0;
        std::int64_t doneUs = 0;
    };

    StallPresser() {
        int plans[2], results[2];
        if (pipe(plans) != 0 || pipe(results) != 0)
            return;
        const pid_t game = getpid();
        child_ = fork();
        if (child_ == 0) {
            close(plans[1]);
            close(results[0]);
            serve(game, plans[0], results[1]);
        }
        close(plans[0]);
        close(results[1]);
        plans_ = plans[1];
        results_ = results[0];
        fcntl(results_, F_SETFL, O_NONBLOCK);
    }
    ~StallPresser() {
        if (child_ <= 0)
            return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        close(plans_);
        close(results_);
    }
    StallPresser(const StallPresser&) = delete;
    StallPresser& operator=(const StallPresser&) = delete;

    bool ok() const { return child_ > 0; }
    void send(const Plan& plan) {
        [[maybe_unused]] const auto n = write(plans_, &plan, sizeof plan);
    }
    // The last plan's press, once it was made.
    std::optional<Pressed> pressed() {
        Pressed p;
        if (read(results_, &p, sizeof p) != sizeof p)
            return std::nullopt;
        return p;
    }

  private:
    static void sleepUntil(std::int64_t us) {
        const timespec when{static_cast<time_t>(us / 1'000'000),
                            static_cast<long>(us % 1'000'000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
        }
    }

    [[noreturn]] static void serve(pid_t game, int plans, int results) {
        // It goes with the game, and a busy machine must not make it late to its own plan.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setpriority(PRIO_PROCESS, 0, -10);
        Display* d = XOpenDisplay(nullptr);
        if (!d)
            _exit(1);
        const unsigned space = XKeysymToKeycode(d, XK_space);
        Plan plan;
        while (read(plans, &plan, sizeof plan) == sizeof plan) {
            if (plan.input == Input::LeftButton) {
                XTestFakeMotionEvent(d, -1, plan.x, plan.y, 0);
                XSync(d, False);
            }
            if (plan.stopAtUs > 0) {
                sleepUntil(plan.stopAtUs);
                kill(game, SIGSTOP);
            }
            sleepUntil(plan.pressAtUs);
            Pressed p;
            p.sentUs = monotonicUs();
            if (plan.input == Input::LeftButton) {
                XTestFakeButtonEvent(d, 1, True, 0);
                XTestFakeButtonEvent(d, 1, False, 0);
            } else {
                XTestFakeKeyEvent(d, space, True, 0);
                XTestFakeKeyEvent(d, space, False, 0);
            }
            XSync(d, False);
            p.doneUs = monotonicUs();
            if (plan.stopAtUs > 0) {
                sleepUntil(plan.goOnAtUs);
                kill(game, SIGCONT);
            }
            [[maybe_unused]] const auto n = write(results, &p, sizeof p);
        }
        _exit(0);
    }

    pid_t child_ = -1;
    int plans_ = -1;
    int results_ = -1;
};

}  // namespace velquo::testing
