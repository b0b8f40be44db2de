// Figures of the shipped executable, started the way a player starts it, on the X display
// named by DISPLAY:
//   start_to_first_frame  from starting the process to the first frame its window shows,
//                         against a Qt window that shows one Japanese label and one that
//                         paints one colour, started in turn with the game
//   load_form_cold        the first load of a process, started as the game starts: the fonts
//                         set up from nothing, the pictures decoded while Qt starts
//   cpu_meter_phase       the processor time it takes while the meter climbs, against a Qt
//                         window that repaints one box as often, beside it
//   rss_shipped           its resident memory at its peak, after the meter phase
//
//   velquo_launch_bench first-frame <runs> <game> <yardstick window>
//   velquo_launch_bench cold-load <runs> <cold load program>
//   velquo_launch_bench meter-cpu <samples> <game> <yardstick window>
//
// A frame is seen through the X Damage extension: the first damage the server reports on a
// new top-level window made at least 100 x 100 pixels (Qt's helper windows are 1 x 1) is the
// first frame drawn into it, however small that frame's damage.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/report.h"

extern char** environ;

namespace {

using namespace velquo::bench;
using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "velquo_launch_bench: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Starts `command` (the program, then its arguments) with its standard output on `out`, or
// the bench's own when `out` is -1.
pid_t start(const std::vector<std::string>& command, int out = -1) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        die("cannot start " + command[0]);
    return pid;
}

class Watcher {
  public:
    Watcher() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            die("cannot open the display named by DISPLAY");
        int error = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error))
            die("the X server has no Damage extension");
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }
    ~Watcher() { XCloseDisplay(display_); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Starts `command` and waits for the first frame on one of its windows; returns the
    // milliseconds from the start.
    double startAndWaitForFrame(const std::vector<std::string>& command, pid_t& pid) {
        XSync(display_, True);  // forget the windows of earlier runs
        const Clock::time_point started = Clock::now();
        pid = start(command);
        while (msSince(started) < 20'000) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                const XCreateWindowEvent& made = e.xcreatewindow;
                if (e.type == CreateNotify && made.parent == DefaultRootWindow(display_) &&
                    made.width >= 100 && made.height >= 100) {
                    XDamageCreate(display_, made.window, XDamageReportNonEmpty);
                } else if (e.type == damageEvent_ + XDamageNotify) {
                    return msSince(started);
                }
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 100);
        }
        die(command[0] + " showed no frame within 20 s");
    }

  private:
    Display* display_;
    int damageEvent_ = 0;
};

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::string spread(const std::vector<double>& ms) {
    return formatSpread(ms) + " ms";
}

int firstFrame(int runs, const std::string& game, const std::string& yardstick) {
    Watcher watcher;
    struct Starts {
        std::vector<std::string> command;
        std::vector<double> ms;
    };
    Starts gameStarts{{game}, {}}, text{{yardstick, "text"}, {}}, bare{{yardstick, "bare"}, {}};
    // In turn, the order rotated at every round, so that a busier moment of the machine and
    // the place in the round (a start just after another's end) weigh on all three alike.
    std::array<Starts*, 3> order{&gameStarts, &text, &bare};
    for (int i = 0; i < runs; ++i) {
        for (Starts* s : order) {
            pid_t pid = 0;
            s->ms.push_back(watcher.startAndWaitForFrame(s->command, pid));
            stop(pid);
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    Report report;
    report.ratio("start_to_first_frame", gameStarts.ms, text.ms, "ms", "text window", 1.1,
                 "starts interleaved in rotated order; bare window " + spread(bare.ms) + ", " +
                     formatNumber(spreadOf(gameStarts.ms).median / spreadOf(bare.ms).median) +
                     " x bare");
    return report.exitStatus();
}

// Each run of `program` prints the milliseconds of its first load.
int coldLoad(int runs, const std::string& program) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            die("cannot make a pipe");
        const pid_t pid = start({program}, pipeEnds[1]);
        close(pipeEnds[1]);
        std::string out;
        char buffer[64];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
            die(program + " measured no load");
        ms.push_back(std::stod(out));
    }
    Report report;
    report.distribution("load_form_cold", ms, "ms", {Bound::AtMost, 3},
                        "the first load of a process: the fonts set up from nothing, the "
                        "pictures decoded while Qt starts");
    return report.exitStatus();
}

// The processor time all of the process's threads have used, in seconds, to the nanosecond
// (the scheduler's own count; /proc's user and system times come in 10 ms ticks, too coarse
// for a process that runs 1 % of the time).
double cpuSeconds(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double ns = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu)
            ns += onCpu;
    }
    if (error)
        die("cannot read the processor time of " + std::to_string(pid));
    return ns / 1e9;
}

// The process's peak resident memory in MB.
double peakRssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    die("cannot read the game's resident memory");
}

// The game's processor time while the meter climbs, sampled `samples` times over 2 s beside
// a bare Qt window that repaints one box of a meter segment's size as often, both running
// at once on the same X server.
int meterCpu(int samples, const std::string& game, const std::string& yardstick) {
    Watcher watcher;
    pid_t gamePid = 0, boxPid = 0;
    watcher.startAndWaitForFrame({game}, gamePid);
    watcher.startAndWaitForFrame({yardstick, "box"}, boxPid);
    // The start-up itself is not the meter phase.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    constexpr double kSampleSeconds = 2;
    std::vector<double> gamePercent, boxPercent;
    for (int i = 0; i < samples; ++i) {
        const double game0 = cpuSeconds(gamePid), box0 = cpuSeconds(boxPid);
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSampleSeconds));
        const double seconds = msSince(t0) / 1000;
        gamePercent.push_back((cpuSeconds(gamePid) - game0) / seconds * 100);
        boxPercent.push_back((cpuSeconds(boxPid) - box0) / seconds * 100);
    }
    const double rss = peakRssMb(gamePid);
    stop(gamePid);
    stop(boxPid);
    Report report;
    report.ratio("cpu_meter_phase", gamePercent, boxPercent, "% of one core", "box window", 1.3,
                 formatNumber(kSampleSeconds) +
                     " s samples, side by side; the box window "
                     "repaints one meter segment's box every 30 ms");
    report.figure("rss_shipped", rss, "MB", {Bound::AtMost, 60},
                  "peak of the shipped game after " + formatNumber(1 + samples * kSampleSeconds) +
                      " s of meter");
    return report.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "first-frame" && argc == 5)
        return firstFrame(std::atoi(argv[2]), argv[3], argv[4]);
    if (mode == "cold-load" && argc == 4)
        return coldLoad(std::atoi(argv[2]), argv[3]);
    if (mode == "meter-cpu" && argc == 5)
        return meterCpu(std::atoi(argv[2]), argv[3], argv[4]);
    die("usage: velquo_launch_bench first-frame <runs> <game> <yardstick window>\n"
        "       velquo_launch_bench cold-load <runs> <cold load program>\n"
        "       velquo_launch_bench meter-cpu <samples> <game> <yardstick window>");
}
