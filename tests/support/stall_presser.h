#pragma once

// Presses through the X server while this process is stopped, as a busy desktop stops a game:
// another process stops this one (SIGSTOP), sends the press as real input (XTest) and lets it
// go on (SIGCONT), each at a moment on the monotonic clock. Only the X server's own time says
// when the press came; this process learns of it only once it runs again.
//
// The presser is forked, so it must be made before any thread starts, with DISPLAY set.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace velquo::testing {

inline std::int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

class StallPresser {
  public:
    enum class Input : int { LeftButton, Space, Enter };
    // Moments on the monotonic clock, in microseconds. With stopAtUs 0 nothing is stopped.
    struct Plan {
        std::int64_t stopAtUs = 0;
        std::int64_t pressAtUs = 0;
        std::int64_t goOnAtUs = 0;
        int x = 0, y = 0;  // where the pointer goes first, for a button
        Input input = Input::LeftButton;
    };
    // When the press and release went to the server: its stamp lies between the two moments.
    // And when the game was stopped, if it was.
    struct Pressed {
        std::int64_t sentUs = 0;
        std::int64_t doneUs = 0;
        std::int64_t stoppedUs = 0;
    };

    StallPresser() {
        int plans[2], results[2];
        if (pipe(plans) != 0 || pipe(results) != 0)
            return;
        const pid_t game = getpid();
        child_ = fork();
        if (child_ == 0) {
            close(plans[1]);
            close(results[0]);
            serve(game, plans[0], results[1]);
        }
        close(plans[0]);
        close(results[1]);
        plans_ = plans[1];
        results_ = results[0];
        fcntl(results_, F_SETFL, O_NONBLOCK);
    }
    ~StallPresser() {
        if (child_ <= 0)
            return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        close(plans_);
        close(results_);
    }
    StallPresser(const StallPresser&) = delete;
    StallPresser& operator=(const StallPresser&) = delete;

    bool ok() const { return child_ > 0; }
    void send(const Plan& plan) {
        [[maybe_unused]] const auto n = write(plans_, &plan, sizeof plan);
    }
    // The last plan's press, once it was made.
    std::optional<Pressed> pressed() {
        Pressed p;
        if (read(results_, &p, sizeof p) != sizeof p)
            return std::nullopt;
        return p;
    }

  private:
    [[noreturn]] static void serve(pid_t game, int plans, int results);

    pid_t child_ = -1;
    int plans_ = -1;
    int results_ = -1;
};

}  // namespace velquo::testing
