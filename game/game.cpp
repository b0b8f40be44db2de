#include "game/game.h"

#include <array>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "game/home_page.h"
#include "game/meter_value.h"
#include "game/unit_draw.h"

namespace velquo::game {

using scene::Control;
using namespace scene::colours;

namespace {

constexpr int kMeterSegments = 11;
constexpr int kTrackSegments = 40;
constexpr int kTarget = 23;           // the segment with the yellow frame
constexpr int kFaces = 3;             // Kya(0..2), each with its comment Kome(0..2)
constexpr int kMissComment = kFaces;  // Kome(3), ざんねん, follows the faces' comments
constexpr int kEndingPictures = 5;    // Fin(0..4)

// The jump, in twips a Timer5 tick. Hero first runs right along Go until its left edge is
// Go's Width / kRunUpWidthDivisor (two thirds of the way) across Go; then it leaps right and
// down until its feet reach the top of the target segment.
constexpr double kRunUpWidthDivisor = 1.5;
constexpr double kRunUpStep = 30;
constexpr double kLeapStepRight = 20;
constexpr double kLeapStepDown = 50;
// The caught CO2 falls, and the thank-you text rises, this many twips a tick of its timer.
constexpr double kDropStep = 70;
constexpr double kScrollStep = 70;

// One row of the speed table: what a stopped meter value chooses.
struct SpeedRow {
    int box;                  // Soku(box)
    scene::Colour boxColour;  // that box's design colour
    int lapInterval;          // ms
    const char* marker;       // where Go and Hero go
    int face;                 // Kya(face) gives Hero its picture
};

const SpeedRow* speedRow(std::int16_t v) {
    static constexpr SpeedRow kFar{0, Pink, 50, "Go2", 0};
    static constexpr SpeedRow kMiddle{0, Pink, 50, "Go1", 1};
    static constexpr SpeedRow kNear{0, Pink, 50, "Go", 2};
    static constexpr SpeedRow kMediumNear{1, Magenta, 90, "Go", 2};
    static constexpr SpeedRow kMediumMiddle{1, Magenta, 90, "Go1", 1};
    static constexpr SpeedRow kSlowNear{2, Purple, 130, "Go", 2};
    static constexpr std::array<const SpeedRow*, 11> kRows{
        &kFar, &kFar, &kMiddle,     &kMiddle,       &kNear,    &kNear,
        &kFar, &kFar, &kMediumNear, &kMediumMiddle, &kSlowNear};
    if (v < 0 || v >= static_cast<int>(kRows.size()))
        return nullptr;
    return kRows[static_cast<std::size_t>(v)];
}

void toggle(scene::Colour& colour, scene::Colour a, scene::Colour b) {
    colour = colour == a ? b : a;
}

}  // namespace

Game::Game(runtime::Runtime& runtime, const Desktop& desktop, OpenAddress openAddress)
    : rt_(runtime), desktop_(desktop), openAddress_(std::move(openAddress)) {}

std::vector<runtime::Binding> Game::bindings() {
    using runtime::Event;
    auto on = [this](void (Game::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    return {
        {"Timer1", Event::Timer, on(&Game::meterTick)},
        {"Timer2", Event::Timer, on(&Game::lapTick)},
        {"Timer3", Event::Timer, on(&Game::choiceTick)},
        {"Timer4", Event::Timer, on(&Game::choiceEndTick)},
        {"Timer5", Event::Timer, on(&Game::heroTick)},
        {"Timer6", Event::Timer, on(&Game::dropTick)},
        {"Timer7", Event::Timer, on(&Game::commentBlinkTick)},
        {"Timer8", Event::Timer, on(&Game::commentEndTick)},
        {"Timer9", Event::Timer, on(&Game::scrollTick)},
        {"Timer10", Event::Timer, on(&Game::stopBlinkTick)},
        {"Timer11", Event::Timer, on(&Game::goBlinkTick)},
        {"Timer12", Event::Timer, on(&Game::endingPictureTick)},
        {"Stopu", Event::Click, on(&Game::stopClick)},
        {"Go", Event::Click, on(&Game::goClick)},
        {"St", Event::Click, on(&Game::againClick)},
        {"En", Event::Click, on(&Game::endClick)},
        {"Command1", Event::Click, on(&Game::homePageClick)},
    };
}

// --- Power meter and Stop ------------------------------------------------------------------

void Game::meterTick() {
    scene::Form& f = form();
    for (int i = 0; i < kMeterSegments; ++i) f("Sp", i).visible = false;
    const auto k = static_cast<std::int16_t>(meterStep % kMeterSegments);
    f("Sp", k).visible = true;
    f("Tem").text = std::to_string(k);
    // After ~745 days the count would overflow; wrap to the value that lights the next
    // segment up, so the meter keeps climbing one step per tick.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    meterStep = meterStep == kMax ? kMax % kMeterSegments + 1 : meterStep + 1;
}

void Game::stopBlinkTick() {
    toggle(form()("Stopu").backColor, Cyan, LightCyan);
}

void Game::stopClick() {
    disable("Timer1");
    enable("Timer3");
    disable("Timer10");
    form()("Stopu").enabled = false;
}

// --- Speed class and start position --------------------------------------------------------

void Game::choiceTick() {
    scene::Form& f = form();
    const std::optional<std::int16_t> v = readMeterValue(f("Tem").text);
    const SpeedRow* row = v ? speedRow(*v) : nullptr;
    if (!row)
        return;

    Control& box = f("Soku", row->box);
    box.backColor = box.backColor == row->boxColour ? Grey : row->boxColour;

    Control& go = f("Go");
    const Control& marker = f(row->marker);
    go.top = marker.top;
    go.left = marker.left;

    Control& hero = f("Hero");
    hero.picture = f("Kya", row->face).picture;  // shares the face's identity
    hero.top = marker.top - hero.height;
    hero.left = marker.left - (hero.width - marker.width) / 2.0f;

    box.foreColor = Red;
    f("Timer2").interval = row->lapInterval;  // Timer2 is still stopped here
    enable("Timer4");
    enable("Timer7");
    enable("Timer8");
}

void Game::choiceEndTick() {
    scene::Form& f = form();
    f("Soku", 0).backColor = Pink;
    f("Soku", 1).backColor = Magenta;
    f("Soku", 2).backColor = Purple;
    enable("Timer2");
    disable("Timer3");
    f("Go").enabled = true;
    enable("Timer11");
    disable("Timer4");
}

void Game::commentBlinkTick() {
    scene::Form& f = form();
    const scene::PictureRef& face = f("Hero").picture;
    for (int j = 0; j < kFaces; ++j) {
        if (scene::samePicture(face, f("Kya", j).picture)) {
            bool& shown = f("Kome", j).visible;
            shown = !shown;
            return;
        }
    }
}

void Game::commentEndTick() {
    scene::Form& f = form();
    disable("Timer7");
    for (int j = 0; j < kFaces; ++j) f("Kome", j).visible = false;
    disable("Timer8");
}

// --- CO2 lap, Go and the jump --------------------------------------------------------------

void Game::paintTrack(scene::Colour colour) {
    scene::Form& f = form();
    for (int i = 0; i < kTrackSegments; ++i) f("Waku", i).backColor = colour;
}

void Game::lapTick() {
    scene::Form& f = form();
    f("CO21").visible = false;
    paintTrack(Orange);
    f("Waku", lapStep % kTrackSegments).backColor = Yellow;
    ++lapStep;
    // The tick that lights the last segment ends the lap at once, so it never shows lit.
    if (f("Waku", kTrackSegments - 1).backColor == Yellow) {
        paintTrack(Orange);
        f("CO21").visible = true;
        disable("Timer2");
    }
}

void Game::goBlinkTick() {
    toggle(form()("Go").backColor, Cyan, LightCyan);
}

void Game::goClick() {
    enable("Timer5");
    disable("Timer11");
}

void Game::heroTick() {
    scene::Form& f = form();
    const Control& go = f("Go");
    Control& hero = f("Hero");

    const auto runUpEnd =
        static_cast<float>(double{go.left} + double{go.width} / kRunUpWidthDivisor);
    if (runUpEnd > hero.left) {
        hero.left = static_cast<float>(double{hero.left} + kRunUpStep);
        return;
    }
    const auto target = static_cast<float>(double{f("Waku", kTarget).top} - double{hero.height});
    if (target > hero.top) {
        hero.left = static_cast<float>(double{hero.left} + kLeapStepRight);
        hero.top = static_cast<float>(double{hero.top} + kLeapStepDown);
        return;
    }

    disable("Timer2");
    if (f("Waku", kTarget).backColor == Yellow) {
        f("CO22").visible = true;
        enable("Timer6");
        f("Erath").fillColor = Blue;
        paintTrack(Blue);
    } else {
        f("Kome", kMissComment).visible = true;
        f("St").visible = true;
        f("En").visible = true;
    }
    disable("Timer5");
}

// --- Ending and the closing buttons --------------------------------------------------------

void Game::dropTick() {
    scene::Form& f = form();
    Control& co2 = f("CO22");
    co2.top = static_cast<float>(double{co2.top} + kDropStep);
    f("Tai").visible = false;
    if (co2.top > desktop_.scaleHeight()) {
        f("Last").visible = true;
        f("St").visible = true;
        f("En").visible = true;
        f("Go").visible = false;
        enable("Timer9");
        enable("Timer12");
        disable("Timer6");
    }
}

void Game::scrollTick() {
    scene::Form& f = form();
    Control& last = f("Last");
    last.top = static_cast<float>(double{last.top} - kScrollStep);
    if (last.top < -last.height)
        last.top = desktop_.scaleHeight();
}

void Game::endingPictureTick() {
    scene::Form& f = form();
    for (int i = 0; i < kEndingPictures; ++i) f("Fin", i).visible = false;
    // Reseeded from the clock before every draw.
    std::mt19937 engine(static_cast<std::mt19937::result_type>(rt_.nowMs()));
    const float u = drawUnit(engine);
    const int k = static_cast<int>(double{kEndingPictures} * u);
    f("Fin", k).visible = true;
}

void Game::againClick() {
    lapStep = 1;
    rt_.unload();
    rt_.show();
}

void Game::endClick() {
    rt_.unload();
}

void Game::homePageClick() {
    openAddress_({desktop_.windowHandle(), "open", homePageAddress, nullptr, nullptr, kShowNormal});
}

Outcome outcome(const scene::Form& f) {
    if (f("Erath").fillColor == Blue)
        return Outcome::Caught;
    return f("Kome", kMissComment).visible ? Outcome::Missed : Outcome::NotYet;
}

const char* outcomeWords(Outcome outcome) {
    switch (outcome) {
        case Outcome::Caught:
            return "ＣＯ２をつかまえた！";
        case Outcome::Missed:
            return "ＣＯ２をのがした";
        case Outcome::NotYet:
            break;
    }
    return "";
}

const char* buttonDescription(const scene::Control& button) {
    // "HP" is the one caption that does not say what the button does.
    return button.name == "Command1" ? "作者のホームページをブラウザで開きます" : "";
}

bool isComment(const scene::Control& label) {
    return label.name == "Kome" && label.index >= 0 && label.index < kFaces;
}

bool blinking(const runtime::Runtime& rt, const scene::Control& label) {
    // Timer7 blinks the comment of Hero's face (commentBlinkTick) until Timer8 ends it.
    if (!isComment(label) || !rt.running("Timer7"))
        return false;
    const scene::Form& f = rt.form();
    return scene::samePicture(f("Hero").picture, f("Kya", label.index).picture);
}

int chosenSpeedBox(const scene::Form& f) {
    const scene::ControlArray& boxes = f.array("Soku");
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes[i].foreColor == Red)
            return i;
    }
    return -1;
}

}  // namespace velquo::game
