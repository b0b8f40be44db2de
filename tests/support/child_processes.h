#pragma once

// Load on the machine for the timing tests and benchmarks: child processes that live as long
// as the object that forked them, and die with their parent even when it is killed (a ctest
// timeout), so they never starve whatever runs after it.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace velquo::testing {

class ChildProcesses {
  public:
    ChildProcesses() = default;
    ~ChildProcesses() {
        for (pid_t p : children_) kill(p, SIGKILL);
        for (pid_t p : children_) waitpid(p, nullptr, 0);
    }
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // Runs `body` in a child of its own; the child ends when `body` returns.
    template <class Body>
    void spawn(Body body) {
        const pid_t parent = getpid();
        const pid_t p = fork();
        if (p == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            body();
            _exit(0);
        }
        if (p > 0)
            children_.push_back(p);
    }

    // The busy desktop: two spinning processes for every core this process may run on (all
    // of the machine's, unless it was pinned to a few, as a two-core run is).
    void spinOnTwiceTheCores() {
        cpu_set_t cores;
        const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        for (int i = 0; i < 2 * count; ++i)
            spawn([] {
                for (;;) asm volatile("");
            });
    }

  private:
    std::vector<pid_t> children_;
};

}  // namespace velquo::testing
