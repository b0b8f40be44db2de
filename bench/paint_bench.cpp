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

#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "scene/layout.h"
#include "shell/application_setup.h"
#include "shell/fonts.h"
#include "shell/game_window.h"
#include "shell/scene_snapshot.h"

namespace {

using namespace velquo;

// A desktop whose window never changes size and whose browser is never asked for.
class StillDesktop final : public game::Desktop {
  public:
    float scaleHeight() const override { return 8520; }
    std::intptr_t windowHandle() const override { return 0; }
    void openAddress(std::intptr_t, const char*, const char*, const char*, const char*,
                     int) override {}
};

runtime::FormFactory realForms() {
    return [measure = shell::autoSizeMeasure()] { return scene::buildForm(measure); };
}

QImage clientImage(const QWidget& window, qreal dpr) {
    QImage image(window.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

void BM_PaintFull(benchmark::State& state) {
    const qreal dpr = static_cast<qreal>(state.range(0));
    std::unique_ptr<scene::Form> form = realForms()();
    shell::GameWindow window(*form, {});
    QImage image = clientImage(window, dpr);
    for (auto _ : state) {
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(dpr == 1 ? "96 dpi" : "device-pixel ratio 2");
}
BENCHMARK(BM_PaintFull)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One game on a manual clock, up to the moment Hero is in the air.
class Jump {
  public:
    Jump() : runtime_(clock_, realForms()), game_(runtime_, desktop_) {
        runtime_.bind(game_.bindings());
        runtime_.observe([this](const runtime::Delivered& d) { last_ = d.binding.control; });
        runtime_.show();
        // The near take-off point, whose jump has the most steps per metre of flight.
        while (form()("Tem").text != "4") nextTick();
        runtime_.click("Stopu");
        while (!form()("Go").enabled) nextTick();
        runtime_.click("Go");
    }

    scene::Form& form() { return runtime_.form(); }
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
    StillDesktop desktop_;
    runtime::Runtime runtime_;
    game::Game game_;
    std::string last_;
};

void BM_PaintHeroStep(benchmark::State& state) {
    auto jump = std::make_unique<Jump>();
    auto window = std::make_unique<shell::GameWindow>(jump->form(), shell::GameWindow::Handlers{});
    QImage image = clientImage(*window, 1);
    shell::SceneSnapshot shown(jump->form());
    for (auto _ : state) {
        if (!jump->step()) {
            window.reset();
            jump = std::make_unique<Jump>();
            window =
                std::make_unique<shell::GameWindow>(jump->form(), shell::GameWindow::Handlers{});
            shown = shell::SceneSnapshot(jump->form());
            jump->step();
        }
        window->syncButtons();
        shell::SceneSnapshot now(jump->form());
        const QRegion changed = shell::SceneSnapshot::changedRegion(shown, now);
        shown = std::move(now);

        // Only the repaint is timed: setting up the next step costs far more than it.
        const auto start = std::chrono::steady_clock::now();
        window->render(&image, {}, changed);
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PaintHeroStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LoadForm(benchmark::State& state) {
    const runtime::FormFactory build = realForms();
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
