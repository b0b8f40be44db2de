#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "scene/art_decoding.h"
#include "tests/support/delivery_printer.h"
#include "tests/support/step_time.h"
#include "tests/support/wait.h"

namespace velquo::testing {

// The window as a core test sees it: a client height the test sets, and a record of every
// browser request the game makes.
class TestWindow final : public game::Desktop {
  public:
    struct Request {
        std::intptr_t owner;
        std::string verb;
        std::string address;
        bool noParameters;
        bool noDirectory;
        int showCommand;
    };

    float height = 8520;
    std::intptr_t handle = 0x5e1f;
    std::vector<Request> requests;

    float scaleHeight() const override { return height; }
    std::intptr_t windowHandle() const override { return handle; }
    game::OpenAddress recorder() {
        return [this](const game::BrowserRequest& r) {
            requests.push_back({r.owner, r.verb, r.address, r.parameters == nullptr,
                                r.directory == nullptr, r.showCommand});
        };
    }
};

// One delivered event: which binding ran, when, and in which load.
struct Delivered {
    std::string control;
    std::int64_t atMs;
    std::uint64_t load;
};

// The built-in pictures, decoded once for every game of a test run, as the window decodes
// them once for every load of its run: decoding is most of the work of a load.
inline const scene::DecodedArt& decodedArt() {
    static const scene::DecodedArt art = scene::decodeArt();
    return art;
}

// The whole game on a manual clock, driven the way a player drives it: click("Stopu"),
// advance(300), then read the scene.
class Play {
  public:
    Play()
        : runtime(clock, [] { return scene::buildForm(decodedArt()); }),
          game(runtime, desktop, desktop.recorder()) {
        runtime.bind(game.bindings());
        runtime.observe([this](const runtime::Delivered& d) {
            log.push_back({d.binding.control, d.atUs / 1000, d.load});
            if (onDelivery)
                onDelivery(d);
        });
        runtime.show();
    }

    scene::Form& form() { return runtime.form(); }
    scene::Control& operator()(const char* name) { return runtime.form()(name); }
    scene::Control& operator()(const char* array, int index) {
        return runtime.form()(array, index);
    }
    std::int64_t now() const { return clock.nowMs(); }

    // Moves time to `t`, stopping at every due tick on the way and delivering it alone.
    void runUntil(std::int64_t t) {
        stepTo(runtime, clock, t, [this] {
            runtime.deliverNextTick();
            if (afterEvent)
                afterEvent();
        });
    }
    void advance(std::int64_t ms) { runUntil(clock.nowMs() + ms); }

    // A press, at `atMs` if it was made earlier than the loop got to it.
    runtime::Delivery click(const char* button, std::optional<std::int64_t> atMs = {}) {
        runtime::Delivery d =
            runtime.click(button, atMs ? std::optional(*atMs * 1000) : std::nullopt);
        if (afterEvent)
            afterEvent();
        return d;
    }

    // Times at which `control`'s binding ran, counted from `since`.
    std::vector<std::int64_t> deliveries(const std::string& control, std::int64_t since = 0) const {
        std::vector<std::int64_t> times;
        for (const Delivered& d : log) {
            if (d.control == control && d.atMs >= since)
                times.push_back(d.atMs - since);
        }
        return times;
    }

    // The first and the last time `control`'s binding ran, counted from `since`; none if it
    // never ran, so that a test compares instead of reading past an empty record.
    std::optional<std::int64_t> firstDelivery(const std::string& control,
                                              std::int64_t since = 0) const {
        const std::vector<std::int64_t> times = deliveries(control, since);
        return times.empty() ? std::nullopt : std::optional(times.front());
    }
    std::optional<std::int64_t> lastDelivery(const std::string& control,
                                             std::int64_t since = 0) const {
        const std::vector<std::int64_t> times = deliveries(control, since);
        return times.empty() ? std::nullopt : std::optional(times.back());
    }

    bool running(const char* timer) { return runtime.running(timer); }

    // Advances 10 ms at a time until `done()` holds; fails the test naming `what` when a
    // broken rule keeps it from ever holding.
    template <class Done>
    void advanceUntil(const std::string& what, Done done) {
        waitFor(
            what, [this] { return now(); }, [this] { advance(10); }, done);
    }
    void advanceWhileRunning(const char* timer) {
        advanceUntil(std::string(timer) + " to stop", [this, timer] { return !running(timer); });
    }

    // The miss branch shows "ざんねん" and both closing buttons.
    bool missShown() {
        return form()("Kome", 3).visible && form()("St").visible && form()("En").visible;
    }

    // Names of the timers that run now.
    std::vector<std::string> runningTimers() {
        std::vector<std::string> names;
        for (const scene::Control& c : form().controls()) {
            if (c.kind == scene::Kind::Timer && runtime.running(c))
                names.push_back(c.name);
        }
        return names;
    }

    // Lets the meter run until it has lit segment `k` of this load's count, then presses Stop.
    void stopMeterAt(int k) {
        const std::string shown = std::to_string(k);
        waitFor(
            "the meter to show " + shown, [this] { return now(); }, [this] { advance(30); },
            [this, &shown] { return form()("Tem").text == shown; });
        click("Stopu");
    }

    // Plays from a stopped meter to the start of the lap; returns when Timer2 was enabled.
    std::int64_t runChoice() {
        advanceUntil("Timer2 to start the lap", [this] { return running("Timer2"); });
        const std::vector<std::int64_t> starts = deliveries("Timer4");
        if (starts.empty())
            throw HelperFailure("the lap started without Timer4's tick");
        return starts.back();
    }

    runtime::ManualClock clock;
    TestWindow desktop;
    runtime::Runtime runtime;
    game::Game game;
    std::vector<Delivered> log;
    std::function<void()> afterEvent;
    // Sees every delivery before its handler runs, in the state the handler will find.
    std::function<void(const runtime::Delivered&)> onDelivery;
};

}  // namespace velquo::testing
