/*
 * Holds the form's design as code and turns it, together with decoded pictures, into a Form.
 * designControls calls the LayoutBuilder helpers, which append controls with the settings their
 * group shares; buildForm passes the list to Form, sets the form's own properties and fits the
 * auto-size labels. The order of the calls is the stacking order, first on top, so moving a call
 * changes what covers what. The elements of an array may come in any order, but their indices must
 * run from 0 without gaps, or Form's constructor reports a programmer error.
 */
#include "scene/layout.h"

#include <array>
#include <string>
#include <utility>

namespace velquo::scene {
namespace {

using assets::Art;
using namespace colours;

// U+3000, the full-width space that pads the speed words and the thank-you text.
std::string fullWidthSpaces(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "\u3000";
    return s;
}

Font gothic(float points) {
    return Font{kGothicFace, points, kWeightBold, kCharsetJapanese};
}
Font pop() {
    return Font{kPopFace, 15.75f, kWeightNormal, kCharsetJapanese};
}

// Whether a timer runs from every load, as its Enabled at design says.
enum class AtLoad { Stopped, Running };

// Collects controls in call order. It keeps a reference to the art, not a copy, so the art must
// outlive it.
class LayoutBuilder {
  public:
    explicit LayoutBuilder(const DecodedArt& art) : art_(art) {}

    // The returned reference points into controls_ and lasts only until the next control is added,
    // because push_back may move the elements. Finish one control before adding another.
    Control& add(Kind kind, std::string name, int index, float l, float t, float w, float h,
                 int tabIndex = -1) {
        Control c = Control::ofKind(kind, std::move(name), index);
        c.left = l;
        c.top = t;
        c.width = w;
        c.height = h;
        c.tabIndex = tabIndex;
        controls_.push_back(std::move(c));
        return controls_.back();
    }

    // Bypasses add because a timer has no place or size. startsEnabled is written for both states,
    // since ofKind switches it on.
    void timer(int number, int interval, AtLoad atLoad) {
        Control c = Control::ofKind(Kind::Timer, "Timer" + std::to_string(number));
        c.interval = interval;
        c.startsEnabled = atLoad == AtLoad::Running;
        controls_.push_back(std::move(c));
    }

    // The index -1 keeps buttons outside arrays, so the form finds them by plain name.
    Control& button(std::string name, float l, float t, float w, float h, int tabIndex,
                    std::string caption, float points = 11.25f) {
        Control& c = add(Kind::CommandButton, std::move(name), -1, l, t, w, h, tabIndex);
        c.caption = std::move(caption);
        c.font = gothic(points);
        return c;
    }

    // ofKind leaves a label opaque with back colour 0, which is black, so each caller sets either
    // a backColor or a transparent backStyle.
    Control& label(std::string name, int index, float l, float t, float w, float h, int tabIndex,
                   std::string caption, Colour fore, Font font) {
        Control& c = add(Kind::Label, std::move(name), index, l, t, w, h, tabIndex);
        c.caption = std::move(caption);
        c.foreColor = fore;
        c.font = std::move(font);
        return c;
    }

    // The size here holds only until fitAutoSizeLabels runs; it then follows the caption and font,
    // while left and top stay.
    Control& comment(int index, float l, float t, int tabIndex, std::string caption, Colour fore) {
        Control& c =
            label("Kome", index, l, t, 1335, 315, tabIndex, std::move(caption), fore, pop());
        c.backStyle = BackStyle::Transparent;
        c.alignment = Alignment::Centre;
        c.autoSize = true;
        c.visible = false;
        return c;
    }

    // The leading full-width spaces set how far down the word stands, since wrapping never drops
    // them; a taller box therefore needs more. The right edge, 480 + 1185 = 1665, is also that of
    // the meters, 1140 + 525.
    Control& speedBox(int index, float t, float h, int tabIndex, int spaces, const char* word,
                      Colour back) {
        Control& c = label("Soku", index, 480, t, 1185, h, tabIndex, fullWidthSpaces(spaces) + word,
                           sys::WindowText, gothic(12));
        c.backColor = back;
        c.borderStyle = BorderStyle::FixedSingle;
        return c;
    }

    // The value of `art` is the index into pictures, the same mapping decodeArt fills them by.
    Control& image(std::string name, int index, float l, float t, float w, float h, Art art) {
        Control& c = add(Kind::Image, std::move(name), index, l, t, w, h);
        // A picture object of its own; only the immutable pixels are shared.
        c.picture = std::make_shared<const Picture>(art_.pictures[static_cast<std::size_t>(art)]);
        c.stretch = true;
        return c;
    }

    Control& ending(int index, float l, float t, Art art) {
        Control& c = image("Fin", index, l, t, 1545, 1545, art);
        c.visible = false;
        return c;
    }

    // Element i has its top at 5250 - 600 * i, so 6 stands at 1650. At 615 high, each face
    // overlaps the next by 15.
    Control& face(int index, float t, Art art) {
        return image("Kya", index, 1650, t, 615, 615, art);
    }

    Control& track(int index, float l, float t, float w, float h) {
        Control& c = add(Kind::Shape, "Waku", index, l, t, w, h);
        c.backColor = Orange;
        // Needed for the orange to show, because ofKind gives a shape a transparent back.
        c.backStyle = BackStyle::Opaque;
        return c;
    }

    // Coloured through the fill, not the back as track is, so code that recolours a meter must
    // write fillColor.
    Control& meter(int index, float t, float h, Colour fill) {
        Control& c = add(Kind::Shape, "Sp", index, 1140, t, 525, h);
        c.fillColor = fill;
        c.fillStyle = FillStyle::Solid;
        return c;
    }

    // Moves the list out, so this is the builder's last call.
    std::vector<Control> take() { return std::move(controls_); }

  private:
    std::vector<Control> controls_;
    const DecodedArt& art_;
};

std::vector<Control> designControls(const DecodedArt& art) {
    LayoutBuilder b(art);
    {
        Control& c = b.button("Command1", 9960, 1140, 1065, 525, 18, "HP");
        c.backColor = Magenta;
        c.style = ButtonStyle::Graphical;
    }
    b.timer(12, 1500, AtLoad::Stopped);
    b.timer(11, 150, AtLoad::Stopped);
    {
        Control& c = b.button("En", 9960, 420, 1065, 525, 16, "おわり");
        c.backColor = 0x00FF00;
        c.style = ButtonStyle::Graphical;
        c.visible = false;
    }
    {
        Control& c = b.button("St", 8640, 420, 1065, 525, 15, "もう一回");
        c.backColor = Cyan;  // stored, but a standard face never shows it
        c.visible = false;
    }
    b.timer(10, 150, AtLoad::Running);
    b.timer(9, 30, AtLoad::Stopped);
    b.timer(8, 3000, AtLoad::Stopped);
    b.timer(7, 200, AtLoad::Stopped);
    b.button("Go2", 4020, 3720, 735, 375, 9, "Go").visible = false;
    b.button("Go1", 4350, 4620, 735, 375, 8, "Go").visible = false;
    b.timer(6, 30, AtLoad::Stopped);
    b.timer(5, 10, AtLoad::Stopped);
    b.timer(4, 2000, AtLoad::Stopped);
    b.add(Kind::TextBox, "Tem", -1, 120, 1110, 555, 465, 6).visible = false;
    b.timer(3, 300, AtLoad::Stopped);
    b.timer(2, 100, AtLoad::Stopped);
    {
        Control& c = b.button("Go", 4590, 5190, 735, 375, 4, "Go");
        c.backColor = Cyan;
        c.style = ButtonStyle::Graphical;
        c.enabled = false;
    }
    b.timer(1, 30, AtLoad::Running);
    {
        Control& c = b.button("Stopu", 600, 6090, 975, 495, 0, "Stop", 12);
        c.backColor = Cyan;
        c.style = ButtonStyle::Graphical;
    }
    {
        Control& c = b.label("Tai", -1, 120, 150, 5865, 495, 17, "地球の余分なＣＯ２を落とせ",
                             0xC00000, gothic(24));
        c.backStyle = BackStyle::Transparent;
        c.alignment = Alignment::Centre;
        c.autoSize = true;
    }
    {
        // Runs of full-width spaces, not line breaks, push the later phrases down. autoSize stays
        // off, so fitting leaves this box its width and the wrapping that depends on it.
        Control& c = b.label("Last", -1, 4140, 8040, 3705, 3225, 13,
                             "ありがとう！" + fullWidthSpaces(10) + "これからも" +
                                 fullWidthSpaces(9) + "地球のために",
                             Magenta, gothic(30));
        c.backStyle = BackStyle::Transparent;
        c.alignment = Alignment::Centre;
        c.visible = false;
    }
    b.ending(4, 7140, 5220, Art::FaceTry);
    b.ending(3, 3720, 5130, Art::FaceNoWay);
    b.ending(2, 7500, 2910, Art::FinSmall);
    b.ending(1, 5550, 1530, Art::FaceGotIt);
    b.ending(0, 3690, 2760, Art::FinLarge);
    // By index, the track is a closed clockwise loop: from 0 at the top, down the right side, left
    // along the bottom, up the left side and through 39 back to 0. The calls depart from that
    // order because they also decide the stacking.
    b.track(0, 7020, 930, 495, 495);
    b.track(38, 4680, 930, 1185, 495);
    b.meter(9, 2250, 615, Magenta);
    b.meter(8, 2850, 615, Magenta);
    b.comment(3, 6540, 4860, 14, "ざんねん", 0x0000FF);
    b.comment(2, 5580, 4050, 12, "もらった", 0x00C000);
    b.comment(1, 5310, 3390, 11, "がんばる", 0xC0C000);
    b.comment(0, 4920, 2490, 10, "無理ムリ", 0xFF0000);
    b.face(6, 1650, Art::FaceGotIt);
    b.face(5, 2250, Art::FaceTry);
    b.face(4, 2850, Art::FaceGotIt);
    b.face(3, 3450, Art::FaceNoWay);
    b.face(2, 4050, Art::FaceGotIt);
    b.face(1, 4650, Art::FaceTry);
    b.face(0, 5250, Art::FaceNoWay);
    // Comes before most of the track, and so is drawn over those pieces; only 0 and 38 lie above
    // it.
    b.image("Hero", -1, 4410, 4080, 1095, 1125, Art::FaceGotIt);
    {
        Control& c = b.label("CO22", -1, 5280, 5850, 1185, 495, 7, "CO2", Yellow, gothic(27.75f));
        c.backStyle = BackStyle::Transparent;
        c.alignment = Alignment::Centre;
        c.visible = false;
    }
    {
        // Placed ahead of its neighbours so that its thick yellow border stays on top. It spans
        // 5700 to 6075, while 24 ends at 5715 and 22 starts at 6060, an overlap of 15 on each
        // side.
        Control& c = b.track(23, 5700, 5850, 375, 285);
        c.borderColor = Yellow;
        c.borderWidth = 3;
    }
    b.track(24, 5340, 5850, 375, 285);
    {
        // Has the same rectangle and orange as track 39, which follows it, and is opaque by
        // default, so it hides that piece while visible.
        Control& c = b.label("CO21", -1, 5850, 930, 1185, 495, 5, "CO2", Yellow, gothic(27.75f));
        c.backColor = Orange;
        c.alignment = Alignment::Centre;
    }
    {
        Control& c = b.track(39, 5850, 930, 1185, 495);
        c.borderColor = sys::ButtonText;
        c.fillColor = sys::MenuText;  // never shows: the fill style stays transparent
    }
    b.track(37, 3960, 1410, 1185, 495);
    b.track(36, 3540, 1890, 1185, 525);
    b.track(35, 3360, 2400, 375, 735);
    b.track(34, 3240, 3120, 375, 675);
    b.track(33, 3180, 3780, 375, 675);
    b.track(32, 3180, 4440, 375, 705);
    b.track(31, 3180, 5130, 375, 705);
    b.track(30, 3180, 5820, 375, 315);
    b.track(29, 3540, 5820, 375, 315);
    b.track(28, 3900, 5850, 375, 285);
    b.track(27, 4260, 5850, 375, 285);
    b.track(26, 4620, 5850, 375, 285);
    b.track(25, 4980, 5850, 375, 285);
    b.track(22, 6060, 5850, 375, 285);
    b.track(21, 6420, 5850, 375, 285);
    b.track(20, 6780, 5850, 375, 285);
    b.track(19, 7140, 5850, 255, 285);
    b.track(18, 7380, 5850, 255, 285);
    b.track(17, 7620, 5730, 705, 405);
    b.track(16, 7950, 5370, 375, 375);
    b.track(15, 8040, 5010, 375, 375);
    b.track(14, 8130, 4800, 375, 225);
    b.track(13, 8220, 4590, 375, 225);
    b.track(12, 8310, 4380, 375, 225);
    b.track(11, 8400, 4170, 375, 225);
    b.track(10, 8490, 3960, 375, 225);
    b.track(9, 8580, 3690, 375, 285);
    b.track(8, 8580, 3420, 375, 285);
    b.track(7, 8580, 3150, 375, 285);
    b.track(6, 8580, 2880, 375, 285);
    b.track(5, 8580, 2610, 375, 285);
    b.track(4, 8580, 2250, 375, 375);
    b.track(3, 8220, 1890, 375, 375);
    b.track(2, 7860, 1530, 375, 375);
    b.track(1, 7500, 1170, 375, 375);
    b.meter(10, 1650, 615, Purple);
    b.meter(7, 3450, 315, Pink);
    b.meter(6, 3750, 315, Pink);
    b.meter(5, 4050, 315, Pink);
    b.meter(4, 4350, 315, Pink);
    b.meter(3, 4650, 315, Pink);
    b.meter(2, 4950, 315, Pink);
    b.meter(1, 5250, 315, Pink);
    // A literal black, where the other meters keep the system colour WindowText.
    b.meter(0, 5550, 315, Pink).borderColor = 0x000000;
    {
        // Follows the track, faces and meters so that it lies behind them all.
        Control& c = b.add(Kind::Shape, "Erath", -1, 2430, 600, 7815, 7365);
        c.shape = ShapeKind::Circle;
        c.fillColor = Orange;
        c.fillStyle = FillStyle::Solid;
    }
    // The speed boxes come last, so the meters cover their right-hand part. Each box spans its
    // meters exactly: this one runs from 3450 to 5865, from the top of meter 7 to the bottom of
    // meter 0 (5550 + 315).
    b.speedBox(0, 3450, 2415, 1, 24, "高速", Pink);
    b.speedBox(2, 1650, 615, 3, 6, "低速", Purple);
    // Runs from 2250 to 3465, the span of meters 9 and 8.
    b.speedBox(1, 2250, 1215, 2, 12, "中速", Magenta);
    return b.take();
}

}  // namespace

// Only reads `art`, so one decoded set can serve many forms; each form gets Picture objects of its
// own.
std::unique_ptr<Form> buildForm(const DecodedArt& art, const TextMeasure& measure) {
    auto form = std::make_unique<Form>(designControls(art));
    form->caption = "Velquo";
    form->backColor = 0xC0FFFF;
    form->icon = std::make_shared<const Picture>(art.icon);
    form->clientWidth = kClientWidth;
    form->clientHeight = kClientHeight;
    form->startUpPosition = 2;
    (*form)("Tem").text.clear();
    // Calling an empty std::function throws, so without a measure the auto-size labels keep their
    // design sizes. Fitting comes after all captions and fonts are set, because it reads both.
    if (measure)
        form->fitAutoSizeLabels(measure);
    return form;
}

}  // namespace velquo::scene
