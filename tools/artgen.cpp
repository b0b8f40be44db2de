// Draws the game's pictures and icon and writes them where the build embeds them:
//   velquo_artgen REPO_ROOT
// writes assets/*.gif, assets/velquo.ico, the desktop icons under assets/icons/hicolor, the
// installed page's icons under assets/icons/web and the contact sheet
// docs/art/contact-sheet.png.
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/character.h"
#include "tools/contact_sheet.h"
#include "tools/endings.h"
#include "tools/gif_writer.h"
#include "tools/ico_writer.h"
#include "tools/quantize.h"

namespace fs = std::filesystem;
using namespace velquo::tools;

namespace {

constexpr int kGroundIndex = 255;
constexpr int kGotItGroundIndex = 0;

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    std::printf("%-40s %7zu bytes\n", path.filename().c_str(), bytes.size());
}

void savePng(const QImage& image, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (!image.save(QString::fromStdString(path.string())))
        throw std::runtime_error("cannot write " + path.string());
}

std::string commentFor(const char* name) {
    return std::string("Velquo ") + name + ": artwork drawn by the game's own generator";
}

GifPlan still(const char* name, const QImage& image) {
    GifPlan plan;
    plan.width = image.width();
    plan.height = image.height();
    plan.globalPalette = withGround(choosePalette({&image, 1}, 255), kGroundIndex);
    plan.transparentIndex = kGroundIndex;
    plan.comment = commentFor(name);
    plan.frames.push_back(
        {mapToPalette(image, plan.globalPalette, kGroundIndex), std::nullopt, 0, 1});
    return plan;
}

// Twelve beats of a little victory hop. The frames with the warm shine bring colours the
// others lack, so they carry a palette of their own.
GifPlan gotItAnimation() {
    const Motion beats[12] = {
        {0.00, 1.0, false}, {0.04, 0.8, false}, {0.08, 0.5, false}, {0.10, 0.2, false},
        {0.08, 0.0, true},  {0.04, 0.3, true},  {0.00, 0.7, true},  {0.04, 1.0, false},
        {0.08, 0.7, false}, {0.10, 0.4, false}, {0.08, 0.2, false}, {0.04, 0.6, false},
    };
    std::vector<QImage> plain;
    std::vector<QImage> frames;
    for (const Motion& m : beats) {
        frames.push_back(drawFace(Face::GotIt, m));
        if (!m.glowing)
            plain.push_back(frames.back());
    }
    GifPlan plan;
    plan.width = frames[0].width();
    plan.height = frames[0].height();
    plan.globalPalette = withGround(choosePalette(plain, 255), kGotItGroundIndex);
    plan.transparentIndex = kGotItGroundIndex;
    plan.comment = commentFor("FaceGotIt");
    plan.loopForever = true;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        GifFrame f;
        if (beats[i].glowing)
            f.localPalette = withGround(choosePalette({&frames[i], 1}, 255), kGotItGroundIndex);
        f.indices = mapToPalette(frames[i], f.localPalette ? *f.localPalette : plan.globalPalette,
                                 kGotItGroundIndex);
        f.delayCs = 20;
        // Alternate between leaving the frame and restoring the ground; every frame covers
        // the whole picture, so both show the same.
        f.disposal = i % 2 == 0 ? 1 : 2;
        plan.frames.push_back(std::move(f));
    }
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPO_ROOT\n", argv[0]);
        return 2;
    }
    // Text on the contact sheet needs a font database, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const fs::path root = argv[1];
        const fs::path assets = root / "assets";
        writeFile(assets / "FaceNoWay.gif", encodeGif(still("FaceNoWay", drawFace(Face::NoWay))));
        writeFile(assets / "FaceTry.gif", encodeGif(still("FaceTry", drawFace(Face::Try))));
        writeFile(assets / "FaceGotIt.gif", encodeGif(gotItAnimation()));
        writeFile(assets / "FinSmall.gif", encodeGif(still("FinSmall", drawFinSmall())));
        writeFile(assets / "FinLarge.gif", encodeGif(still("FinLarge", drawFinLarge())));
        writeFile(assets / "velquo.ico", encodeIcon16(drawIconArt(32)));
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const std::string dir = std::to_string(size) + "x" + std::to_string(size);
            savePng(drawIconArt(size), assets / "icons" / "hicolor" / dir / "apps" / "velquo.png");
        }
        // What phones ask of an installed page: 192 and 512 pixels as they are, 512 for a
        // mask of the phone's own shape, and 180 on an opaque ground for the home screen.
        const fs::path web = assets / "icons" / "web";
        for (int size : {192, 512}) {
            savePng(drawIconArt(size), web / ("velquo-" + std::to_string(size) + ".png"));
        }
        savePng(drawGroundedIconArt(512), web / "velquo-maskable-512.png");
        savePng(drawGroundedIconArt(180), web / "velquo-touch-180.png");
        const fs::path sheet = root / "docs" / "art" / "contact-sheet.png";
        fs::create_directories(sheet.parent_path());
        if (!drawContactSheet(assets).save(QString::fromStdString(sheet.string()))) {
            throw std::runtime_error("cannot write " + sheet.string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velquo_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
