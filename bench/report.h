#pragma once

// How every benchmark of the game states a figure and judges it against its goal, so that
// one run reads the same whichever executable or script printed a line:
//
//   name: value unit (goal: at most 1 ms; yardstick: bare window 38.1 ms) met
//   name: min/median/max unit (goal: median at most 3 ms) MISSED
//   name: 1.08 x bare window (goal: at most 1.2 x bare window; game ..., bare window ...) met
//
// A timing figure that misses its goal is news about the machine or the code, never a
// failure of the command: only the correctness figures (no tick early, none lost, the random
// play clean) decide the exit status.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velquo::bench {

enum class Bound { AtMost, AtLeast };

// Which figures decide whether the benchmark command succeeds.
enum class Weight { Timing, Correctness };

struct Goal {
    Bound bound;
    double limit;
    Weight weight = Weight::Timing;
};

// The smallest, middle and largest of a set of samples.
struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread spreadOf(std::vector<double> samples);

// A number as the report prints it: three significant digits at most, no exponent.
std::string formatNumber(double value);
// Samples as the report prints a distribution: min/median/max, or n/a when there are none.
std::string formatSpread(const std::vector<double>& samples);

class Report {
  public:
    explicit Report(std::FILE* out = stdout) : out_(out) {}

    // Prints one figure and judges it; true when it meets its goal. `note` names what it was
    // measured over or against (a yardstick, a count of runs).
    bool figure(std::string_view name, double value, std::string_view unit, Goal goal,
                std::string_view note = {});
    // A distribution, judged by its median.
    bool distribution(std::string_view name, const std::vector<double>& samples,
                      std::string_view unit, Goal goal, std::string_view note = {});

    // A timing figure judged against a yardstick measured in the same run, beside it: the
    // ratio of the medians, at most `limit`. Both distributions are printed with it.
    //   name: 1.08 x bare window (goal: at most 1.2 x bare window; game 0.5/0.52/0.9 ms,
    //         bare window 0.44/0.48/0.7 ms, 15 runs each) met
    bool ratio(std::string_view name, const std::vector<double>& samples,
               const std::vector<double>& yardstick, std::string_view unit,
               std::string_view yardstickName, double limit, std::string_view note = {});

    // EXIT_FAILURE once a correctness figure has missed its goal.
    int exitStatus() const;

  private:
    bool print(std::string_view name, const std::string& value, double judged,
               std::string_view unit, Goal goal, bool ofMedian, std::string_view note);

    std::FILE* out_;
    bool correctnessMissed_ = false;
};

// The closing line of a run: how many of the judged lines in `lines` met their goal.
std::string summaryOf(const std::vector<std::string>& lines);

}  // namespace velquo::bench
