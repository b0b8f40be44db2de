// Thousands of games played by a random player on the manual clock, with the game held after
// every single event to what a player relies on. Every run starts from a fresh seed unless one
// is given; a failure prints the command that replays its shard up to the failing event:
//
//   VELQUO_RANDOM_PLAY_SEED=<seed> velquo_game_tests --gtest_filter='*RandomPlay*/<shard>'
//
// VELQUO_RANDOM_PLAY_GAMES sets the number of games of the whole run (all shards together).
//
// The loop is stalled at random as a busy host stalls it, from a few ms up to the longest
// stretch the runtime catches up: presses made meanwhile reach the game late but with their
// own moments, and every late tick is caught up. A twin of each program gets the same
// presses at the same moments with no stall at all, and must go delivery for delivery the
// same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "scene/picture.h"
#include "tests/game/play.h"

namespace velquo::testing {
namespace {

using namespace scene::colours;
using scene::Control;

constexpr std::array<const char*, 12> kTimers{"Timer1", "Timer2",  "Timer3",  "Timer4",
                                              "Timer5", "Timer6",  "Timer7",  "Timer8",
                                              "Timer9", "Timer10", "Timer11", "Timer12"};
// Every button of the form, the two hidden take-off markers included.
constexpr std::array<const char*, 7> kButtons{"Stopu", "Go", "St", "En", "Command1", "Go1", "Go2"};
// Client heights in twips the window is resized to: minimised, a sliver, half, the design
// height and far taller than the design; a resize may also pick any multiple of 15.
constexpr std::array<float, 5> kHeights{0, 15, 4500, 8520, 30000};
constexpr float kDesignHeight = 8520;
// The segment with the yellow frame, where the CO2 must be when Hero lands.
constexpr int kFramedSegment = 23;
// Far longer than any game this player plays, so a game still going by then is stuck.
constexpr std::int64_t kStuckMs = 120'000;
constexpr std::int64_t kNever = INT64_MAX;

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 0) : fallback;
}

// The seed of the next program of a shard (splitmix64).
std::uint64_t nextSeed(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

template <std::size_t N>
int indexOf(const std::array<const char*, N>& names, const std::string& name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return static_cast<int>(i);
    }
    return -1;
}

// What a run went through, so that a run can show it reached every phase and odd press.
struct Tally {
    std::uint64_t games = 0;
    std::uint64_t events = 0;
    std::uint64_t catches = 0;
    std::uint64_t misses = 0;
    std::uint64_t ends = 0;            // おわり
    std::uint64_t closes = 0;          // the window closed, in any phase
    std::uint64_t goInDrop = 0;        // Go pressed while the caught CO2 falls
    std::uint64_t homePage = 0;        // HP pressed
    std::uint64_t earlyStops = 0;      // Stop pressed before the meter's first tick
    std::uint64_t minimisedDrops = 0;  // drops that ended with the window minimised
    std::uint64_t stalls = 0;
    std::uint64_t longStalls = 0;      // a second or more
    std::uint64_t stalledPresses = 0;  // presses made while the loop was stalled
    std::uint64_t landings = 0;        // jumps whose landing the referee timed
};

// How the player presses Go: once segment `segment` is lit, `delay` ms later.
struct Aim {
    int segment = 0;
    std::int64_t delay = 0;
};
// A lap interval and a take-off height: what the player can tell apart before pressing.
using AimKey = std::pair<int, float>;

// What the player has learnt so far in a run. It carries over from program to program, so a
// failing program is replayed by replaying its whole shard.
struct Experience {
    std::map<AimKey, Aim> aims;
};

// The controls the referee reads after every event, looked up once per load.
struct Watched {
    Watched(const runtime::Runtime& rt, scene::Form& f)
        : runtime(rt),
          meter(f.array("Sp")),
          track(f.array("Waku")),
          comments(f.array("Kome")),
          endings(f.array("Fin")),
          tem(f("Tem")),
          earth(f("Erath")),
          hero(f("Hero")) {
        for (std::size_t i = 0; i < kTimers.size(); ++i) timers[i] = &f(kTimers[i]);
        for (std::size_t i = 0; i < kButtons.size(); ++i) buttons[i] = &f(kButtons[i]);
    }
    Control& timer(int number) const { return *timers[static_cast<std::size_t>(number - 1)]; }
    bool runs(int number) const { return runtime.running(timer(number)); }
    Control& button(const char* name) const {
        return *buttons[static_cast<std::size_t>(indexOf(kButtons, name))];
    }

    const runtime::Runtime& runtime;
    const scene::ControlArray& meter;
    const scene::ControlArray& track;
    const scene::ControlArray& comments;
    const scene::ControlArray& endings;
    const Control& tem;
    const Control& earth;
    const Control& hero;
    std::array<Control*, kTimers.size()> timers{};
    std::array<Control*, kButtons.size()> buttons{};
};

// One run of the program, from start to おわり or the closed window, played by a random
// player and refereed after every event. Stops at the first broken rule.
class Program {
  public:
    Program(std::uint64_t seed, std::size_t picturesPerLoad, Tally& tally, Experience& experience)
        : rng_(seed), picturesPerLoad_(picturesPerLoad), tally_(tally), experience_(experience) {
        p_.afterEvent = [this] { referee(); };
        p_.onDelivery = [this](const runtime::Delivered& d) { observe(d); };
        referee();
    }

    // Plays until the program ends or the tally reaches `games`; returns the first broken
    // rule, or an empty text.
    std::string run(std::uint64_t games) {
        while (failure_.empty() && p_.runtime.loaded() && tally_.games < games) {
            if (p_.now() - loadStart_ > kStuckMs) {
                fail("the game has not ended " + std::to_string(kStuckMs) + " ms after its load");
                break;
            }
            if (stallEnd_) {
                endStall();
                continue;
            }
            const std::optional<std::int64_t> due = p_.runtime.nextDueUs();
            Pending& act = earliest();
            // A tick and a press at the same moment come in either order.
            if (due && (*due < act.at * 1000 || (*due == act.at * 1000 && coin(0.5)))) {
                p_.runUntil(*due / 1000);
            } else {
                p_.runUntil(act.at);
                perform(act);
            }
            if (p_.runtime.loaded())
                watch();
        }
        return failure_;
    }

  private:
    enum class Action { Stop, Go, Finish, Resize, ExtraClick, Close, Stall };
    struct Pending {
        std::int64_t at;
        Action what;
    };
    static bool isPress(Action a) {
        return a == Action::Stop || a == Action::Go || a == Action::Finish ||
               a == Action::ExtraClick;
    }
    Pending& earliest() {
        return *std::min_element(pending_.begin(), pending_.end(),
                                 [](auto& a, auto& b) { return a.at < b.at; });
    }

    // The loop got back from a stall, as the shell meets it: the wake-up is due, and before
    // catching up it takes in every press the display server queued meanwhile, each with the
    // moment it was made (after the ticks due before it); then every tick due by now is caught
    // up, one at a time. What is not a press (a resize, a close, the next stall) waits.
    void endStall() {
        const std::int64_t end = *stallEnd_;
        stallEnd_.reset();
        p_.clock.set(end);
        for (Pending* act = &earliest(); act->at <= end && isPress(act->what) && failure_.empty();
             act = &earliest()) {
            pressedAt_ = act->at;
            ++tally_.stalledPresses;
            perform(*act);
            pressedAt_.reset();
            // The window showed nothing new meanwhile, so the player reacts only afterwards.
            if (!p_.runtime.loaded())
                return;
        }
        catchUp();
        for (Pending& act : pending_) act.at = std::max(act.at, end);
    }
    void catchUp() {
        while (p_.runtime.deliverNextTick()) referee();
    }
    // From a few ms, as a busy desktop gives, up to the longest the runtime catches up.
    std::int64_t stallLength() {
        const double r = std::uniform_real_distribution<>(0, 1)(rng_);
        if (r < 0.8)
            return uniform(2, 60);
        if (r < 0.97)
            return uniform(60, 1000);
        ++tally_.longStalls;
        return uniform(1000, runtime::Runtime::kCatchUpBoundUs / 1000);
    }

    bool coin(double p) { return std::bernoulli_distribution(p)(rng_); }
    std::int64_t uniform(std::int64_t from, std::int64_t to) {
        return std::uniform_int_distribution<std::int64_t>(from, to)(rng_);
    }
    std::int64_t after(double meanMs) {
        return p_.now() + 1 +
               static_cast<std::int64_t>(std::exponential_distribution<>(1 / meanMs)(rng_));
    }
    void schedule(Action what, std::int64_t at) {
        std::find_if(pending_.begin(), pending_.end(), [&](auto& a) {
            return a.what == what;
        })->at = at;
    }

    // --- The player ---------------------------------------------------------------------

    // A fresh load: the window opens at its design size and the player starts a new game.
    void newGame() {
        loadStart_ = p_.now();
        setHeight(kDesignHeight);
        goPlanned_ = finishPlanned_ = dropSeen_ = aiming_ = aimedLaunch_ = false;
        watchSegment_.reset();
        // Now and then Stop is pressed before the meter has even moved.
        const std::int64_t stopAt = coin(0.15) ? uniform(0, 29) : uniform(30, 1500);
        pending_ = {{
            {loadStart_ + stopAt, Action::Stop},
            {kNever, Action::Go},
            {kNever, Action::Finish},
            {after(1500), Action::Resize},
            {after(900), Action::ExtraClick},
            {after(60'000), Action::Close},
            {after(700), Action::Stall},
        }};
    }

    void perform(Pending& act) {
        const Action what = act.what;
        act.at = kNever;
        switch (what) {
            case Action::Stop:
                click("Stopu");
                break;
            case Action::Go: {
                const bool aimed = aiming_ && !watched_->runs(5);
                aiming_ = false;
                aimedLaunch_ = click("Go") && aimed;
                break;
            }
            case Action::Finish: {
                const double r = std::uniform_real_distribution<>(0, 1)(rng_);
                if (r < 0.85) {
                    click("St");
                } else if (r < 0.9) {
                    click("En");
                } else {
                    close();
                }
                break;
            }
            case Action::Resize:
                resize(coin(0.8)
                           ? kHeights[static_cast<std::size_t>(uniform(0, kHeights.size() - 1))]
                           : static_cast<float>(15 * uniform(0, 2000)));
                schedule(Action::Resize, after(1500));
                break;
            case Action::ExtraClick:
                click(kButtons[static_cast<std::size_t>(uniform(0, kButtons.size() - 1))]);
                schedule(Action::ExtraClick, after(900));
                break;
            case Action::Close:
                close();
                break;
            case Action::Stall:
                ++tally_.stalls;
                stallEnd_ = p_.now() + stallLength();
                schedule(Action::Stall, after(700));
                break;
        }
    }

    // What the player does on seeing the window: aims Go once it can be pressed, learns from
    // where the CO2 was at the landing, presses Go again or hides the window while the CO2
    // falls, and ends the game some time after the closing buttons show.
    void watch() {
        const Watched& w = *watched_;
        if (!goPlanned_ && w.button("Go").enabled)
            planGo();
        if (watchSegment_ && w.track[*watchSegment_].backColor == Yellow) {
            watchSegment_.reset();
            schedule(Action::Go, p_.now() + aim_.delay);
        }
        if (aimedLaunch_ && !w.runs(5)) {
            aimedLaunch_ = false;
            learn();
        }
        if (!dropSeen_ && w.runs(6)) {
            dropSeen_ = true;
            if (coin(0.5)) {
                schedule(Action::Go, p_.now() + uniform(0, 1100));
            } else if (coin(0.6)) {
                resize(0);
            }
        }
        if (!finishPlanned_ && w.button("St").visible) {
            finishPlanned_ = true;
            schedule(Action::Finish,
                     p_.now() + (coin(0.9) ? uniform(0, 4000) : uniform(4000, 20'000)));
        }
    }

    // Mostly waits for the CO2 to reach a segment and presses a moment later, the way that
    // worked best so far at this speed and take-off place; else presses at a random moment,
    // possibly long after the lap.
    void planGo() {
        const Watched& w = *watched_;
        goPlanned_ = true;
        aimKey_ = {w.timer(2).interval, w.button("Go").top};
        const double r = std::uniform_real_distribution<>(0, 1)(rng_);
        if (r < 0.8) {
            const auto known = experience_.aims.find(aimKey_);
            aim_ = known != experience_.aims.end() && coin(0.8)
                       ? known->second
                       : Aim{static_cast<int>(uniform(8, 20)), uniform(0, aimKey_.first - 1)};
            watchSegment_ = aim_.segment;
            aiming_ = true;
            schedule(Action::Go, p_.now() + 8000);  // the segment may never light
        } else {
            schedule(Action::Go, p_.now() + (r < 0.9 ? uniform(0, 6000) : uniform(6000, 12000)));
        }
    }

    // After an aimed launch: the segment lit at the landing says how early or late it was.
    void learn() {
        const Watched& w = *watched_;
        if (w.earth.fillColor == Blue) {
            experience_.aims[aimKey_] = aim_;
            return;
        }
        int lit = -1;
        for (int i = 0; i < w.track.size(); ++i) lit = w.track[i].backColor == Yellow ? i : lit;
        // No segment lit: the lap was over, far too late.
        const int shift = lit < 0 ? -8 : kFramedSegment - lit;
        experience_.aims[aimKey_] = Aim{std::clamp(aim_.segment + shift, 0, 38), aim_.delay};
    }

    // Presses a button the way the shell does; true if its Click ran.
    bool click(const char* button) {
        const Control& b = watched_->button(button);
        const bool pressable = b.visible && b.enabled;
        const bool meterMoved = meterTicked_;
        const bool dropping = watched_->runs(6);
        const std::size_t requests = p_.desktop.requests.size();

        // The twin gets the press at the moment the player made it, however late this game's
        // loop gets to it.
        const std::int64_t madeAt = pressedAt_.value_or(p_.now());
        twin_.runUntil(madeAt);
        twin_.runtime.click(button, madeAt * 1000);
        pressMadeUs_ = madeAt * 1000;
        const bool delivered = p_.click(button, pressedAt_) == runtime::Delivery::Delivered;
        pressMadeUs_.reset();
        // A press made during a stall is judged at its own moment, after ticks still to come.
        if (!pressedAt_ && delivered != pressable) {
            fail(std::string("a press on ") + button +
                 (pressable ? ", visible and enabled, raised no Click"
                            : ", hidden or disabled, raised a Click"));
        }
        if (!delivered)
            return false;
        const std::string name = button;
        if (name == "Command1") {
            ++tally_.homePage;
            if (p_.desktop.requests.size() != requests + 1)
                fail("HP did not make exactly one browser request");
        }
        tally_.earlyStops += name == "Stopu" && !meterMoved ? 1 : 0;
        tally_.goInDrop += name == "Go" && dropping ? 1 : 0;
        tally_.ends += name == "En" ? 1 : 0;
        return true;
    }

    void resize(float height) {
        setHeight(height);
        referee();
    }
    // The twin sees the same height from the same moment.
    void setHeight(float height) {
        p_.desktop.height = height;
        twin_.runUntil(p_.now());
        twin_.desktop.height = height;
    }

    void close() {
        ++tally_.closes;
        // What came due before the close still runs first, in both games alike.
        catchUp();
        twin_.runUntil(p_.now());
        twin_.runtime.requestClose();
        p_.runtime.requestClose();
        referee();
    }

    // --- The referee --------------------------------------------------------------------

    // Every delivery, before its handler runs: the moments of the lap, the choice and the
    // jump are checked.
    void observe(const runtime::Delivered& d) {
        burst_.push_back(sinceReferee_++ > 0);
        const std::string& c = d.binding.control;
        // The player timed the press, not the loop: a click is placed at the moment the press
        // was made, however late the loop got to it.
        if (d.binding.event == runtime::Event::Click && pressMadeUs_ && d.atUs > *pressMadeUs_) {
            fail(c + ", pressed at " + std::to_string(*pressMadeUs_) + " us, was placed at " +
                 std::to_string(d.atUs) + " us: later than its stamp");
        }
        if (!watched_ || d.load != load_)
            return;
        const Watched& w = *watched_;
        if (c == "Stopu") {
            stopAtUs_ = d.atUs;
        } else if (c == "Timer4" && stopAtUs_ && d.atUs - *stopAtUs_ != 2'300'000) {
            fail("Timer4 came " + std::to_string(d.atUs - *stopAtUs_) +
                 " us after the Stop click, not 2300 ms");
        } else if (c == "Timer2") {
            const std::int64_t interval = std::int64_t{w.timer(2).interval} * 1000;
            if (interval != 50'000 && interval != 90'000 && interval != 130'000)
                fail("the lap runs every " + std::to_string(interval) + " us");
            if (lastLapUs_ && d.atUs - *lastLapUs_ != interval)
                fail("a lap tick came " + std::to_string(d.atUs - *lastLapUs_) +
                     " us after the one before, not every " + std::to_string(interval));
            lastLapUs_ = d.atUs;
        } else if (c == "Go" && !w.runs(5)) {
            const Control& go = w.button("Go");
            const bool fromRest = watched_->hero.top == go.top - watched_->hero.height;
            launch_ = Launch{d.atUs, fromRest ? landingTick(go.top) : 1, 0, 0, false};
        } else if (c == "Timer5" && launch_) {
            ++launch_->ticks;
            launch_->lastUs = d.atUs;
            launch_->lit = w.track[kFramedSegment].backColor == Yellow;
        }
    }

    // The tick of Timer5 on which Hero lands, counted from the click on Go, by take-off place.
    static int landingTick(float goTop) { return goTop == 5190 ? 38 : goTop == 4620 ? 49 : 67; }

    // Once Hero has landed: on the right tick, at the right moment, and a catch exactly when
    // the framed segment was lit at that tick.
    void checkLanding() {
        const Watched& w = *watched_;
        if (!launch_ || w.runs(5) || launch_->ticks == 0)
            return;
        ++tally_.landings;
        const Launch l = *launch_;
        launch_.reset();
        if (l.ticks != l.expectedTicks || l.lastUs - l.clickUs != l.ticks * 10'000) {
            fail("Hero landed on tick " + std::to_string(l.ticks) + ", " +
                 std::to_string(l.lastUs - l.clickUs) + " us after Go, not on tick " +
                 std::to_string(l.expectedTicks));
        }
        if (l.lit ? w.earth.fillColor != Blue : !w.comments[3].visible)
            fail(l.lit ? "Hero landed on the lit segment and missed"
                       : "Hero landed beside the CO2 and no miss shows");
    }

    // The twin, without a stall, went delivery for delivery as this game did.
    void compareWithTwin() {
        if (twin_.log.size() != p_.log.size())
            fail("without stalls the load had " + std::to_string(twin_.log.size()) +
                 " deliveries, with them " + std::to_string(p_.log.size()));
        for (std::size_t i = 0; i < std::min(twin_.log.size(), p_.log.size()); ++i) {
            const Delivered& a = p_.log[i];
            const Delivered& b = twin_.log[i];
            if (a.control != b.control || a.atMs != b.atMs || a.load != b.load) {
                fail("delivery " + std::to_string(i) + " was " + a.control + " at " +
                     std::to_string(a.atMs) + " ms with stalls, " + b.control + " at " +
                     std::to_string(b.atMs) + " ms without");
                break;
            }
        }
        if (twin_.game.lapStep != p_.game.lapStep || twin_.game.meterStep != p_.game.meterStep)
            fail("the form variables differ from the game without stalls");
    }

    void fail(const std::string& rule) {
        if (!failure_.empty())
            return;
        std::ostringstream s;
        s << rule << " (at " << p_.now() << " ms of a program, height " << p_.desktop.height;
        if (!p_.log.empty())
            s << ", last delivered " << p_.log.back().control;
        s << ")";
        failure_ = s.str();
    }

    // Runs after every delivered tick, every press (delivered or not), every resize and
    // every close.
    void referee() {
        ++tally_.events;
        checkDeliveries();
        sinceReferee_ = 0;
        if (p_.runtime.loaded() && p_.runtime.loadCount() != load_) {
            endGame();
            startLoad();
        }
        if (!p_.runtime.loaded()) {
            endGame();
            return;
        }
        checkScene();
        checkLanding();
        snapshot();
    }

    // A tick may only reach a timer that ran in the showing load after the previous event,
    // and a click only a button that could be pressed then.
    void checkDeliveries() {
        for (; seen_ < p_.log.size(); ++seen_) {
            const Delivered& d = p_.log[seen_];
            if (d.load != load_) {
                fail(d.control + " was delivered to load " + std::to_string(d.load) +
                     " while load " + std::to_string(load_) + " was showing");
                continue;
            }
            // Within a burst of caught-up events the state before each was never shown.
            if (burst_[seen_]) {
            } else if (const int t = indexOf(kTimers, d.control); t >= 0) {
                if (!running_[static_cast<std::size_t>(t)])
                    fail("a tick reached " + d.control + ", which was not running");
            } else if (const int b = indexOf(kButtons, d.control);
                       b < 0 || !pressable_[static_cast<std::size_t>(b)]) {
                fail("a click reached " + d.control + ", which could not be pressed");
            }
            meterTicked_ = meterTicked_ || d.control == "Timer1";
            commentsEnded_ = commentsEnded_ || d.control == "Timer8";
            pictureDrawn_ = pictureDrawn_ || d.control == "Timer12";
        }
    }

    void startLoad() {
        load_ = p_.runtime.loadCount();
        watched_ = std::make_unique<Watched>(p_.runtime, p_.form());
        meterTicked_ = commentsEnded_ = closing_ = pictureDrawn_ = caught_ = missed_ = false;
        stopAtUs_.reset();
        lastLapUs_.reset();
        launch_.reset();
        // Earlier games' events are of no further use; keeping them would grow memory.
        if (load_ > 1)
            compareWithTwin();
        p_.log.clear();
        twin_.log.clear();
        burst_.clear();
        seen_ = 0;
        p_.desktop.requests.clear();
        // A fresh load owns exactly its own pictures, and so does its twin: nothing of an
        // earlier load survives.
        if (scene::Picture::liveCount() != 2 * picturesPerLoad_) {
            fail("a fresh load and its twin hold " + std::to_string(scene::Picture::liveCount()) +
                 " pictures, not " + std::to_string(2 * picturesPerLoad_));
        }
        newGame();
    }

    void endGame() {
        if (load_ == 0 || ended_ == load_)
            return;
        ended_ = load_;
        ++tally_.games;
        if (!p_.runtime.loaded())
            compareWithTwin();
        tally_.catches += caught_ ? 1 : 0;
        tally_.misses += missed_ ? 1 : 0;
        watched_.reset();
    }

    void checkScene() {
        const Watched& w = *watched_;

        int meterShown = 0;
        int lit = -1;
        for (int i = 0; i < w.meter.size(); ++i) {
            if (w.meter[i].visible) {
                ++meterShown;
                lit = i;
            }
        }
        if (meterTicked_ && (meterShown != 1 || w.tem.text != std::to_string(lit)))
            fail(std::to_string(meterShown) + " meter segments show after the first meter tick");
        if (!meterTicked_ && (meterShown != w.meter.size() || !w.tem.text.empty()))
            fail("the meter changed before its first tick");

        int trackLit = 0;
        for (int i = 0; i < w.track.size(); ++i) trackLit += w.track[i].backColor == Yellow;
        if (trackLit > 1)
            fail(std::to_string(trackLit) + " track segments are lit");
        if (p_.game.lapStep < 0 || p_.game.lapStep > 40)
            fail("lapStep is " + std::to_string(p_.game.lapStep));

        if (commentsEnded_ && (w.comments[0].visible || w.comments[1].visible ||
                               w.comments[2].visible || w.runs(7))) {
            fail("a comment shows, or still blinks, after the comments ended");
        }

        if (!closing_ && (w.runs(9) || w.runs(12))) {
            closing_ = true;
            tally_.minimisedDrops += p_.desktop.height == 0 ? 1 : 0;
        }
        if (closing_) {
            if (!w.runs(9) || !w.runs(12))
                fail("the closing scene stopped");
            int pictures = 0;
            for (int i = 0; i < w.endings.size(); ++i) pictures += w.endings[i].visible;
            if (pictures != (pictureDrawn_ ? 1 : 0))
                fail(std::to_string(pictures) + " ending pictures show");
        }

        caught_ = caught_ || w.earth.fillColor == Blue;
        missed_ = missed_ || w.comments[3].visible;
        if (scene::Picture::liveCount() > 2 * picturesPerLoad_)
            fail("the pictures grew to " + std::to_string(scene::Picture::liveCount()));
    }

    void snapshot() {
        for (std::size_t i = 0; i < kTimers.size(); ++i)
            running_[i] = p_.runtime.running(*watched_->timers[i]);
        for (std::size_t i = 0; i < kButtons.size(); ++i) {
            const Control& b = *watched_->buttons[i];
            pressable_[i] = b.visible && b.enabled;
        }
    }

    Play p_;
    Play twin_;  // the same presses at the same moments, with no stall
    std::mt19937_64 rng_;
    const std::size_t picturesPerLoad_;
    Tally& tally_;
    Experience& experience_;
    std::string failure_;

    // The player's plan for the current game.
    std::array<Pending, 7> pending_{};
    std::optional<std::int64_t> stallEnd_;     // the loop is busy until then
    std::optional<std::int64_t> pressedAt_;    // the moment of a press the loop gets to late
    std::optional<std::int64_t> pressMadeUs_;  // while a press is handed in: when it was made
    std::int64_t loadStart_ = 0;
    bool goPlanned_ = false;
    bool finishPlanned_ = false;
    bool dropSeen_ = false;
    std::optional<int> watchSegment_;
    Aim aim_;
    AimKey aimKey_;
    bool aiming_ = false;       // the next Go press is the aimed one
    bool aimedLaunch_ = false;  // Hero is in the air from the aimed press

    // The referee's view of the current load.
    std::unique_ptr<Watched> watched_;
    std::uint64_t load_ = 0;
    std::uint64_t ended_ = 0;
    std::size_t seen_ = 0;
    std::array<bool, kTimers.size()> running_{};
    std::array<bool, kButtons.size()> pressable_{};
    // Whether each delivery of the record came without the referee seeing the state before.
    std::vector<bool> burst_;
    int sinceReferee_ = 0;
    // The moments the referee times the game by.
    struct Launch {
        std::int64_t clickUs;
        int expectedTicks;
        int ticks;
        std::int64_t lastUs;
        bool lit;  // the framed segment at the last tick, before it ran
    };
    std::optional<std::int64_t> stopAtUs_;
    std::optional<std::int64_t> lastLapUs_;
    std::optional<Launch> launch_;
    bool meterTicked_ = false;
    bool commentsEnded_ = false;
    bool closing_ = false;
    bool pictureDrawn_ = false;
    bool caught_ = false;
    bool missed_ = false;
};

// The pictures one load owns while nothing else holds any.
std::size_t picturesOfOneLoad() {
    const std::unique_ptr<scene::Form> form = scene::buildForm();
    return scene::Picture::liveCount();
}

// The run is split into shards that ctest runs side by side; each plays its share of the
// games from a first seed of its own.
constexpr int kShards = 16;

class RandomPlay : public ::testing::TestWithParam<int> {};

TEST_P(RandomPlay, EveryEventKeepsTheRulesAPlayerReliesOn) {
    const std::uint64_t games =
        (fromEnvironment("VELQUO_RANDOM_PLAY_GAMES", 2000) + kShards - 1) / kShards;
    static const std::uint64_t base =
        fromEnvironment("VELQUO_RANDOM_PLAY_SEED",
                        (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}());
    const std::uint64_t firstSeed = base + static_cast<std::uint64_t>(GetParam());
    const std::string replay = "replay: VELQUO_RANDOM_PLAY_SEED=" + std::to_string(base) +
                               " velquo_game_tests --gtest_filter='*RandomPlay*/" +
                               std::to_string(GetParam()) + "'";
    ASSERT_EQ(scene::Picture::liveCount(), 0u) << "an earlier test left pictures alive";
    const std::size_t picturesPerLoad = picturesOfOneLoad();
    ASSERT_GT(picturesPerLoad, 0u);

    Tally tally;
    Experience experience;
    for (std::uint64_t seed = firstSeed; tally.games < games; seed = nextSeed(seed)) {
        std::string failure = Program(seed, picturesPerLoad, tally, experience).run(games);
        if (failure.empty() && scene::Picture::liveCount() != 0)
            failure = "pictures outlive the program that loaded them";
        ASSERT_TRUE(failure.empty())
            << failure << ", after " << tally.games << " games of this shard\n"
            << replay;
    }

    std::cout << "random play: " << tally.games << " games, " << tally.events << " events, "
              << tally.catches << " catches, " << tally.misses << " misses, " << tally.ends
              << " ends, " << tally.closes << " closes, " << tally.minimisedDrops
              << " minimised drops, " << tally.stalls << " stalls (" << tally.longStalls
              << " of a second or more, " << tally.stalledPresses << " presses made in one), "
              << tally.landings << " landings timed; " << replay << "\n";
    // A shard of the default length reaches every phase and every odd press; a shorter run
    // asked for by hand may not.
    if (games >= 125) {
        EXPECT_GT(tally.catches, 0u);
        EXPECT_GT(tally.misses, 0u);
        EXPECT_GT(tally.ends, 0u);
        EXPECT_GT(tally.closes, 0u);
        EXPECT_GT(tally.goInDrop, 0u);
        EXPECT_GT(tally.homePage, 0u);
        EXPECT_GT(tally.earlyStops, 0u);
        EXPECT_GT(tally.minimisedDrops, 0u);
        EXPECT_GT(tally.longStalls, 0u);
        EXPECT_GT(tally.stalledPresses, 0u);
        EXPECT_GT(tally.landings, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomPlay, ::testing::Range(0, kShards));

}  // namespace
}  // namespace velquo::testing
