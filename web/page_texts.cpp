/*
 * Builds the form with empty pictures, sorts its drawn captions by face, adds the result words to
 * the gothic ones and writes it all out as one JSON string. Texts are kept whole and may repeat. A
 * drawn caption in neither of the two known faces is a programmer error, not something to leave
 * out.
 */
#include "web/page_texts.h"

#include <cstdio>
#include <map>
#include <vector>

#include "game/game.h"
#include "scene/layout.h"
#include "scene/programmer_error.h"

namespace velquo::web {

namespace {

std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            q += escape;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

}  // namespace

std::string pageTextsJson() {
    // The pictures play no part in the texts; the form is built with empty ones.
    scene::DecodedArt art;
    for (auto& picture : art.pictures) picture = std::make_shared<const decode::Image>();
    art.icon = std::make_shared<const decode::Image>();
    const std::unique_ptr<scene::Form> form = scene::buildForm(art);
    std::map<std::string, std::vector<std::string>> faces;
    for (const scene::Control& c : form->controls()) {
        if (!c.isDrawn() || c.caption.empty())
            continue;
        const bool gothic = c.font.face == scene::kGothicFace;
        if (!gothic && c.font.face != scene::kPopFace)
            scene::programmerError("a caption in a face the page does not ship: " + c.font.face);
        faces[gothic ? "gothic" : "pop"].push_back(c.caption);
    }
    for (const game::Outcome o : {game::Outcome::Caught, game::Outcome::Missed}) {
        faces["gothic"].emplace_back(game::outcomeWords(o));
    }

    const scene::Colour back = form->backColor;
    char background[8];
    // Red is the low byte, so 0x00112233 prints as #332211. The masks hold each part to two
    // digits, which with the # and the terminator exactly fill the buffer.
    std::snprintf(background, sizeof background, "#%02x%02x%02x", back & 0xFF, (back >> 8) & 0xFF,
                  (back >> 16) & 0xFF);
    std::string json = "{\"name\": " + quoted(form->caption) + ", \"background\": \"" + background +
                       "\", \"families\": {\"gothic\": " + quoted(scene::kGothicFace) +
                       ", \"pop\": " + quoted(scene::kPopFace) + "}, \"faces\": {";
    const char* faceSeparator = "";
    // The map yields gothic before pop, and pop is absent when no caption uses it.
    for (const auto& [face, texts] : faces) {
        json += faceSeparator + quoted(face) + ": [";
        faceSeparator = ", ";
        const char* separator = "";
        for (const std::string& text : texts) {
            json += separator + quoted(text);
            separator = ", ";
        }
        json += "]";
    }
    return json + "}}";
}

}  // namespace velquo::web
