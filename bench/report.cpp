/*
 * Turns measurements into one-line verdicts and later tallies those lines. The three public ways
 * to report a figure reduce their input to one judged number plus its printed text and hand both
 * to print, which compares, writes the line and remembers a missed correctness goal for
 * exitStatus. The tally works from the text alone, so the wording written by print and goalText is
 * also the input format of summaryOf.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velquo::bench {

namespace {

// Written by print and goalText and searched for by summaryOf, so both sides must keep sharing
// these constants. The leading space makes the verdict match only as a separate last word.
constexpr std::string_view kMet = " met";
constexpr std::string_view kMissed = " MISSED";
constexpr std::string_view kMustHold = "must hold";

std::string goalText(Goal goal, std::string_view unit, bool ofMedian) {
    std::string text = ofMedian ? "median " : "";
    // A ceiling of zero reads as "none" without a unit, so a correctness count gives "none, must
    // hold".
    if (goal.bound == Bound::AtMost && goal.limit == 0) {
        text += "none";
    } else {
        text += goal.bound == Bound::AtMost ? "at most " : "at least ";
        text += formatNumber(goal.limit);
        if (!unit.empty())
            text += " " + std::string(unit);
    }
    if (goal.weight == Weight::Correctness)
        text += ", " + std::string(kMustHold);
    return text;
}

bool endsWith(std::string_view s, std::string_view tail) {
    // The length test comes first because the unsigned subtraction would wrap on a line shorter
    // than the tail, such as an empty one.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

Spread spreadOf(std::vector<double> samples) {
    if (samples.empty())
        return {NAN, NAN, NAN};
    // Sorts the by-value copy, so the caller's samples keep their order. An even count averages
    // the middle two: 4, 1, 3, 2 gives a median of 2.5.
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {samples.front(), median, samples.back()};
}

std::string formatNumber(double value) {
    if (!std::isfinite(value))
        return "n/a";
    const double size = std::abs(value);
    const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Trailing zeros go only when there is a decimal point; without this test 100 would shrink to
    // 1. 2.50 becomes 2.5, and 3.00 loses its zeros and then the bare point.
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string formatSpread(const std::vector<double>& samples) {
    const Spread s = spreadOf(samples);
    return samples.empty()
               ? formatNumber(s.median)
               : formatNumber(s.min) + "/" + formatNumber(s.median) + "/" + formatNumber(s.max);
}

bool Report::figure(std::string_view name, double value, std::string_view unit, Goal goal,
                    std::string_view note) {
    return print(name, formatNumber(value), value, unit, goal, false, note);
}

bool Report::distribution(std::string_view name, const std::vector<double>& samples,
                          std::string_view unit, Goal goal, std::string_view note) {
    std::string counted = std::to_string(samples.size()) + " runs";
    if (!note.empty())
        counted += "; " + std::string(note);
    return print(name, formatSpread(samples), spreadOf(samples).median, unit, goal, true, counted);
}

bool Report::ratio(std::string_view name, const std::vector<double>& samples,
                   const std::vector<double>& yardstick, std::string_view unit,
                   std::string_view yardstickName, double limit, std::string_view note) {
    // With no samples on either side the median is NaN, so the ratio is NaN, prints as n/a and
    // misses. Medians of 0.52 and 0.48 give 1.08.
    const double r = spreadOf(samples).median / spreadOf(yardstick).median;
    const std::string u = std::string(unit);
    std::string measured = "this " + formatSpread(samples) + " " + u + ", " +
                           std::string(yardstickName) + " " + formatSpread(yardstick) + " " + u +
                           ", " + std::to_string(samples.size()) + " and " +
                           std::to_string(yardstick.size()) + " runs";
    if (!note.empty())
        measured += "; " + std::string(note);
    return print(name, formatNumber(r), r, "x " + std::string(yardstickName),
                 {Bound::AtMost, limit}, false, measured);
}

bool Report::print(std::string_view name, const std::string& value, double judged,
                   std::string_view unit, Goal goal, bool ofMedian, std::string_view note) {
    // A figure that could not be measured (NaN) meets no goal.
    const bool met = goal.bound == Bound::AtMost ? judged <= goal.limit : judged >= goal.limit;
    // The verdict uses the unrounded number: 1.004 against at most 1 prints as 1 yet is MISSED.
    std::string line = std::string(name) + ": " + value;
    if (!unit.empty())
        line += " " + std::string(unit);
    line += " (goal: " + goalText(goal, unit, ofMedian);
    if (!note.empty())
        line += "; " + std::string(note);
    line += ")";
    line += met ? kMet : kMissed;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    // Set once and never cleared, so a later figure that meets its goal cannot undo the failure.
    if (!met && goal.weight == Weight::Correctness)
        correctnessMissed_ = true;
    return met;
}

int Report::exitStatus() const {
    return correctnessMissed_ ? EXIT_FAILURE : EXIT_SUCCESS;
}

std::string summaryOf(const std::vector<std::string>& lines) {
    int met = 0;
    std::vector<std::string> missed, broken;
    for (const std::string& line : lines) {
        // The name ends at the first colon, so a figure's name must not contain one. Lines without
        // a verdict at the end count nowhere.
        const std::string name = line.substr(0, line.find(':'));
        if (endsWith(line, kMet)) {
            ++met;
        } else if (endsWith(line, kMissed)) {
            (line.find(kMustHold) != std::string::npos ? broken : missed).push_back(name);
        }
    }
    const auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
        return text;
    };
    const std::size_t judged = static_cast<std::size_t>(met) + missed.size() + broken.size();
    std::string summary = "goals met: " + std::to_string(met) + " of " + std::to_string(judged);
    if (!missed.empty())
        summary += "; missed: " + list(missed);
    summary += broken.empty() ? "; every correctness figure holds"
                              : "; correctness BROKEN: " + list(broken);
    return summary;
}

}  // namespace velquo::bench
