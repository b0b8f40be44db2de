"""A private desktop for the screen-reader tests, started in the order a player's has it.

Used inside a private D-Bus session (dbus-run-session). A player's desktop starts the
accessibility bus and its registry at login, long before any game opens, and a screen reader
is listening before the game registers. Left to start on demand, the first two are started by
whichever asks first, the game or the listener, and on a busy two-core machine the game's
registration then raced the listener's start: the test gave up waiting for the game's window.
Here the bus and the registry are started and answering first; the test registers its
listeners; only then is the game started.

Every wait names what it waited for and for how long; a wait also ends, as a failure, when
the game has ended, and then says how it ended and what it wrote.
"""

import os
import subprocess
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# A caller's own display or accessibility bus must not reach this test's desktop: the
# accessibility library looks at those before the session bus.
for _name in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM"):
    os.environ.pop(_name, None)

# The speed boxes' texts, one of which the meter's stop chooses and a screen reader is told.
SPEEDS = ("高速", "中速", "低速")


def game_window(accept=lambda window: True):
    """The game's window in the accessibility tree: the first that `accept` takes, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != "velquo":
            continue
        # Asked before its window was shown, the game may have been cached with none.
        app.clear_cache()
        for j in range(app.get_child_count()):
            w = app.get_child_at_index(j)
            if w is not None and w.get_name() == "Velquo" and accept(w):
                return w
    return None


class Failures(list):
    """What went wrong, in the words of the check that saw it; the test fails if any."""

    def check(self, ok, what):
        if not ok:
            self.append(what)
        return ok


class Desktop:
    """The accessibility bus and registry, a display server, and then the game on them."""

    def __init__(self, platform, failures):
        self.failures = failures
        self.game = None
        self.said = []  # the game's stderr, line by line, read as it comes
        self._children = []
        self._scratch = tempfile.TemporaryDirectory()
        self.runtime_dir = self._scratch.name
        os.chmod(self.runtime_dir, 0o700)
        self._own_runtime_dir()
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir)
        self.registry_ready = self._start_registry()
        if platform == "wayland":
            self._start_wayland_compositor()
        else:
            self._start_x_server()

    def _own_runtime_dir(self):
        """Gives the accessibility bus a directory of its own for its socket.

        Without a runtime directory the bus keeps its socket in the shared ~/.cache, so two of
        these tests at once would take each other's bus away. The bus is started on demand by
        the session's D-Bus, so it is told before it starts.
        """
        os.environ["XDG_RUNTIME_DIR"] = self.runtime_dir
        Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "UpdateActivationEnvironment",
            GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": self.runtime_dir},)),
            None, Gio.DBusCallFlags.NONE, -1, None)

    def _start_registry(self):
        """Starts the accessibility bus and its registry and waits until the registry answers."""
        def answers():
            try:
                Atspi.get_desktop(0).get_child_count()
                return True
            except GLib.Error:
                return False
        return self.wait_for(answers, 20, "the accessibility registry to answer")

    def _spawn(self, argv, **kwargs):
        child = subprocess.Popen(argv, **kwargs)
        self._children.append(child)
        return child

    def _start_x_server(self):
        """Xvfb on the first free display, with room for the window at twice its size."""
        read, write = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0",
                     "2560x1800x24", "-nolisten", "tcp"],
                    pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.env["DISPLAY"] = ":" + number
        self.x_env = self.env

    def _start_wayland_compositor(self):
        """Weston's headless back end with its kiosk shell: one full-screen window, no panel."""
        config = os.path.join(self.runtime_dir, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[input-method]\npath=\n")
        socket = "velquo-wayland"
        self._spawn(["weston", "--backend=headless-backend.so", "--shell=kiosk-shell.so",
                     "--socket=" + socket, "--config=" + config],
                    env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = os.path.join(self.runtime_dir, socket)
        self.wait_for(lambda: os.path.exists(path), 10, "weston's socket " + path)
        # The headless compositor has no GPU, and the game's widgets draw in shared memory
        # anyway. Naming no GPU buffer integration keeps Qt from loading the EGL stack, whose
        # leaks at exit would fail a sanitizer run (Qt says once that it found none).
        self.env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland",
                        QT_WAYLAND_CLIENT_BUFFER_INTEGRATION="none")
        self.x_env = None

    def start(self, argv, env=None, output=None):
        """Starts a helper (a screen reader, a speech server) on this desktop; what it writes
        goes to the file `output`, or nowhere."""
        sink = open(output, "w") if output else subprocess.DEVNULL
        return self._spawn(argv, env=dict(self.env, **(env or {})), stdout=sink,
                           stderr=subprocess.STDOUT if output else subprocess.DEVNULL)

    def start_game(self, binary, env):
        self.game = self._spawn([binary], env=dict(self.env, **env), stderr=subprocess.PIPE)
        reader = threading.Thread(target=self._read_game, daemon=True)
        reader.start()
        self._reader = reader

    def _read_game(self):
        for line in self.game.stderr:
            self.said.append(line.decode(errors="replace").rstrip("\n"))

    def game_output(self):
        """All the game wrote, once it has ended."""
        self._reader.join(10)
        return self.said

    def wait_for(self, done, seconds, what, details=None):
        """Lets AT-SPI events arrive until done() holds; returns its value.

        Records a failure naming `what` when `seconds` pass first, or when the game ends
        first; `details`, when given, tells what was there instead.
        """
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            result = done()
            if result:
                return result
            ended = self.game is not None and self.game.poll() is not None
            if ended or time.monotonic() >= end:
                break
            time.sleep(0.02)
        why = ("the game ended with status %d" % self.game.returncode if ended
               else "gave up after %g s" % seconds)
        text = "%s waiting for %s" % (why, what)
        if details:
            text += "; " + details()
        if ended:
            text += "; the game wrote: %s" % self.game_output()
        self.failures.append(text)
        return None

    @staticmethod
    def stop(child):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()

    def close(self):
        for child in reversed(self._children):
            self.stop(child)
        self._scratch.cleanup()


def applications():
    """What the registry lists, for a failure to tell: each program with its windows."""
    listed = []
    try:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            app.clear_cache()
            windows = [app.get_child_at_index(j) for j in range(app.get_child_count())]
            listed.append("%s %s" % (app.get_name(), [w.get_name() for w in windows if w]))
    except GLib.Error as error:
        listed.append("(reading it failed: %s)" % error.message)
    return "the registry listed %s" % (listed or "no program")
