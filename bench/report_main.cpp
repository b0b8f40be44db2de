// The report format for the benchmark scripts, which have no C++ of their own:
//
//   velquo_bench_report figure <name> <value> <unit> at-most|at-least <limit>
//                              timing|correctness [<note>]
//   velquo_bench_report summary <file>...
//
// `figure` prints and judges one line and fails only when a correctness figure misses;
// `summary` prints the closing line of a run from the lines the benchmarks printed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/report.h"

namespace {

using namespace velquo::bench;

int usage() {
    std::fprintf(stderr,
                 "usage: velquo_bench_report figure <name> <value> <unit> at-most|at-least "
                 "<limit> timing|correctness [<note>]\n"
                 "       velquo_bench_report summary <file>...\n");
    return 2;
}

int figure(int argc, char** argv) {
    const std::string bound = argv[5];
    const std::string weight = argv[7];
    if ((bound != "at-most" && bound != "at-least") ||
        (weight != "timing" && weight != "correctness"))
        return usage();
    Report report;
    report.figure(
        argv[2], std::strtod(argv[3], nullptr), argv[4],
        {bound == "at-most" ? Bound::AtMost : Bound::AtLeast, std::strtod(argv[6], nullptr),
         weight == "timing" ? Weight::Timing : Weight::Correctness},
        argc > 8 ? argv[8] : "");
    return report.exitStatus();
}

int summary(int argc, char** argv) {
    std::vector<std::string> lines;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::printf("%s\n", summaryOf(lines).c_str());
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "figure" && (argc == 8 || argc == 9))
        return figure(argc, argv);
    if (mode == "summary" && argc >= 3)
        return summary(argc, argv);
    return usage();
}
