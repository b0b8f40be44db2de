// Figures of the shipped executable, started the way a player starts it, on the X display
// named by DISPLAY:
//   start_to_first_frame  from starting the process to the first frame its window shows, and
//                         the same for a bare Qt window that paints one colour
//   cpu_meter_phase       the processor time it takes while the meter climbs
//
//   velquo_launch_bench first-frame <runs> <game> <bare window>
//   velquo_launch_bench meter-cpu <seconds> <game>
//
// A frame is seen through the X Damage extension: the first damage the server reports on a
// new top-level window of at least 100 x 100 pixels is the first frame drawn into it.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "velquo_launch_bench: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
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

    // Starts `program` and waits for the first frame on one of its windows; returns the
    // milliseconds from the start.
    double startAndWaitForFrame(const char* program, pid_t& pid) {
        XSync(display_, True);  // forget the windows of earlier runs
        char* argv[] = {const_cast<char*>(program), nullptr};
        const Clock::time_point start = Clock::now();
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
            die(std::string("cannot start ") + program);
        while (msSince(start) < 20'000) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == CreateNotify &&
                    e.xcreatewindow.parent == DefaultRootWindow(display_)) {
                    XDamageCreate(display_, e.xcreatewindow.window, XDamageReportNonEmpty);
                } else if (e.type == damageEvent_ + XDamageNotify) {
                    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                    if (d.geometry.width >= 100 && d.geometry.height >= 100)
                        return msSince(start);
                }
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 100);
        }
        die(std::string(program) + " showed no frame within 20 s");
    }

  private:
    Display* display_;
    int damageEvent_ = 0;
};

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void firstFrame(int runs, const char* game, const char* bare) {
    Watcher watcher;
    std::vector<double> gameMs, bareMs;
    // Alternating, so that a busier moment of the machine weighs on both alike.
    for (int i = 0; i < runs; ++i) {
        for (auto [program, times] : {std::pair{game, &gameMs}, std::pair{bare, &bareMs}}) {
            pid_t pid = 0;
            times->push_back(watcher.startAndWaitForFrame(program, pid));
            stop(pid);
        }
    }
    const double g = median(gameMs);
    const double b = median(bareMs);
    std::printf("start_to_first_frame: %.1f ms (median of %d starts; goal: at most 1.5 x bare)\n",
                g, runs);
    std::printf("start_to_first_frame_bare: %.1f ms (median of %d starts of a bare Qt window)\n", b,
                runs);
    std::printf("start_to_first_frame_ratio: %.2f x bare (goal: at most 1.5)\n", g / b);
}

// User plus system time the process has used, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    if (fields.size() < 13)
        die("cannot read the game's processor time");
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);  // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void meterCpu(double seconds, const char* game) {
    Watcher watcher;
    pid_t pid = 0;
    watcher.startAndWaitForFrame(game, pid);
    // The start-up itself is not the meter phase.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu0 = cpuSeconds(pid);
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double percent = (cpuSeconds(pid) - cpu0) / (msSince(t0) / 1000) * 100;
    stop(pid);
    std::printf("cpu_meter_phase: %.2f %% of one core (over %.0f s; goal: at most 3 %%)\n", percent,
                seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "first-frame" && argc == 5) {
        firstFrame(std::atoi(argv[2]), argv[3], argv[4]);
    } else if (mode == "meter-cpu" && argc == 4) {
        meterCpu(std::atof(argv[2]), argv[3]);
    } else {
        die("usage: velquo_launch_bench first-frame <runs> <game> <bare window>\n"
            "       velquo_launch_bench meter-cpu <seconds> <game>");
    }
    return 0;
}
