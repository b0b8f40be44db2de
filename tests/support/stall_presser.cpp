/*
 * Runs the forked child that turns each Plan read from one pipe into real X input and answers with
 * a Pressed on another. For each plan it moves the pointer, stops the game if asked, presses, and
 * lets the game go on, sleeping to absolute moments in between.
 */
#include "tests/support/stall_presser.h"

#include <sys/prctl.h>
#include <sys/resource.h>

// Xlib's macros (Bool, Status, KeyPress, ...) clash with Qt's names: it stays in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velquo::testing {

namespace {

// The deadline is absolute, so a sleep cut short by a signal resumes without drifting, and a
// moment already past returns at once.
void sleepUntil(std::int64_t us) {
    const timespec when{static_cast<time_t>(us / 1'000'000),
                        static_cast<long>(us % 1'000'000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
    }
}

}  // namespace

void StallPresser::serve(pid_t game, int plans, int results) {
    // It goes with the game, and a busy machine must not make it late to its own plan.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpriority(PRIO_PROCESS, 0, -10);
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        _exit(1);
    const unsigned space = XKeysymToKeycode(d, XK_space);
    const unsigned enter = XKeysymToKeycode(d, XK_Return);
    Plan plan;
    while (read(plans, &plan, sizeof plan) == sizeof plan) {
        if (plan.input == Input::LeftButton) {
            // The pointer is moved before the stop, and the sync makes sure the server has handled
            // it by then.
            XTestFakeMotionEvent(d, -1, plan.x, plan.y, 0);
            XSync(d, False);
        }
        Pressed p;
        if (plan.stopAtUs > 0) {
            sleepUntil(plan.stopAtUs);
            kill(game, SIGSTOP);
            p.stoppedUs = monotonicUs();
        }
        sleepUntil(plan.pressAtUs);
        p.sentUs = monotonicUs();
        if (plan.input == Input::LeftButton) {
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
        } else {
            const unsigned key = plan.input == Input::Space ? space : enter;
            XTestFakeKeyEvent(d, key, True, 0);
            XTestFakeKeyEvent(d, key, False, 0);
        }
        // Waits until the server has handled press and release, so doneUs is a true upper bound
        // for their stamps.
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

}  // namespace velquo::testing
