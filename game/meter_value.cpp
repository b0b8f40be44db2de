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

    // from_chars ignores the locale (Qt sets the user's) and reports a number too large for a
    // double instead of overflowing. It takes no plus sign and wants a digit before the point.
    std::string number;
    if (text[start] == '-')
        number += '-';
    if (text[digitsStart] == '.')
        number += '0';
    number.append(text.substr(digitsStart, i - digitsStart));
    double parsed = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), parsed).ec != std::errc{})
        return std::nullopt;
    const double value = std::nearbyint(parsed);  // the default rounding: half to even
    if (!(value >= std::numeric_limits<std::int16_t>::min() &&
          value <= std::numeric_limits<std::int16_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace velquo::game
