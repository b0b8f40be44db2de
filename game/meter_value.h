#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velquo::game {

// Reads the stopped meter position back from Tem's text: the leading decimal number,
// rounded half to even, as a signed 16-bit value. An empty text, or one that does not start
// with a number, reads as 0. A number out of the 16-bit range, or followed by anything but
// blanks, has no value (no row of the speed table applies).
std::optional<std::int16_t> readMeterValue(std::string_view text);

}  // namespace velquo::game
