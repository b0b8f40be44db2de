// The busy desktop for scripts/soak.sh: spinning processes on twice the cores this one may
// run on, until it is killed or the script that started it ends, however it ends.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "tests/support/child_processes.h"

int main() {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 0;
    // A TERM from the script ends this process through the destructor's reaping of its
    // children, and a KILL (or the script's death) ends them by their own death signal.
    signal(SIGTERM, [](int) {});
    velquo::testing::ChildProcesses load;
    load.spinOnTwiceTheCores();
    pause();
    return 0;
}
