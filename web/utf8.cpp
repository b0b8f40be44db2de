/*
 * Decodes UTF-8 one sequence at a time, giving one U+FFFD for each byte that starts no complete
 * sequence.
 */
#include "web/utf8.h"

namespace velquo::web {

std::u32string fromUtf8(std::string_view text) {
    std::u32string chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool whole = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; whole && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            whole = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
            c = (c << 6) | (next & 0x3F);
        }
        chars.push_back(whole ? c : U'\uFFFD');
        // A broken sequence gives up only its first byte, so E3 41 yields U+FFFD and then A.
        i += whole ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return chars;
}

}  // namespace velquo::web
