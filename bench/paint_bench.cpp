// What a frame of the game's own window costs, shown on the X display named by DISPLAY at the
// scale Qt is given (QT_SCALE_FACTOR), from the repaint until the X server holds the frame,
// each judged against a bare Qt window doing the same work beside it (bench::CopyWindow), in
// random interleaving:
//   paint_full       the whole client area, as after an expose: a copy from the kept layer
//                    with the buttons over it, against a copy of a frame with the same
//                    push buttons over it
//   paint_new_load   a もう一回: the new load's window from its showing to its first frame on
//                    the server, after the last game's last frame, against a bare window's
//                    first frame that copies a frame
//   paint_hero_step  the area one step of the jump changes, as the event pump repaints it,
//                    against the same two boxes copied with a sprite blended over them
//   load_form        a later load: the scene with all its controls and captions measured,
//                    from the pictures decoded once for the run, once the fonts are set up
//
//   velquo_paint_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/copy_window.h"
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
    explicit Jump(shell::Pictures pictures = shell::decodePicturesAtFirstLoad())
        : game_(clock_, shell::openInBrowser, std::move(pictures)), runtime_(game_.runtime) {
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

// A frame of the game mid-jump at the screen's density, to be copied by a yardstick.
QImage gameFrame(Jump& jump) {
    return jump.window().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The yardstick window repainting `area`, or the whole window when `area` is empty, shown
// alone: the game's window is hidden once its frame and buttons have been taken.
void copyRepaints(benchmark::State& state, const QRegion& area, bool withButtons, bool withSprite) {
    Jump jump;
    bench::CopyWindow copy(gameFrame(jump));
    if (withButtons) {
        for (const QPushButton* b : jump.window().findChildren<QPushButton*>()) {
            if (b->isVisible())
                copy.addButton(*b);
        }
    }
    if (withSprite) {
        // Hero's size: a round face with transparent corners, edged smoothly.
        const qreal dpr = jump.window().devicePixelRatioF();
        QImage sprite((QSizeF(73, 75) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(dpr);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 120, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, 0, 73, 75));
        p.end();
        copy.setSprite(std::move(sprite), QPoint(303, 270));
    }
    jump.window().hide();
    copy.show();
    if (!QTest::qWaitForWindowExposed(&copy))
        std::abort();
    for (auto _ : state) {
        if (area.isEmpty())
            copy.repaint();
        else
            copy.repaint(area);
        waitForTheServer();
    }
}

void BM_CopyFull(benchmark::State& state) {
    copyRepaints(state, {}, true, false);
}
BENCHMARK(BM_CopyFull)->Unit(benchmark::kMicrosecond);

// Two boxes of Hero's size, one step apart, as a step of the jump repaints them.
void BM_CopyStep(benchmark::State& state) {
    copyRepaints(state, QRegion(300, 272, 73, 75) + QRegion(303, 270, 73, 75), false, true);
}
BENCHMARK(BM_CopyStep)->Unit(benchmark::kMicrosecond);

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
    const shell::Pictures pictures = shell::decodePicturesAtFirstLoad();
    Jump jump(pictures);
    const runtime::FormFactory load = shell::windowForms(pictures);
    for (auto _ : state) {
        // The last game's last frame on screen, as when もう一回 is pressed.
        jump.window().repaint();
        waitForTheServer();
        const std::unique_ptr<scene::Form> fresh = load();
        shell::GameWindow window(*fresh, {});
        state.SetIterationTime(firstFrameMs(window, [&] { window.open({}, &(*fresh)("Stopu")); }) /
                               1000);
    }
}
BENCHMARK(BM_PaintNewLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CopyNewWindow(benchmark::State& state) {
    Jump jump;
    const QImage frame = gameFrame(jump);
    jump.window().hide();
    for (auto _ : state) {
        bench::CopyWindow copy(frame);
        state.SetIterationTime(firstFrameMs(copy, [&] { copy.show(); }) / 1000);
    }
}
BENCHMARK(BM_CopyNewWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
    report.ratio("paint_full" + at, samples.ms["BM_PaintFull"], samples.ms["BM_CopyFull"], "ms",
                 "copy window", 1.1,
                 how +
                     ", the whole client area; the copy window copies a frame and paints the "
                     "same push buttons");
    report.ratio("paint_new_load" + at, samples.ms["BM_PaintNewLoad"],
                 samples.ms["BM_CopyNewWindow"], "ms", "copy window", 1.2,
                 how +
                     ", a もう一回's first frame after the last game's; the copy window's "
                     "first frame copies a frame");
    report.ratio("paint_hero_step" + at, samples.ms["BM_PaintHeroStep"], samples.ms["BM_CopyStep"],
                 "ms", "copy window", 1.2,
                 how + ", the copy window copying the same two boxes with a sprite blended");
    if (scale == 1) {
        report.distribution("load_form", samples.ms["BM_LoadForm"], "ms", {bench::Bound::AtMost, 3},
                            "warm: the fonts are set up");
    }
    return report.exitStatus();
}
