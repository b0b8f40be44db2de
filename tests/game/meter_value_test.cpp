/*
 * Checks how readMeterValue turns a text into a 16-bit number or into no value, first through a
 * table of texts and expected results, then with thousands of digits.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/meter_value.h"

namespace velquo::game {
namespace {

TEST(MeterValue, ReadsTemsText) {
    // Halves go to the even neighbour: 4.5 gives 4 and 5.5 gives 6. For the same reason -32768.5
    // still fits, while 32767.5 would become 32768 and gives no value.
    const struct {
        const char* text;
        std::optional<std::int16_t> value;
    } cases[] = {
        {"", 0},  // Stop before the first meter tick
        {"0", 0},
        {"7", 7},
        {"10", 10},
        {"007", 7},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"4.5", 4},
        {"5.5", 6},
        {"2.5", 2},
        {"-0.5", 0},
        {"3.49", 3},
        {".5", 0},
        {"-3", -3},
        {"+8", 8},
        {" 9", 9},
        {"9 ", 9},
        {"32767", 32767},
        {"-32768", -32768},
        {"32767.4", 32767},
        {"-32768.5", -32768},
        {"0.50", 0},
        {"0.501", 1},
        {"1.5000", 2},
        {"00000000000000000000000000000000000000000000012", 12},
        // Out of the 16-bit range, or more than a plain number: no row applies.
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"32767.5", std::nullopt},
        {"-32768.6", std::nullopt},
        {"99999999999999999999999999999999999999999999", std::nullopt},
        {"1e3", std::nullopt},
        {"12abc", std::nullopt},
        {"0x10", std::nullopt},
        {"1.2.3", std::nullopt},
        {"5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readMeterValue(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

TEST(MeterValue, SurvivesHugeNumbers) {
    // 5000 nines are beyond the range of a double, but behind a decimal point they stay just below
    // 1 and round up to it.
    const std::string digits(5000, '9');
    EXPECT_EQ(readMeterValue(digits), std::nullopt);
    EXPECT_EQ(readMeterValue("0." + digits), 1);
}

}  // namespace
}  // namespace velquo::game
