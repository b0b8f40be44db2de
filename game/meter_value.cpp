#include "game/meter_value.h"

#include <limits>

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
    const std::size_t wholeEnd = i;
    std::size_t fractionStart = i;
    if (i < text.size() && text[i] == '.') {
        fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    const std::size_t digits = (wholeEnd - digitsStart) + (i - fractionStart);
    if (digits == 0)
        return std::int16_t{0};

    std::size_t rest = i;
    while (rest < text.size() && isBlank(text[rest])) ++rest;
    if (rest != text.size())
        return std::nullopt;

    // The digits are rounded exactly, half to even as the default rounding does, without
    // going through a double: no locale plays a part (Qt sets the user's), and the browser
    // build's standard library has no floating-point from_chars. Any whole part beyond the
    // 16-bit range ends the reading early, however many digits follow.
    constexpr std::int32_t kLargestMagnitude = 32768;  // of -32768
    std::int32_t magnitude = 0;
    for (std::size_t k = digitsStart; k < wholeEnd; ++k) {
        magnitude = magnitude * 10 + (text[k] - '0');
        if (magnitude > kLargestMagnitude)
            return std::nullopt;
    }
    if (fractionStart < i) {
        const std::string_view fraction = text.substr(fractionStart, i - fractionStart);
        const bool pastHalf = fraction.find_first_not_of('0', 1) != std::string_view::npos;
        if (fraction[0] > '5' || (fraction[0] == '5' && (pastHalf || magnitude % 2 == 1)))
            ++magnitude;
    }
    const bool negative = text[start] == '-';
    const std::int32_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace velquo::game
