#include "shell/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <map>
#include <string>

#include "view/looks.h"

namespace velquo::shell {

void registerFontSubstitutes() {
    // A proportional Japanese Gothic, made to the same widths as the face the layout names.
    const QStringList gothic{"IPAPGothic", "IPA Pゴシック", "IPAGothic", "Noto Sans CJK JP"};
    QFont::insertSubstitutions(QString::fromUtf8(scene::kGothicFace), gothic);
    // The comments want a heavy display face; failing that, the Gothic still draws them.
    QFont::insertSubstitutions(QString::fromUtf8(scene::kPopFace),
                               QStringList{"M PLUS 1 Black"} + gothic);
}

namespace {

// The first installed face of those that stand in for `face`, spelled as the font database
// spells it, or `face` itself when none is installed. Asked for a face that is not
// installed, Qt has fontconfig sort every face on the desktop before it tries the stand-ins;
// asked for the stand-in, it finds it at once. Looked up once per face: the game installs no
// face while it runs.
const QString& installedStandIn(const std::string& face) {
    static std::map<std::string, QString> found;
    const auto known = found.find(face);
    if (known != found.end())
        return known->second;
    const QString name = QString::fromStdString(face);
    const QStringList installed = QFontDatabase::families();
    for (const QString& standIn : QFont::substitutes(name)) {
        const auto it = std::ranges::find_if(installed, [&standIn](const QString& family) {
            return family.compare(standIn, Qt::CaseInsensitive) == 0;
        });
        if (it != installed.end())
            return found.emplace(face, *it).first->second;
    }
    return found.emplace(face, name).first->second;
}

}  // namespace

QFont toQFont(const scene::Font& font) {
    QFont f;
    f.setFamilies({installedStandIn(font.face)});
    f.setPixelSize(view::emPixels(font));
    f.setWeight(font.weight >= scene::kWeightBold ? QFont::Bold : QFont::Normal);
    return f;
}

QFont fontFor(const scene::Font& font, const QString& text) {
    QFont alone = toQFont(font);
    alone.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF metrics(alone);
    for (const char32_t c : text.toStdU32String()) {
        if (!metrics.inFontUcs4(c))
            return toQFont(font);
    }
    return alone;
}

scene::TextMeasure autoSizeMeasure() {
    return view::autoSizeMeasure([](const std::string& text, const scene::Font& font) {
        const QString caption = QString::fromStdString(text);
        const QFontMetricsF metrics(fontFor(font, caption));
        return std::pair{metrics.horizontalAdvance(caption), metrics.height()};
    });
}

}  // namespace velquo::shell
