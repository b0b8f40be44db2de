// What a frame of the window costs to paint, and what a load costs to build. The window is the
// game's own, with its real push buttons, rendered into an offscreen image on Qt's offscreen
// platform:
//   paint_full       the whole client area, at 96 dpi and at a device-pixel ratio of 2
//   paint_hero_step  the area one step of the jump changes, as the event pump repaints it
//   load_form        the scene with all its controls, captions measured, pictures decoded
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/application_setup.h"
#include "shell/game_window.h"
#include "shell/running_game.h"
#include "shell/scene_snapshot.h"

namespace {

using namespace velquo;

QImage clientImage(const QWidget& window, qreal dpr) {
    QImage image(window.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

void BM_PaintFull(benchmark::State& state) {
    const qreal dpr = static_cast<qreal>(state.range(0));
    std::unique_ptr<scene::Form> form = shell::windowForms()();
    shell::GameWindow window(*form, {});
    QImage image = clientImage(window, dpr);
    for (auto _ : state) {
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(dpr == 1 ? "96 dpi" : "device-pixel ratio 2");
}
BENCHMARK(BM_PaintFull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One game in its window on a manual clock, up to the moment Hero is in the air. Ticks are
// delivered straight to the runtime: the bench repaints the window itself.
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
    }

    scene::Form& form() { return runtime_.form(); }
    shell::GameWindow& window() { return *game_.pump.window(); }
    bool flying() { return runtime_.running("Timer5"); }

    // Delivers ticks until one moves Hero; false once Hero has landed.
    bool step() {
        do {
            nextTick();
        } while (last_ != "Timer5");
        return flying();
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
};

void BM_PaintHeroStep(benchmark::State& state) {
    auto jump = std::make_unique<Jump>();
    QImage image = clientImage(jump->window(), 1);
    shell::SceneSnapshot shown(jump->form());
    for (auto _ : state) {
        if (!jump->step()) {
            jump = std::make_unique<Jump>();
            shown = shell::SceneSnapshot(jump->form());
            jump->step();
        }
        shell::GameWindow& window = jump->window();
        window.syncButtons();
        shell::SceneSnapshot now(jump->form());
        const QRegion changed = shell::SceneSnapshot::changedRegion(shown, now);
        shown = std::move(now);

        // Only the repaint is timed: setting up the next step costs far more than it.
        const auto start = std::chrono::steady_clock::now();
        window.render(&image, {}, changed);
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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

}  // namespace

int main(int argc, char** argv) {
    // A bench of its own: it paints offscreen and needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    velquo::shell::setUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
