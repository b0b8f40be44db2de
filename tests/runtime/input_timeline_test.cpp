/*
 * Checks how InputTimeline turns 32-bit millisecond event stamps into microsecond moments on the
 * runtime's clock. Both tests feed a table of event sequences through placeUs and compare each
 * result with a hand-worked moment. The first lets the timeline learn the offset between the
 * clocks from arrivals alone, while the second gives it clock readings through tie beforehand. A
 * timeline carries what it has learned from one event to the next, so the order within a case
 * matters and each case starts with a new one.
 */
#include "runtime/input_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velquo::runtime {
namespace {

// The stamp is in milliseconds on the sender's clock, while the arrival and the expected moment
// are in microseconds on the runtime's.
struct Event {
    std::uint32_t stampMs;
    std::int64_t arrivalUs;
    std::int64_t placedUs;
};

struct Case {
    std::string name;
    std::vector<Event> events;
};

// The X server's clock reads 1000 ms when the runtime's reads 5000 ms: the first event
// arrives 0.2 ms after it happened.
constexpr std::int64_t kOffsetUs = 4'000'200;
// The highest 32-bit stamp, after which the count restarts at 0. In the wrap case, stamps kWrapsAt
// - 9, kWrapsAt and 10 therefore lie 0, 9 and 20 ms after the first, giving 5'000'200, 5'009'200
// and 5'020'200.
constexpr std::uint32_t kWrapsAt = 0xFFFFFFFF;

TEST(InputTimeline, PlacesEachPressByItsOwnStampAndDistrustsStampsThatMakeNoSense) {
    // The smallest offset seen wins: arrivals 3'000 and then 100 us behind the stamps put stamp
    // 1020 at 5'020'100, though it arrives at 5'025'000. On a moved clock the second odd stamp
    // sets the new offset by its own arrival, so 500'030, 20 ms after 500'010, lands at 5'040'100
    // + 20'000.
    const std::vector<Case> cases{
        {"a prompt press",
         {{1000, 5'000'200, 5'000'200}, {1010, 5'010'400, 1'010'000 + kOffsetUs}}},
        {"a press held back by a 250 ms stall keeps its moment",
         {{1000, 5'000'200, 5'000'200}, {1020, 5'270'000, 1'020'000 + kOffsetUs}}},
        {"a prompter press tightens the tie between the clocks",
         {{1000, 5'003'000, 5'003'000},
          {1010, 5'010'100, 5'010'100},
          {1020, 5'025'000, 5'020'100}}},
        {"a stamp from the future is placed at its arrival and changes nothing",
         {{1000, 5'000'200, 5'000'200},
          {9000, 5'030'000, 5'030'000},
          {1040, 5'041'000, 1'040'000 + kOffsetUs}}},
        {"a stamp older than the loop can fall behind is placed at its arrival",
         {{100'000, 5'000'200, 5'000'200},
          {90'000, 5'030'000, 5'030'000},
          {100'040, 5'041'000, 5'040'200}}},
        {"a stamp older by less than that keeps its moment, for the runtime to clamp",
         {{100'000, 5'000'200, 5'000'200}, {99'000, 5'030'000, 4'000'200}}},
        {"a stamp half the 32-bit range away is placed at its arrival",
         {{1000, 5'000'200, 5'000'200},
          {1000 + 0x80000000u, 5'030'000, 5'030'000},
          {1040, 5'041'000, 1'040'000 + kOffsetUs}}},
        {"the count carries on across the 32-bit wrap",
         {{kWrapsAt - 9, 5'000'200, 5'000'200},
          {kWrapsAt, 5'009'300, 5'009'200},
          {10, 5'020'500, 5'020'200}}},
        {"two stamps in a row on a moved clock are followed",
         {{1000, 5'000'200, 5'000'200},
          {500'000, 5'030'000, 5'030'000},
          {500'010, 5'040'100, 5'040'100},
          {500'030, 5'090'000, 5'060'100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputTimeline line;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            const std::int64_t placed = line.placeUs(e.stampMs, e.arrivalUs);
            EXPECT_EQ(placed, e.placedUs) << "event " << i;
            // Holds for odd stamps too: no press may be placed later than it arrived.
            EXPECT_LE(placed, e.arrivalUs) << "event " << i;
        }
    }
}

TEST(InputTimeline, ATieToTheStampsOwnClockPlacesTheFirstPressByItsStamp) {
    struct Case {
        std::string name;
        std::vector<std::int64_t> clocksUs;  // read when the runtime's clock read 5000 ms
        std::vector<Event> events;
        std::vector<std::int64_t> tiedAgainUs;  // read at 5100 ms, after the events
        Event last;
    };
    // The stamps' clock read 1000.3 ms when the runtime's read 5000 ms.
    constexpr std::int64_t kTiedUs = 5'000'000 - 1'000'300;
    // With the tie, stamp 1100 lands at 1'100'000 + 3'999'700 = 5'099'700, about 200 ms before its
    // arrival. Without it, a first press could only be placed at its arrival.
    const std::vector<Case> cases{
        {"the first press, held back by a stop, keeps its moment",
         {1'000'300},
         {{1100, 5'300'000, 1'100'000 + kTiedUs}},
         {},
         {1200, 5'200'500, 1'200'000 + kTiedUs}},
        {"a prompt press never moves the tie later",
         {1'000'300},
         {},
         {},
         {1300, 5'302'000, 1'300'000 + kTiedUs}},
        {"an event without a time changes nothing",
         {1'000'300},
         {{0, 5'010'000, 5'010'000}},
         {},
         {1100, 5'300'000, 1'100'000 + kTiedUs}},
        {"the first clock on which the first stamp makes sense is chosen, and kept",
         {7'000'000'000, 3'000'000'000, 1'000'300},
         {{1100, 5'300'000, 1'100'000 + kTiedUs}},
         {7'100'000'000, 3'100'000'000, 1'100'300},
         {1200, 5'200'500, 1'200'000 + kTiedUs}},
        {"stamps on none of the clocks are placed as before, and later ties ignored",
         {1'000'300},
         {{900'000, 5'010'000, 5'010'000}, {900'010, 5'020'000, 5'020'000}},
         {1'100'300},
         {900'020, 5'030'500, 5'030'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputTimeline line;
        line.tie(c.clocksUs, 5'000'000);
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            EXPECT_EQ(line.placeUs(e.stampMs, e.arrivalUs), e.placedUs) << "event " << i;
        }
        // The new readings list the clocks in the same order as the first ones; cases with none
        // keep their first tie.
        if (!c.tiedAgainUs.empty())
            line.tie(c.tiedAgainUs, 5'100'000);
        // Placed last to show which offset survived the events and the second tie.
        EXPECT_EQ(line.placeUs(c.last.stampMs, c.last.arrivalUs), c.last.placedUs);
    }
}

}  // namespace
}  // namespace velquo::runtime
