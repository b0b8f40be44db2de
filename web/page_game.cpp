#include "web/page_game.h"

#include <emscripten.h>
#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "scene/layout.h"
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
       int stacking),
      {
          Module.page.addButton(index, UTF8ToString(name), UTF8ToString(caption),
                                UTF8ToString(description), UTF8ToString(font), stacking);
      });
EM_JS(void, pageSyncButton,
      (int index, int left, int top, int width, int height, bool visible, bool enabled,
       std::uint32_t face),
      { Module.page.syncButton(index, left, top, width, height, visible, enabled, face); });
EM_JS(void, pageFocus, (int index), { Module.page.focus(index); });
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

bool PageGame::step(bool forward) {
    if (!focus_)
        return false;
    // Past the last button the focus leaves the page, which the browser does itself.
    if (!focus_->step(forward ? scene::FocusStep::Next : scene::FocusStep::Previous,
                      scene::PastTheEnd::Leave)) {
        return false;
    }
    applyFocus();
    return true;
}

void PageGame::take(int index) {
    if (!focus_ || !runtime_.loaded())
        return;
    focus_->take(runtime_.form().controls()[static_cast<std::size_t>(index)]);
    applyFocus();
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

void PageGame::paint(double devicePixelRatio) {
    if (runtime_.loaded())
        painter_.paint(runtime_.form(), devicePixelRatio);
}

void PageGame::afterEvent() {
    if (runtime_.finished()) {
        focus_.reset();
        pageEnded();
        return;
    }
    if (runtime_.loadCount() != shownLoad_)
        openScene();
    syncButtons();
    syncLabels();
    focus_->settle();
    applyFocus();
    pageInvalidate();
}

void PageGame::openScene() {
    shownLoad_ = runtime_.loadCount();
    shownLabels_.clear();
    shownOutcome_ = game::Outcome::NotYet;
    scene::Form& form = runtime_.form();
    painter_.forgetPictures();
    pageOpenScene(form.caption.c_str());
    const auto controls = form.controls();
    for (const Control* c : form.tabOrder()) {
        if (c->kind != Kind::CommandButton)
            continue;
        const auto index = static_cast<int>(c - controls.data());
        // The first button stored lies on top.
        const int stacking = static_cast<int>(controls.size()) - index;
        pageAddButton(index, c->name.c_str(), c->caption.c_str(), game::buttonDescription(*c),
                      cssFont(c->font, view::emPixels(c->font)).c_str(), stacking);
    }
    focus_.emplace(form);
}

void PageGame::syncButtons() {
    const auto controls = runtime_.form().controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.kind != Kind::CommandButton)
            continue;
        const view::Box box = view::pixelBox(c);
        pageSyncButton(static_cast<int>(i), box.left, box.top, box.width(), box.height(), c.visible,
                       c.enabled, view::buttonFace(c));
    }
}

void PageGame::syncLabels() {
    // One line a label, after a mark of what it is: '-' a label, 's' a speed box and '*' the
    // speed box the meter chose, which a screen reader reads as selected, as the window's.
    const int chosen = game::chosenSpeedBox(runtime_.form());
    std::string captions;
    for (const Control& c : runtime_.form().controls()) {
        if (c.kind != Kind::Label || !c.visible || c.caption.empty())
            continue;
        if (!captions.empty())
            captions += '\n';
        captions += c.name != "Soku" ? '-' : c.index == chosen ? '*' : 's';
        captions += c.caption;
    }
    if (captions != shownLabels_) {
        shownLabels_ = std::move(captions);
        pageLabels(shownLabels_.c_str());
    }
    const game::Outcome outcome = game::outcome(runtime_.form());
    if (outcome != shownOutcome_) {
        shownOutcome_ = outcome;
        pageResult(game::outcomeWords(outcome));
    }
}

void PageGame::applyFocus() {
    const Control* holder = focus_ ? focus_->holder() : nullptr;
    const auto controls = runtime_.form().controls();
    pageFocus(holder ? static_cast<int>(holder - controls.data()) : -1);
}

namespace {

// The page has the browser decode the built-in pictures, fills a BrowserArt with them and
// hands it to the game it starts.
int artCount() {
    return static_cast<int>(std::size(assets::kAllArt));
}

emscripten::val artBytes(int art) {
    const auto bytes = assets::gif(assets::kAllArt[art]);
    return emscripten::val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

emscripten::val artRoom(BrowserArt& decoded, int art, int width, int height) {
    const auto pixels = decoded.room(assets::kAllArt[art], width, height);
    return emscripten::val(emscripten::typed_memory_view(pixels.size(), pixels.data()));
}

}  // namespace

EMSCRIPTEN_BINDINGS(velquo_page) {
    emscripten::function("artCount", &artCount);
    emscripten::function("artBytes", &artBytes);
    emscripten::class_<BrowserArt>("BrowserArt").constructor<>().function("room", &artRoom);
    emscripten::class_<PageGame>("PageGame")
        .constructor<const BrowserArt&>()
        .function("start", &PageGame::start)
        .function("advance", &PageGame::advance)
        .function("press", &PageGame::press)
        .function("step", &PageGame::step)
        .function("take", &PageGame::take)
        .function("close", &PageGame::close)
        .function("hide", &PageGame::hide)
        .function("show", &PageGame::show)
        .function("msToNextTick", &PageGame::msToNextTick)
        .function("finished", &PageGame::finished)
        .function("paint", &PageGame::paint);
}

}  // namespace velquo::web
