// What a frame of the game's own window costs, shown on the X display named by DISPLAY at the
// scale Qt is given (QT_SCALE_FACTOR), from the repaint until the X server holds the frame:
//   paint_full       the whole client area, as after an expose
//   paint_hero_step  the area one step of the jump changes, as the event pump repaints it
//   load_form        a later load: the scene with all its controls and captions measured,
//                    from the pictures decoded once for the run, once the fonts are set up
//
//   velquo_paint_bench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/one_colour_window.h"
#include "bench/report.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/application_setup.h"
#include "shell/game_window.h"
#include "shell/pixels.h"
#include "shell/running_game.h"
#include "view/scene_snapshot.h"

namespace {

using namespace velquo;
using WallClock = std::chrono::steady_clock;

// Waits until the X server has handled every request sent so far, the window's last frame
// among them.
void waitForTheServer() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// One game in its shown window on a manual clock, up to the moment Hero is in the air.
// Ticks are delivered straight to the runtime: the bench repaints the window itself.
class Jump {
  public:
    Jump() : game_(clock_, shell::openInBrowser), runtime_(game_.runtime) {
        runtime_.observe([this](const runtime::Delivered& d) { last_ = d.binding.control; });
        game_.start();
        // The near take-off point, whose jump has the most steps per metre of flight.
        while (form()("Tem").text != "4") nextTick();
        runtime_.click("Stopu");
        while (!form()("Go").enabled) nextTick();
        runtime_.click("Go");
        if (!QTest::qWaitForWindowExposed(&window()))
            std::abort();
        // What the event loop does before the first tick: the window draws its layer once
        // its first frame is up.
        QCoreApplication::processEvents();
        shown_ = view::SceneSnapshot(form());
    }

    scene::Form& form() { return runtime_.form(); }
    shell::GameWindow& window() { return *game_.pump.window(); }

    // Delivers ticks until one moves Hero and returns the area that changed; empty once
    // Hero has landed.
    QRegion step() {
        do {
            nextTick();
        } while (last_ != "Timer5");
        if (!runtime_.running("Timer5"))
            return {};
        window().syncButtons();
        view::SceneSnapshot now(form());
        const QRegion changed = shell::changedRegion(shown_, now);
        shown_ = std::move(now);
        return changed;
    }

  private:
    void nextTick() {
        clock_.setUs(*runtime_.nextDueUs());
        runtime_.deliverNextTick();
    }

    runtime::ManualClock clock_;
    shell::RunningGame game_;
    runtime::Runtime& runtime_;
    std::string last_;
    view::SceneSnapshot shown_;
};

void BM_PaintFull(benchmark::State& state) {
    Jump jump;
    for (auto _ : state) {
        jump.window().repaint();
        waitForTheServer();
    }
}
BENCHMARK(BM_PaintFull)->Unit(benchmark::kMicrosecond);

// The bare window repainting `area`, or the whole window when `area` is empty.
void bareRepaints(benchmark::State& state, const QRegion& area) {
    bench::OneColourWindow bare;
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        std::abort();
    for (auto _ : state) {
        if (area.isEmpty())
            bare.repaint();
        else
            bare.repaint(area);
        waitForTheServer();
    }
}

void BM_BareFull(benchmark::State& state) {
    bareRepaints(state, {});
}
BENCHMARK(BM_BareFull)->Unit(benchmark::kMicrosecond);

// Two boxes of Hero's size, one step apart, as a step of the jump repaints them.
void BM_BareStep(benchmark::State& state) {
    bareRepaints(state, QRegion(300, 272, 73, 75) + QRegion(303, 270, 73, 75));
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMicrosecond);

void BM_PaintHeroStep(benchmark::State& state) {
    auto jump = std::make_unique<Jump>();
    for (auto _ : state) {
        QRegion changed = jump->step();
        if (changed.isEmpty()) {
            jump.reset();
            jump = std::make_unique<Jump>();
            changed = jump->step();
        }
        // Only the repaint is timed: setting up the next step costs far more than it.
        const auto start = WallClock::now();
        jump->window().repaint(changed);
        waitForTheServer();
        state.SetIterationTime(std::chrono::duration<double>(WallClock::now() - start).count());
    }
}
BENCHMARK(BM_PaintHeroStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LoadForm(benchmark::State& state) {
    const runtime::FormFactory build = shell::windowForms();
    for (auto _ : state) {
        std::unique_ptr<scene::Form> form = build();
        benchmark::DoNotOptimize(form.get());
    }
}
BENCHMARK(BM_LoadForm)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every repetition, in ms, by benchmark.
class Samples final : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double perIteration =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            ms[run.run_name.function_name].push_back(perIteration);
        }
    }
    std::map<std::string, std::vector<double>> ms;
};

}  // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    shell::setUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Samples samples;
    benchmark::RunSpecifiedBenchmarks(&samples);
    benchmark::Shutdown();

    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    const std::string at = "_scale" + bench::formatNumber(scale);
    const auto note = [&](const char* yardstick) {
        return "real window with the flush, scale " + bench::formatNumber(scale) +
               "; yardstick: bare window " + bench::formatSpread(samples.ms[yardstick]) + " ms";
    };
    // Scales 2 and 3 have four and nine times the pixels of scale 1.
    const double fullGoal = scale <= 1 ? 1.0 : scale <= 2 ? 1.5 : 3.0;
    bench::Report report;
    report.distribution("paint_full" + at, samples.ms["BM_PaintFull"], "ms",
                        {bench::Bound::AtMost, fullGoal}, note("BM_BareFull"));
    report.distribution("paint_hero_step" + at, samples.ms["BM_PaintHeroStep"], "ms",
                        {bench::Bound::AtMost, 0.25}, note("BM_BareStep"));
    if (scale == 1) {
        report.distribution("load_form", samples.ms["BM_LoadForm"], "ms", {bench::Bound::AtMost, 3},
                            "warm: the fonts are set up");
    }
    return report.exitStatus();
}
