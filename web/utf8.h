#pragma once

#include <string>
#include <string_view>

namespace velquo::web {

// The characters of a UTF-8 text, as the layout stores every caption. A broken sequence
// becomes U+FFFD.
std::u32string fromUtf8(std::string_view text);

}  // namespace velquo::web
