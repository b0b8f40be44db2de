#!/usr/bin/python3
"""A whole game as a screen reader follows it, over AT-SPI.

Run inside a private D-Bus session (dbus-run-session):

    screen_reader_test.py <built game> x11|wayland

Starts a display server of its own, a private X server (Xvfb) or a headless Wayland
compositor (weston), starts the game on it with accessibility on, and plays it through the
accessibility tree alone: presses Stop, waits for the lap to end, presses Go late, reads
the result and presses おわり. Exits 0 when everything a player who cannot see the window
needs was there, 1 with the reasons otherwise.
"""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

failures = []
events = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def pump_until(done, seconds, what):
    """Lets AT-SPI events arrive until done() holds; records a failure after `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        result = done()
        if result:
            return result
        time.sleep(0.02)
    failures.append("gave up waiting for " + what)
    return None


def start_x_server(env):
    """Xvfb on the first free display; returns it and the game's environment for it."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return server, dict(env, DISPLAY=":" + number)


def start_wayland_compositor(env, runtime_dir):
    """Weston's headless back end with its kiosk shell: one full-screen window, no panel."""
    config = os.path.join(runtime_dir, "weston.ini")
    with open(config, "w") as f:
        f.write("[core]\nidle-time=0\n[input-method]\npath=\n")
    socket = "velquo-wayland"
    compositor = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--shell=kiosk-shell.so",
         "--socket=" + socket, "--config=" + config],
        env=dict(env, XDG_RUNTIME_DIR=runtime_dir),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 10
    while not os.path.exists(os.path.join(runtime_dir, socket)) and time.monotonic() < end:
        time.sleep(0.05)
    # The headless compositor has no GPU, and the game's widgets draw in shared memory
    # anyway. Naming no GPU buffer integration keeps Qt from loading the EGL stack, whose
    # leaks at exit would fail a sanitizer run (Qt says once that it found none).
    return compositor, dict(env, XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY=socket,
                            QT_QPA_PLATFORM="wayland",
                            QT_WAYLAND_CLIENT_BUFFER_INTEGRATION="none")


def own_runtime_dir(path):
    """Gives this session's accessibility bus a directory of its own for its socket.

    Without a runtime directory the bus keeps its socket in the shared ~/.cache, so two of
    these tests at once (X11 and Wayland, or two builds) would take each other's bus away.
    The bus is started on demand by the session's D-Bus, so it is told before it starts.
    """
    os.environ["XDG_RUNTIME_DIR"] = path
    Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": path},)),
        None, Gio.DBusCallFlags.NONE, -1, None)


def game_window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != "velquo":
            continue
        # Asked before its window was shown, the game may have been cached with none.
        app.clear_cache()
        for j in range(app.get_child_count()):
            w = app.get_child_at_index(j)
            if w is not None and w.get_name() == "Velquo":
                return w
    return None


def parts(window):
    """The window's children as (role name, name, object), read afresh."""
    window.clear_cache()
    found = []
    for i in range(window.get_child_count()):
        c = window.get_child_at_index(i)
        if c is not None:
            found.append((c.get_role_name(), c.get_name(), c))
    return found


def part(window, role, name):
    for r, n, c in parts(window):
        if r == role and n == name:
            return c
    return None


def press(button):
    return button is not None and Atspi.Action.do_action(button, 0)


def on_event(event):
    source = event.source
    events.append((event.type, event.detail1, source.get_role_name(), source.get_name()))


def main():
    binary, platform = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    scratch = tempfile.TemporaryDirectory()
    os.chmod(scratch.name, 0o700)
    own_runtime_dir(scratch.name)
    env["XDG_RUNTIME_DIR"] = scratch.name
    if platform == "wayland":
        server, env = start_wayland_compositor(env, scratch.name)
    else:
        server, env = start_x_server(env)
    game = subprocess.Popen([binary], env=env, stderr=subprocess.PIPE)
    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:state-changed:showing", "object:state-changed:selected"):
        listener.register(kind)
    try:
        play(game)
    finally:
        if game.poll() is None:
            game.kill()
        server.terminate()
        server.wait()
        scratch.cleanup()
    for f in failures:
        print("FAILED:", f)
    if failures:
        print("events seen:", events)
    return 1 if failures else 0


def play(game):
    window = pump_until(game_window, 20, "the game's window in the accessibility tree")
    if window is None:
        return
    at_load = [(r, n) for r, n, _ in parts(window)]
    print("at load:", at_load)
    check(("push button", "Stop") in at_load, "Stop is a button")
    check(("label", "地球の余分なＣＯ２を落とせ") in at_load, "the title is a text")
    for speed in ("高速", "中速", "低速"):
        check(("label", speed) in at_load, "the speed box " + speed + " is a text")
    check([n for r, n in at_load if r == "push button"].count("Go") == 1,
          "one Go button: Go1 and Go2 are hidden")
    hp = part(window, "push button", "HP")
    check(hp is not None and "ブラウザ" in hp.get_description(), "HP says it opens the browser")

    check(press(part(window, "push button", "Stop")), "Stop pressed")
    # The chosen speed is announced as the box the meter selected.
    chosen = pump_until(
        lambda: [e for e in events if e[0] == "object:state-changed:selected" and e[1] == 1],
        5, "the chosen speed box")
    if chosen:
        check(chosen[0][3] in ("高速", "中速", "低速"), "a speed box is selected: %s" % (chosen,))
    # The comment beside the face is announced when it shows.
    pump_until(lambda: [e for e in events if e[0] == "object:state-changed:showing" and
                        e[1] == 1 and e[2] == "label" and e[3] not in ("CO2",)],
               5, "the comment to show")
    # The lap hides the CO2 that sits on the track and shows it again when it is over.
    pump_until(lambda: part(window, "label", "CO2") is None, 10, "the lap to start")
    pump_until(lambda: part(window, "label", "CO2"), 10, "the lap to end")
    go = part(window, "push button", "Go")
    check(go is not None and go.get_state_set().contains(Atspi.StateType.SENSITIVE),
          "Go can be pressed")
    check(press(go), "Go pressed")

    result = pump_until(lambda: part(window, "notification", "ＣＯ２をのがした"), 5,
                        "the result of a late Go")
    check(result is not None, "the miss is told as a notification")
    check(pump_until(lambda: [e for e in events if e[0] == "object:state-changed:showing" and
                              e[1] == 1 and e[3] == "ＣＯ２をのがした"], 5,
                     "the result announced") is not None, "the miss is announced")
    check(part(window, "label", "ざんねん") is not None, "ざんねん is a text")
    end = pump_until(lambda: part(window, "push button", "おわり"), 5, "おわり")
    check(end is not None and press(end), "おわり pressed")
    try:
        check(game.wait(10) == 0, "the game ends with status 0")
    except subprocess.TimeoutExpired:
        failures.append("the game did not end after おわり")
    said = game.stderr.read().decode(errors="replace")
    print("the game wrote:", said)


if __name__ == "__main__":
    sys.exit(main())
