/*
 * Checks the text, verdicts and exit status that a benchmark report gives. Each test lets a Report
 * write to a temporary file and compares the lines read back with the exact wording expected, so a
 * change of format shows here at once. The cases cover single figures, distributions, ratios to a
 * yardstick, and the summary made from the printed lines.
 */
#include "bench/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velquo::bench {
namespace {

// What a report printed, line by line.
class Printed {
  public:
    Printed() : file_(std::tmpfile()) {}
    ~Printed() { std::fclose(file_); }
    Printed(const Printed&) = delete;
    Printed& operator=(const Printed&) = delete;

    std::FILE* file() { return file_; }
    // Returns everything printed so far, not just what is new. Reading to the end of the file
    // leaves the position there, so the report can go on writing and a later call sees old and new
    // lines together.
    std::vector<std::string> lines() {
        std::rewind(file_);
        std::vector<std::string> out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, file_)) {
            std::string line = buffer;
            // Drops the newline that fgets keeps. A line must fit the buffer with its newline, 511
            // characters in all, to come back in one piece.
            line.pop_back();
            out.push_back(line);
        }
        return out;
    }

  private:
    std::FILE* file_;
};

TEST(BenchReport, FormatsNumbersToThreeFiguresWithoutTrailingZeros) {
    // The limit of three figures trims only the fraction: 61.84 becomes 61.8, but 1736 keeps its
    // four digits. Decimals stop at three places, so 0.0004 prints as 0.
    const std::pair<double, const char*> cases[] = {
        {0.2834, "0.283"}, {0.25, "0.25"}, {1.5, "1.5"},       {2.659, "2.66"},
        {61.84, "61.8"},   {1736, "1736"}, {3, "3"},           {0, "0"},
        {-0.5, "-0.5"},    {NAN, "n/a"},   {100000, "100000"}, {0.0004, "0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
}

TEST(BenchReport, JudgesEachFigureAgainstItsGoal) {
    struct Case {
        double value;
        Goal goal;
        const char* line;
    };
    // A value equal to its bound meets the goal, and NaN misses both kinds of bound, so a figure
    // that was not measured cannot pass.
    const Case cases[] = {
        {0.9, {Bound::AtMost, 1}, "f: 0.9 ms (goal: at most 1 ms) met"},
        {1, {Bound::AtMost, 1}, "f: 1 ms (goal: at most 1 ms) met"},
        {1.01, {Bound::AtMost, 1}, "f: 1.01 ms (goal: at most 1 ms) MISSED"},
        {99, {Bound::AtLeast, 100}, "f: 99 ms (goal: at least 100 ms) MISSED"},
        {0, {Bound::AtMost, 0, Weight::Correctness}, "f: 0 ms (goal: none, must hold) met"},
        {NAN, {Bound::AtMost, 1}, "f: n/a ms (goal: at most 1 ms) MISSED"},
        {NAN, {Bound::AtLeast, 1}, "f: n/a ms (goal: at least 1 ms) MISSED"},
    };
    for (const Case& c : cases) {
        Printed out;
        Report report(out.file());
        const bool met = report.figure("f", c.value, "ms", c.goal);
        EXPECT_EQ(out.lines(), std::vector<std::string>{c.line});
        // The expected verdict is read from the end of the expected line, so the returned value
        // and the printed word must agree.
        EXPECT_EQ(met, std::string(c.line).ends_with(" met")) << c.line;
    }
}

// Samples come unsorted and print as least/median/greatest. The first set sorts to 0.5, 0.9, 1, 4,
// and the mean of the middle two gives 0.95.
TEST(BenchReport, JudgesADistributionByItsMedian) {
    Printed out;
    Report report(out.file());
    // Two of four samples over the goal, but the median is not.
    EXPECT_TRUE(report.distribution("paint", {0.5, 4, 0.9, 1}, "ms", {Bound::AtMost, 1},
                                    "yardstick: bare window 38.1 ms"));
    EXPECT_FALSE(report.distribution("paint", {2, 3, 1}, "ms", {Bound::AtMost, 1}));
    // With no samples there is no median, which counts as a miss.
    EXPECT_FALSE(report.distribution("paint", {}, "ms", {Bound::AtMost, 1}));
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{
                  "paint: 0.5/0.95/4 ms (goal: median at most 1 ms; 4 runs; yardstick: bare "
                  "window 38.1 ms) met",
                  "paint: 1/2/3 ms (goal: median at most 1 ms; 3 runs) MISSED",
                  "paint: n/a ms (goal: median at most 1 ms; 0 runs) MISSED",
              }));
}

TEST(BenchReport, JudgesARatioToItsYardstickByTheMedians) {
    Printed out;
    Report report(out.file());
    // The medians are 1.1 and 1, a ratio of 1.1 within 1.2. Means would give about 2.8, so the
    // outliers 5 and 0.5 must not count.
    EXPECT_TRUE(report.ratio("paint", {1, 1.1, 5}, {1, 1, 0.5}, "ms", "bare window", 1.2));
    EXPECT_FALSE(report.ratio("start", {2, 3, 4}, {2, 2, 2}, "ms", "text window", 1.1, "rotated"));
    // A yardstick that could not be measured judges nothing.
    EXPECT_FALSE(report.ratio("cpu", {1}, {}, "%", "box window", 1.3));
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{
                  "paint: 1.1 x bare window (goal: at most 1.2 x bare window; this 1/1.1/5 ms, "
                  "bare window 0.5/1/1 ms, 3 and 3 runs) met",
                  "start: 1.5 x text window (goal: at most 1.1 x text window; this 2/3/4 ms, "
                  "text window 2/2/2 ms, 3 and 3 runs; rotated) MISSED",
                  "cpu: n/a x box window (goal: at most 1.3 x box window; this 1/1/1 %, box window "
                  "n/a %, 1 and 0 runs) MISSED"}));
    // Two ratios were missed, yet the run still succeeds.
    EXPECT_EQ(report.exitStatus(), EXIT_SUCCESS);
}

TEST(BenchReport, OnlyAMissedCorrectnessFigureFailsTheRun) {
    Printed out;
    Report report(out.file());
    report.figure("slow", 9, "ms", {Bound::AtMost, 1});
    EXPECT_EQ(report.exitStatus(), EXIT_SUCCESS);
    // Zero meets a bound of at most 0, so a correctness figure that holds leaves the status alone.
    report.figure("early", 0, "ticks", {Bound::AtMost, 0, Weight::Correctness});
    EXPECT_EQ(report.exitStatus(), EXIT_SUCCESS);
    report.figure("lost", 1, "ticks", {Bound::AtMost, 0, Weight::Correctness});
    EXPECT_EQ(report.exitStatus(), EXIT_FAILURE);
}

TEST(BenchReport, SummaryCountsTheGoalsMetAndNamesEveryMiss) {
    Printed out;
    Report report(out.file());
    report.figure("a", 1, "ms", {Bound::AtMost, 2});
    report.figure("b", 3, "ms", {Bound::AtMost, 2});
    report.figure("c", 0, "ticks", {Bound::AtMost, 0, Weight::Correctness});
    std::vector<std::string> lines = out.lines();
    // This line is no figure and must not be counted: the summary still speaks of three goals.
    lines.insert(lines.begin(), "# 2026-12-20, 15 cores");
    EXPECT_EQ(summaryOf(lines), "goals met: 2 of 3; missed: b; every correctness figure holds");

    report.figure("d", 2, "ticks", {Bound::AtMost, 0, Weight::Correctness});
    // The file now holds four figures. The new miss is named as broken correctness and not among
    // the missed goals, while the count of goals met stays at 2.
    EXPECT_EQ(summaryOf(out.lines()), "goals met: 2 of 4; missed: b; correctness BROKEN: d");
}

}  // namespace
}  // namespace velquo::bench
