# shellcheck shell=bash
# Sourced by the scripts that need a screen of their own.
#
#   start_private_x_server <scratch dir> [<width>x<height>]
#
# Starts a private X server (Xvfb) on the first free display, points DISPLAY at it and keeps
# its process id in x_server_pid, so the caller's exit trap can stop it.
start_private_x_server() {
    local scratch=$1 screen=${2:-1280x1024}
    # -displayfd: Xvfb takes the first free display number and writes it once it listens.
    # -noreset: otherwise the server resets whenever its last client leaves, and a game that
    # connects in that moment (say, just as a polling xdotool hangs up) is turned away.
    Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp \
        3>"$scratch/display" 2>"$scratch/xvfb.log" &
    # shellcheck disable=SC2034  # read by the caller's exit trap
    x_server_pid=$!
    for _ in $(seq 100); do
        [[ -s $scratch/display ]] && break
        sleep 0.1
    done
    if [[ ! -s $scratch/display ]]; then
        cat "$scratch/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=:$(<"$scratch/display")
    export DISPLAY
    unset QT_QPA_PLATFORM
}
