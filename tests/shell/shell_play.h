#pragma once

#include <QBackingStore>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/event_pump.h"
#include "shell/game_window.h"
#include "shell/running_game.h"
#include "tests/shell/qt_printers.h"
#include "tests/support/step_time.h"
#include "tests/support/wait.h"

namespace velquo::testing {

// The whole game in its real window on the offscreen platform, on a manual clock: every due
// tick is delivered through the shell's pump, which syncs the buttons and repaints. The
// browser request is recorded instead of handed to a browser.
class ShellPlay {
  public:
    ShellPlay()
        : session(clock,
                  [this](const game::BrowserRequest& r) { requests.emplace_back(r.address); }),
          runtime(session.runtime),
          pump(session.pump),
          desktop(session.desktop) {
        runtime.observe([this](const runtime::Delivered& d) {
            if (d.binding.event == runtime::Event::Click)
                clicks.push_back(d.binding.control);
        });
        session.start();
        window().activateWindow();
        activated = QTest::qWaitForWindowActive(&window());
    }

    shell::GameWindow& window() { return *pump.window(); }
    scene::Form& form() { return runtime.form(); }
    scene::Control& operator()(const char* name) { return form()(name); }
    scene::Control& operator()(const char* array, int index) { return form()(array, index); }
    QPushButton* button(const char* name) {
        return window().findChild<QPushButton*>(QString::fromUtf8(name));
    }
    bool running(const char* timer) { return runtime.running(timer); }

    // Moves time to `t`, delivering every tick due on the way alone, as the pump's timer does.
    void runUntil(std::int64_t t) {
        stepTo(runtime, clock, t, [this] {
            pump.deliverDueTicks();
            if (afterTick)
                afterTick();
        });
    }
    void advance(std::int64_t ms) { runUntil(clock.nowMs() + ms); }
    // Advances 10 ms at a time until `done()` holds; fails the test naming `what` when a
    // broken rule keeps it from ever holding.
    template <class Done>
    void advanceUntil(const std::string& what, Done done) {
        waitFor(
            what, [this] { return clock.nowMs(); }, [this] { advance(10); }, done);
    }

    // Stops the meter at `segment` and plays on to the start of the lap; returns the moment
    // the lap started. Segment 4 chooses the fast class and Go's own start place, 2 the
    // middle place (Go1) and 0 the far one (Go2).
    std::int64_t playToLap(int segment = 4) {
        const std::string shown = std::to_string(segment);
        advanceUntil("the meter to show " + shown, [&] { return (*this)("Tem").text == shown; });
        QTest::mouseClick(button("Stopu"), Qt::LeftButton);
        advanceUntil("Timer2 to start the lap", [this] { return running("Timer2"); });
        return clock.nowMs();
    }
    // From the start of the lap: a Go 850 ms in lands while segment 23 is lit.
    void catchTheCo2(std::int64_t lapStart) {
        runUntil(lapStart + 850);
        QTest::mouseClick(button("Go"), Qt::LeftButton);
        advanceUntil("Timer5 to stop", [this] { return !running("Timer5"); });
    }
    // A Go after the lap has ended always misses.
    void miss(std::int64_t lapStart) {
        runUntil(lapStart + 2100);
        QTest::mouseClick(button("Go"), Qt::LeftButton);
        advanceUntil("Timer5 to stop", [this] { return !running("Timer5"); });
    }

    // A fresh paint of the whole window, buttons included.
    QImage frame() { return window().grab().toImage(); }
    // What the window's backing store holds now: the result of every repaint so far, at the
    // screen's density.
    QImage screen() { return *static_cast<const QImage*>(window().backingStore()->paintDevice()); }

    runtime::ManualClock clock;
    std::vector<std::string> requests;  // the address of every browser request
    std::vector<std::string> clicks;
    shell::RunningGame session;
    runtime::Runtime& runtime;
    shell::EventPump& pump;
    const shell::ShellDesktop& desktop;
    std::function<void()> afterTick;
    bool activated = false;
};

}  // namespace velquo::testing
