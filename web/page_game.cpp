#include "web/page_game.h"

#include <emscripten.h>
#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "game/state_lines.h"
#include "scene/layout.h"
#include "scene/programmer_error.h"
#include "view/looks.h"
#include "web/browser_art.h"
#include "web/utf8.h"

namespace velquo::web {

using scene::Control;
using scene::Kind;

namespace {

EM_JS(void, pageOpenScene, (const char* caption),
      { Module.page.openScene(UTF8ToString(caption)); });
EM_JS(void, pageAddButton,
      (int index, const char* name, const char* caption, const char* description, const char* font,
       int stacking, double boldStroke),
      {
          Module.page.addButton(index, UTF8ToString(name), UTF8ToString(caption),
                                UTF8ToString(description), UTF8ToString(font), stacking,
                                boldStroke);
      });
EM_JS(void, pageSyncButton,
      (int index, int left, int top, int width, int height, bool visible, bool enabled,
       std::uint32_t face, int markInset, int markWidth, std::uint32_t markColour),
      {
          Module.page.syncButton(index, left, top, width, height, visible, enabled, face, markInset,
                                 markWidth, markColour);
      });
EM_JS(std::uint32_t, pageShownColour, (std::uint32_t colour),
      { return Module.page.shownColour(colour); });
EM_JS(void, pageFocus, (int index), { Module.page.focus(index); });
EM_JS(int, pageButtonAt, (double x, double y), { return Module.page.buttonAt(x, y); });
EM_JS(void, pagePressed, (int index, bool pressed), { Module.page.pressed(index, pressed); });
EM_JS(void, pageLabels, (const char* captions), { Module.page.labels(UTF8ToString(captions)); });
EM_JS(void, pageResult, (const char* words), { Module.page.result(UTF8ToString(words)); });
EM_JS(void, pageInvalidate, (), { Module.page.invalidate(); });
EM_JS(void, pageEnded, (), { Module.page.ended(); });

// AutoSize labels fit their caption as the page's fonts set it, in whole pixels.
scene::TextMeasure pageMeasure() {
    return view::autoSizeMeasure([](const std::string& text, const scene::Font& font) {
        const std::string css = cssFont(font, view::emPixels(font));
        return std::pair{textWidth(fromUtf8(text), css), lineHeight(css)};
    });
}

std::int64_t toUs(double ms) {
    return std::llround(ms * 1000.0);
}

}  // namespace

PageGame::PageGame(const BrowserArt& art)
    : runtime_(line_, [art = art.decoded(),
                       measure = pageMeasure()] { return scene::buildForm(art, measure); }),
      desktop_(runtime_),
      game_(runtime_, desktop_, openInNewTab) {
    runtime_.bind(game_.bindings());
}

void PageGame::start() {
    runtime_.show();
    afterEvent();
}

int PageGame::advance() {
    const int delivered = runtime_.catchUp();
    if (delivered > 0)
        afterEvent();
    return delivered;
}

void PageGame::press(int index, double atMs) {
    if (!runtime_.loaded())
        return;
    runtime_.click(runtime_.form().controls()[static_cast<std::size_t>(index)],
                   line_.lineUs(toUs(atMs)));
    afterEvent();
}

void PageGame::hide() {
    // Every tick that came due while the player could still see the game is theirs.
    advance();
    line_.pause();
}

void PageGame::show() {
    line_.resume();
    advance();
}

void PageGame::hold(double atMs, std::function<void()> input) {
    if (!runtime_.loaded())
        return;
    inputs_.hold(line_.lineUs(toUs(atMs)), std::move(input));
    inputs_.deliverHeld(runtime_, [this] { afterEvent(); });
}

bool PageGame::focusKey(view::FocusKey key, double atMs) {
    bool taken = false;
    hold(atMs, [this, key, &taken] { taken = screen_.focusKey(key); });
    return taken;
}

void PageGame::pointer(bool down, double x, double y, double atMs) {
    hold(atMs, [this, down, x, y, atMs] {
        // The button under the pointer as the page shows the game at the pointer's moment.
        const int at = pageButtonAt(x, y);
        if (down) {
            pointed_ = at;
            if (at >= 0)
                take(at);
            return;
        }
        const int downAt = std::exchange(pointed_, -1);
        if (at >= 0 && at == downAt)
            press(at, atMs);
    });
}

void PageGame::pointerCancelled() {
    pointed_ = -1;
}

void PageGame::take(int index) {
    if (runtime_.loaded())
        screen_.take(runtime_.form().controls()[static_cast<std::size_t>(index)]);
}

void PageGame::key(view::Key key, bool down, bool shortcutHeld, bool repeat, double atMs) {
    hold(atMs, [=, this] { takeKey(key, down, shortcutHeld, repeat, atMs); });
}

void PageGame::takeKey(view::Key key, bool down, bool shortcutHeld, bool repeat, double atMs) {
    const view::KeyVerdict verdict =
        down ? keys_.down(key, shortcutHeld, repeat) : keys_.up(key, shortcutHeld, repeat);
    // A Space clicks the button it pressed, an Enter the one it went down on.
    const int clicked = key == view::Key::Space ? pressed_ : focused_;
    showPressed();
    if (verdict == view::KeyVerdict::Click && clicked >= 0)
        press(clicked, atMs);
}

void PageGame::keyboardLost() {
    keys_.focusLost();
    showPressed();
}

void PageGame::showPressed() {
    const int now = keys_.pressedLook() ? focused_ : -1;
    if (now == pressed_)
        return;
    if (pressed_ >= 0)
        pagePressed(pressed_, false);
    if (now >= 0)
        pagePressed(now, true);
    pressed_ = now;
}

void PageGame::close() {
    runtime_.requestClose();
    afterEvent();
}

double PageGame::msToNextTick() const {
    const auto due = runtime_.nextDueUs();
    if (!due || line_.paused())
        return -1.0;
    return static_cast<double>(std::max<std::int64_t>(0, *due - line_.nowUs())) / 1000.0;
}

std::string PageGame::state() const {
    return game::stateLines(runtime_, game_);
}

void PageGame::paint(double scale) {
    if (runtime_.loaded())
        painter_.paint(runtime_.form(), scale, Canvas::Kept);
}

void PageGame::paintWhole(double scale) {
    if (!runtime_.loaded())
        return;
    // The canvas is cleared when the scene's size changes, and the focus marks follow it.
    if (scale != deviceScale_) {
        deviceScale_ = scale;
        std::fill(shownButtons_.begin(), shownButtons_.end(), std::nullopt);
        syncButtons();
    }
    painter_.paint(runtime_.form(), scale, Canvas::Cleared);
}

void PageGame::afterEvent() {
    screen_.afterEvent();
}

namespace {

int indexOf(const scene::Form& form, const Control* c) {
    return c ? static_cast<int>(c - form.controls().data()) : -1;
}

// The texts a screen reader can read, one a line as it reads, after a mark of what it is: '-'
// a label, 's' a speed box and '*' the speed box the meter chose, which a screen reader
// reads as selected, as the window's.
std::string readableLabels(const view::Readout& readout) {
    std::string captions;
    for (const Control* c : readout.parts) {
        if (c->kind != Kind::Label)
            continue;
        if (!captions.empty())
            captions += '\n';
        captions += !view::isSpeedBox(*c) ? '-' : c->index == readout.chosenSpeedBox ? '*' : 's';
        captions += view::readableCaption(c->caption);
    }
    return captions;
}

}  // namespace

void PageGame::open(scene::Form& form, const Control* focus, const view::Readout& readout) {
    painter_.forgetPictures();
    shownButtons_.clear();
    pageOpenScene(form.caption.c_str());
    const auto controls = form.controls();
    for (const Control* c : form.tabOrder()) {
        if (c->kind != Kind::CommandButton)
            continue;
        const int index = indexOf(form, c);
        // The first button stored lies on top.
        const int stacking = static_cast<int>(controls.size()) - index;
        pageAddButton(index, c->name.c_str(), c->caption.c_str(), game::buttonDescription(*c),
                      cssFont(c->font, view::emPixels(c->font)).c_str(), stacking,
                      view::boldStroke(c->font, view::emPixels(c->font)));
    }
    // The buttons are new: none of them is pressed.
    keys_.buttonLost();
    pressed_ = -1;
    pointed_ = -1;
    syncButtons();
    showFocus(focus);
    readoutChanged({}, readout);
    pageInvalidate();
}

void PageGame::syncButtons() {
    const auto controls = runtime_.form().controls();
    shownButtons_.resize(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.kind != Kind::CommandButton)
            continue;
        // The page hears only of what changed: most events change no button.
        const view::ButtonLook look = view::buttonLook(c);
        if (shownButtons_[i] == look)
            continue;
        shownButtons_[i] = look;
        // The focus mark is the window's, in the scene's pixels, against the face as the
        // browser shows it (a system colour is the browser's own): the page's style only
        // places it, scaled with the scene.
        const view::FocusMark mark = view::focusMark(look.box.width(), look.box.height(),
                                                     pageShownColour(look.face), deviceScale_);
        const view::Box& top = mark.bars[0];
        pageSyncButton(static_cast<int>(i), look.box.left, look.box.top, look.box.width(),
                       look.box.height(), look.visible, look.enabled, look.face, top.top,
                       top.height(), mark.colour);
    }
}

void PageGame::showFocus(const Control* holder) {
    focused_ = indexOf(runtime_.form(), holder);
    // A press under way belongs to the button it began on: moved off it, it is gone.
    if (pressed_ >= 0 && pressed_ != focused_) {
        keys_.buttonLost();
        showPressed();
    }
    pageFocus(focused_);
}

void PageGame::readoutChanged(const view::Readout& was, const view::Readout& is) {
    const std::string labels = readableLabels(is);
    if (labels != readableLabels(was))
        pageLabels(labels.c_str());
    if (is.outcome != was.outcome)
        pageResult(game::outcomeWords(is.outcome));
}

void PageGame::repaint(std::span<const view::Box>) {
    pageInvalidate();
}

void PageGame::ended() {
    pageEnded();
}

namespace {

// The page has the browser decode the built-in pictures, fills a BrowserArt with them and
// hands it to the game it starts.
int artCount() {
    return static_cast<int>(std::size(assets::kAllArt));
}

// The scene's design size in CSS pixels, which the page scales to the viewport.
emscripten::val sceneSize() {
    emscripten::val size = emscripten::val::object();
    size.set("width", view::toPixels(scene::kClientWidth));
    size.set("height", view::toPixels(scene::kClientHeight));
    return size;
}

// A scene colour as CSS writes it: 0x00BBGGRR as rgb(), or a system colour as the browser's
// own that stands for it, as the desktop takes them from its style.
std::string cssColour(scene::Colour colour) {
    if (!scene::isSystemColour(colour)) {
        return "rgb(" + std::to_string(colour & 0xFF) + ", " +
               std::to_string((colour >> 8) & 0xFF) + ", " + std::to_string((colour >> 16) & 0xFF) +
               ")";
    }
    switch (colour) {
        case scene::sys::ButtonFace:
            return "ButtonFace";
        case scene::sys::ButtonText:
            return "ButtonText";
        case scene::sys::WindowText:
        case scene::sys::MenuText:
            return "CanvasText";
        default:
            scene::programmerError("the layout names no other system colour");
    }
}

emscripten::val artRoom(BrowserArt& decoded, int art, int width, int height) {
    const auto pixels = decoded.room(assets::kAllArt[art], width, height);
    return emscripten::val(emscripten::typed_memory_view(pixels.size(), pixels.data()));
}

void artFilled(BrowserArt& decoded, int art) {
    decoded.filled(assets::kAllArt[art]);
}

std::string artName(int art) {
    return assets::kArtNames[art];
}

}  // namespace

EMSCRIPTEN_BINDINGS(velquo_page) {
    emscripten::function("sceneSize", &sceneSize);
    emscripten::function("cssColour", &cssColour);
    emscripten::function("artCount", &artCount);
    emscripten::function("artName", &artName);
    emscripten::enum_<view::FocusKey>("FocusKey")
        .value("Tab", view::FocusKey::Tab)
        .value("ShiftTab", view::FocusKey::ShiftTab)
        .value("Left", view::FocusKey::Left)
        .value("Right", view::FocusKey::Right)
        .value("Up", view::FocusKey::Up)
        .value("Down", view::FocusKey::Down);
    emscripten::enum_<view::Key>("Key")
        .value("Space", view::Key::Space)
        .value("Enter", view::Key::Enter)
        .value("Ctrl", view::Key::Ctrl)
        .value("Alt", view::Key::Alt)
        .value("Meta", view::Key::Meta);
    emscripten::class_<BrowserArt>("BrowserArt")
        .constructor<>()
        .function("room", &artRoom)
        .function("filled", &artFilled);
    emscripten::class_<PageGame>("PageGame")
        .constructor<const BrowserArt&>()
        .function("start", &PageGame::start)
        .function("advance", &PageGame::advance)
        .function("press", &PageGame::press)
        .function("focusKey", &PageGame::focusKey)
        .function("take", &PageGame::take)
        .function("pointer", &PageGame::pointer)
        .function("pointerCancelled", &PageGame::pointerCancelled)
        .function("key", &PageGame::key)
        .function("keyboardLost", &PageGame::keyboardLost)
        .function("close", &PageGame::close)
        .function("hide", &PageGame::hide)
        .function("show", &PageGame::show)
        .function("msToNextTick", &PageGame::msToNextTick)
        .function("finished", &PageGame::finished)
        .function("state", &PageGame::state)
        .function("paint", &PageGame::paint)
        .function("paintWhole", &PageGame::paintWhole);
}

}  // namespace velquo::web
