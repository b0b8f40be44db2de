#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include "scene/control.h"

#include "scene/font.h"
#include "shell/fonts.h"
#include "shell/running_game.h"
#include "shell/text_layout.h"

namespace velquo::testing {
namespace {

const QString kIdeographicSpace(QChar(0x3000));

QString spaces(int n) {
    return kIdeographicSpace.repeated(n);
}

QFont gothic(float points) {
    return shell::toQFont(
        {scene::kGothicFace, points, scene::kWeightBold, scene::kCharsetJapanese});
}

TEST(Fonts, TheLayoutsFacesResolveToTheShippedSubstitutes) {
    EXPECT_EQ(QFontInfo(gothic(12)).family(), "IPAPGothic");
    EXPECT_EQ(QFontInfo(gothic(12)).pixelSize(), 16);
    const QFont pop = shell::toQFont({scene::kPopFace, 15.75f, scene::kWeightNormal, 128});
    EXPECT_EQ(QFontInfo(pop).family(), "M PLUS 1 Black");
    EXPECT_EQ(QFontInfo(pop).pixelSize(), 21);
    // The title's full-width letters, kana and kanji all have glyphs in the Gothic.
    EXPECT_TRUE(QFontMetricsF(gothic(24)).inFont(QChar(0xFF23)));  // Ｃ
    for (const QChar c : QString::fromUtf8("地球の余分なＣＯ２を落とせ")) {
        EXPECT_TRUE(QFontMetricsF(gothic(24)).inFont(c)) << int{c.unicode()};
    }
}

// Qt is asked for the installed stand-in by name, so that it never has fontconfig sort the
// desktop's faces for one it lacks; with no stand-in installed the layout's own face is left
// to Qt's substitution.
TEST(Fonts, AskForTheInstalledStandInByName) {
    EXPECT_EQ(gothic(12).families(), QStringList{"IPAPGothic"});
    EXPECT_EQ(shell::toQFont({scene::kPopFace, 15.75f, scene::kWeightNormal, 128}).families(),
              QStringList{"M PLUS 1 Black"});
    const QString lost = "Velquo Test Face";
    QFont::insertSubstitution(lost, "Velquo Face Nobody Installed");
    EXPECT_EQ(shell::toQFont({lost.toStdString(), 12, scene::kWeightBold, 128}).families(),
              QStringList{lost});
}

// Each caption is drawn by the face that stands in for its font and by no other, so Qt
// never has to look for faces to fall back on; a character that face lacks keeps Qt's
// fallbacks, so it still shows.
TEST(Fonts, EveryCaptionIsDrawnByItsOwnFaceAloneWhereThatFaceHasItsGlyphs) {
    const auto form = shell::windowForms()();
    int captions = 0;
    for (const scene::Control& c : form->controls()) {
        if (c.caption.empty())
            continue;
        ++captions;
        const QFont f = shell::fontFor(c.font, QString::fromStdString(c.caption));
        EXPECT_TRUE(f.styleStrategy() & QFont::NoFontMerging) << c.name;
        EXPECT_EQ(QFontInfo(f).family(),
                  c.font.face == scene::kPopFace ? "M PLUS 1 Black" : "IPAPGothic")
            << c.name;
    }
    EXPECT_GT(captions, 15);

    const scene::Font title{scene::kGothicFace, 24, scene::kWeightBold, scene::kCharsetJapanese};
    const QFont earth = shell::fontFor(title, QString::fromUtf8("地球\U0001F30F"));
    EXPECT_FALSE(earth.styleStrategy() & QFont::NoFontMerging);
}

struct SpeedBox {
    int spaces;
    const char* word;
    int wordLine;  // 0-based line on which the word starts
};

// A Soku box is 77 pixels wide inside its border: four 16-pixel full-width characters fit.
TEST(WrapCaption, SpeedWordsLandOnLinesTwoFourAndSeven) {
    const QFontMetricsF metrics(gothic(12));
    for (const SpeedBox& box :
         {SpeedBox{6, "低速", 1}, SpeedBox{12, "中速", 3}, SpeedBox{24, "高速", 6}}) {
        SCOPED_TRACE(box.word);
        const QString word = QString::fromUtf8(box.word);
        const auto lines = shell::wrapCaption(spaces(box.spaces) + word, metrics, 77);
        ASSERT_EQ(static_cast<int>(lines.size()), box.wordLine + 1);
        for (int i = 0; i < box.wordLine; ++i) EXPECT_EQ(lines[i].text, spaces(4));
        EXPECT_TRUE(lines.back().text.endsWith(word));
        EXPECT_EQ(lines.back().text.size(), box.spaces % 4 + 2);
    }
}

TEST(WrapCaption, KeepsEveryIdeographicSpaceAtFullWidth) {
    const QFontMetricsF metrics(gothic(30));
    const QString last = QString::fromUtf8("ありがとう！") + spaces(10) +
                         QString::fromUtf8("これからも") + spaces(9) +
                         QString::fromUtf8("地球のために");
    const auto lines = shell::wrapCaption(last, metrics, 247);
    QString joined;
    for (const shell::TextLine& l : lines) {
        joined += l.text;
        EXPECT_LE(l.width, 247);
        // A line's width counts its spaces, at either end, as a centred line needs.
        EXPECT_DOUBLE_EQ(l.width, metrics.horizontalAdvance(l.text));
    }
    EXPECT_EQ(joined, last);
    EXPECT_GT(lines.size(), 4u);
    const auto blank =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.text == spaces(6); });
    ASSERT_NE(blank, lines.end());
    EXPECT_DOUBLE_EQ(blank->width, 6 * 40);
}

TEST(WrapCaption, BreaksOnlyBesideFullWidthCharacters) {
    const QFontMetricsF metrics(gothic(12));
    struct Case {
        const char* caption;
        qreal width;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"CO2", 10, {"CO2"}},                          // a half-width run never breaks
        {"地球CO2地球", 40, {"地球", "CO2", "地球"}},  // nor does a run beside full-width text
        {"地球の余分な", 50, {"地球の", "余分な"}},
        {"", 50, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::vector<QString> got;
        for (const auto& l : shell::wrapCaption(QString::fromUtf8(c.caption), metrics, c.width)) {
            got.push_back(l.text);
        }
        std::vector<QString> want;
        for (const char* l : c.lines) want.push_back(QString::fromUtf8(l));
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace velquo::testing
