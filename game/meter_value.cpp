#include "game/meter_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velquo::game {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int16_t> readMeterValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::size_t digits = i - digitsStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        digits += i - fraction;
    }
    if (digits == 0)
        return std::int16_t{0};

    std::size_t rest = i;
    while (rest < text.size() && isBlank(text[rest])) ++rest;
    if (rest != text.size())
        return std::nullopt;

    // from_chars ignores the locale (Qt sets the user's); a number too large for a double
    // reports out of range instead of overflowing.
    std::size_t from = start;
    if (text[from] == '+')
        ++from;  // from_chars takes a minus sign only
    double parsed = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + i;
    if (*first == '.' || (*first == '-' && first + 1 < last && first[1] == '.')) {
        // from_chars wants a digit before the point; ".5" reads as "0.5".
        std::string padded(first, last);
        padded.insert(padded.front() == '-' ? 1 : 0, "0");
        if (std::from_chars(padded.data(), padded.data() + padded.size(), parsed).ec !=
            std::errc{}) {
            return std::nullopt;
        }
    } else if (std::from_chars(first, last, parsed).ec != std::errc{}) {
        return std::nullopt;
    }
    const double value = std::nearbyint(parsed);  // the default rounding: half to even
    if (!(value >= std::numeric_limits<std::int16_t>::min() &&
          value <= std::numeric_limits<std::int16_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace velquo::game
