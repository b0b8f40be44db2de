/*
 * Decodes the stored pictures and the icon and paints them onto one tall white sheet in labelled
 * rows. A heading opens a row and the pictures after it go left to right from a cursor kept in
 * Sheet, so the calls must come in reading order. The row of animation frames goes through
 * QImageReader instead, since decoded() yields a single picture. The sheet is cropped below the
 * last row at the end.
 */
#include "tools/contact_sheet.h"

#include <QImageReader>
#include <QPainter>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "decode/gif_decoder.h"
#include "decode/icon_decoder.h"

namespace velquo::tools {
namespace {

namespace fs = std::filesystem;

// The game's colours behind the pictures: the form, the Earth, the Earth after a catch.
const QColor kBackdrops[] = {{0xff, 0xff, 0xc0}, {0xff, 0x80, 0x00}, {0x00, 0x00, 0xff}};

constexpr int kPad = 12;
constexpr int kLabel = 18;

// Copies the decoded pixels into a QImage one by one. A failed decode throws with the file's path
// in front of the decoder's message, so one bad picture stops the whole sheet.
QImage decoded(const fs::path& file, bool icon) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    decode::DecodeResult r = icon ? decode::decodeIcon(bytes) : decode::decodeGif(bytes);
    if (!r.ok())
        throw std::runtime_error(file.string() + ": " + r.error);
    QImage image(r.image.width, r.image.height, QImage::Format_ARGB32);
    for (int y = 0; y < r.image.height; ++y) {
        for (int x = 0; x < r.image.width; ++x) image.setPixel(x, y, r.image.pixel(x, y));
    }
    return image;
}

// x_ and y_ are the top left corner of the next picture, and rowHeight_ is the tallest picture in
// the open row. Rows do not wrap: the caller has to start a new one before the sheet's width runs
// out.
class Sheet {
  public:
    explicit Sheet(QPainter& p) : p_(p) {}

    void heading(const QString& text) {
        x_ = kPad;
        // y_ starts at -kPad so that the first heading lands at 0. Its pictures then start at 0 +
        // 18 + 4 = 22, and after boxes 41 + 8 = 49 high the next heading is at 22 + 49 + 12 = 83.
        y_ += rowHeight_ + kPad;
        rowHeight_ = 0;
        p_.setPen(Qt::black);
        p_.drawText(QRect(x_, y_, 1000, kLabel), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += kLabel + 4;
    }

    // One picture stretched to w x h, as an image control with Stretch shows it, on each
    // backdrop; `zoom` then enlarges the result pixel for pixel, for a closer look.
    void show(const QImage& image, int w, int h, int zoom = 1) {
        const QImage shown = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const QColor& backdrop : kBackdrops) {
            QImage box(w + 8, h + 8, QImage::Format_ARGB32);
            box.fill(backdrop);
            // The temporary painter ends with this statement, so box is finished before the next
            // line reads it.
            QPainter(&box).drawImage(4, 4, shown);
            p_.drawImage(QRect(x_, y_, box.width() * zoom, box.height() * zoom), box);
            x_ += box.width() * zoom;
        }
        x_ += kPad;
        rowHeight_ = std::max(rowHeight_, (h + 8) * zoom);
    }

    void plain(const QImage& image) {
        p_.fillRect(QRect(x_, y_, image.width(), image.height()), kBackdrops[0]);
        p_.drawImage(x_, y_, image);
        x_ += image.width() + kPad;
        rowHeight_ = std::max(rowHeight_, image.height());
    }

    int bottom() const { return y_ + rowHeight_ + kPad; }

  private:
    QPainter& p_;
    int x_ = kPad;
    int y_ = -kPad;
    int rowHeight_ = 0;
};

}  // namespace

QImage drawContactSheet(const fs::path& assets) {
    const char* faces[] = {"FaceNoWay.gif", "FaceTry.gif", "FaceGotIt.gif"};
    const char* endings[] = {"FinLarge.gif", "FaceGotIt.gif", "FinSmall.gif", "FaceNoWay.gif",
                             "FaceTry.gif"};

    QImage sheet(1720, 2400, QImage::Format_ARGB32);  // cropped to what is drawn
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    Sheet s(p);

    s.heading("Beside the meter, 41 x 41: FaceNoWay, FaceTry, FaceGotIt");
    for (const char* f : faces) s.show(decoded(assets / f, false), 41, 41);
    s.heading("The same, enlarged three times");
    for (const char* f : faces) s.show(decoded(assets / f, false), 41, 41, 3);
    s.heading("Hero, 73 x 75");
    for (const char* f : faces) s.show(decoded(assets / f, false), 73, 75);
    s.heading("Ending pictures Fin(0)..Fin(4), 103 x 103");
    for (int i = 0; i < 3; ++i) s.show(decoded(assets / endings[i], false), 103, 103);
    // Five pictures at 3 x 111 + 12 = 345 pixels each would pass the sheet's width of 1720, so a
    // blank heading moves the last two to a new row.
    s.heading(" ");
    for (int i = 3; i < 5; ++i) s.show(decoded(assets / endings[i], false), 103, 103);
    s.heading("Window icon, 16, 32 (the .ico) and 48");
    const QImage icon = decoded(assets / "velquo.ico", true);
    for (int side : {16, 32, 48}) s.show(icon, side, side);

    s.heading("FaceGotIt's twelve frames, as stored (the game shows only the first)");
    QImageReader reader(QString::fromStdString((assets / "FaceGotIt.gif").string()));
    // read() steps to the next frame and returns a null image after the last one or on an error,
    // which ends the loop.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) s.plain(frame);

    s.heading("Stored sizes");
    for (const char* f :
         {"FaceNoWay.gif", "FaceTry.gif", "FaceGotIt.gif", "FinSmall.gif", "FinLarge.gif"}) {
        s.plain(decoded(assets / f, false));
    }
    p.end();
    return sheet.copy(0, 0, sheet.width(), s.bottom());
}

}  // namespace velquo::tools
