// What a frame of the game's own window costs, shown on the X display named by DISPLAY at the
// scale Qt is given (QT_SCALE_FACTOR), from the repaint until the X server holds the frame,
// each judged against a bare Qt window doing the same beside it, in random interleaving:
//   paint_full       the whole client area, as after an expose: a copy from the cached layer
//   paint_new_load   a new load's window from its showing to its first frame on the server:
//                    the scene drawn afresh, against a bare window's first frame
//   paint_hero_step  the area one step of the jump changes, as the event pump repaints it
//   load_form        a later load: the scene with all its controls and captions measured,
//                    from the pictures decoded once for the run, once the fonts are set up
//
//   velquo_paint_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/one_colour_window.h"
#include "bench/report.h"
#include "bench/x_server.h"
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
using bench::waitForTheServer;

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

// Shows `window` and waits until its first frame is on the X server; the milliseconds that
// took. Its first paint comes with its first expose, handled as the event loop gets it.
double firstFrameMs(QWidget& window, const std::function<void()>& show) {
    struct PaintSeen final : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            seen = seen || e->type() == QEvent::Paint;
            return false;
        }
    } paint;
    window.installEventFilter(&paint);
    const auto start = WallClock::now();
    show();
    while (!paint.seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    waitForTheServer();
    const double ms = std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
    window.removeEventFilter(&paint);
    return ms;
}

void BM_PaintNewLoad(benchmark::State& state) {
    Jump jump;
    for (auto _ : state) {
        shell::GameWindow window(jump.form(), {});
        state.SetIterationTime(
            firstFrameMs(window, [&] { window.open({}, &jump.form()("Stopu")); }) / 1000);
    }
}
BENCHMARK(BM_PaintNewLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BareNewWindow(benchmark::State& state) {
    for (auto _ : state) {
        bench::OneColourWindow bare;
        state.SetIterationTime(firstFrameMs(bare, [&] { bare.show(); }) / 1000);
    }
}
BENCHMARK(BM_BareNewWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
    const std::string how = "real window with the flush, scale " + bench::formatNumber(scale);
    bench::Report report;
    report.ratio("paint_full" + at, samples.ms["BM_PaintFull"], samples.ms["BM_BareFull"], "ms",
                 "bare window", 1.2, how + ", the whole client area copied from the layer");
    report.ratio("paint_new_load" + at, samples.ms["BM_PaintNewLoad"],
                 samples.ms["BM_BareNewWindow"], "ms", "bare window", 1.2,
                 how + ", a new window's first frame drawn afresh");
    report.ratio("paint_hero_step" + at, samples.ms["BM_PaintHeroStep"], samples.ms["BM_BareStep"],
                 "ms", "bare window", 1.3, how + ", the bare window repainting the same two boxes");
    if (scale == 1) {
        report.distribution("load_form", samples.ms["BM_LoadForm"], "ms", {bench::Bound::AtMost, 3},
                            "warm: the fonts are set up");
    }
    return report.exitStatus();
}
