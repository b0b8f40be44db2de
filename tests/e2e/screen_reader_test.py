#!/usr/bin/python3
"""A whole game as a screen reader follows it, over AT-SPI.

Run inside a private D-Bus session (dbus-run-session):

    screen_reader_test.py <built game> x11|wayland [scale]

Starts a display server of its own, a private X server (Xvfb) or a headless Wayland
compositor (weston), starts the game on it with accessibility on, at the scale given
(QT_SCALE_FACTOR, 1 by default), and plays two games through the accessibility tree alone:
presses Stop, waits for the lap to end, presses Go late, reads the result, presses もう一回
and plays again, then presses おわり. Besides what is there it checks that the tree says
only what is so, and says it once: the focus is never reported on a button that cannot
hold it, every box lies where the window shows it (on X11, at the scale given), the chosen
speed and the blinking comment are announced once each, and a new load replaces the old
window's objects without errors or a burst of name changes. Exits 0 when everything held, 1
with the reasons otherwise.
"""

import subprocess
import sys
import time

from a11y_desktop import Atspi, Desktop, Failures, GLib, SPEEDS, applications, game_window

failures = Failures()
check = failures.check
events = []
seen_at = []  # when each event came, in seconds since the test started
gone = []
started = time.monotonic()
desktop = None
RESULTS = ("ＣＯ２をつかまえた！", "ＣＯ２をのがした")


def pump_until(done, seconds, what, details=None):
    return desktop.wait_for(done, seconds, what, details)


def new_game_window():
    """The game's window once its Stop can be pressed again: a new game's."""
    def stop_pressable(w):
        stop = part(w, "push button", "Stop")
        return stop is not None and stop.get_state_set().contains(Atspi.StateType.SENSITIVE)
    return game_window(stop_pressable)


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
    try:
        source = event.source
        events.append((event.type, event.detail1, source.get_role_name(), source.get_name()))
        seen_at.append(round(time.monotonic() - started, 3))
    except GLib.Error as error:
        # Told of an object that is gone by the time it can be read: a screen reader can
        # say nothing of it but the error.
        gone.append((event.type, event.detail1, len(events), error.message))


def events_since(start, kind):
    return [e for e in events[start:] if e[0] == kind]


def focus_reported(start):
    """The button the focus events since `start` leave focused, or None."""
    holder = None
    for kind, detail, role, name in events[start:]:
        if kind != "object:state-changed:focused" or role != "push button":
            continue
        if detail == 1:
            holder = name
        elif holder == name:
            holder = None
    return holder


def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    return (box.x, box.y, box.width, box.height)


def x_geometry(env):
    """Where the X server shows the game's window: x, y, width, height."""
    out = subprocess.run(["xwininfo", "-name", "Velquo"], env=env, capture_output=True,
                         text=True, timeout=10).stdout
    field = {k.strip(): v.strip() for k, _, v in
             (line.partition(":") for line in out.splitlines() if ":" in line)}
    return tuple(int(field[k]) for k in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def shown_since(start, role=None):
    """The names of the parts announced as shown since `start`, in order, of `role` if given."""
    return [e[3] for e in events_since(start, "object:state-changed:showing")
            if e[1] == 1 and (role is None or e[2] == role)]


def give_focus(window, x_env):
    """Gives the window the keyboard focus. Weston does so itself; an X server with no window
    manager leaves it to the player, here xdotool, as at every new window. Headless weston
    has no keyboard to give: there the focus is not followed, and True is returned only
    where the window became active."""
    if not x_env:
        return False
    if x_env:
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Velquo$", "windowfocus"], env=x_env,
                       capture_output=True, timeout=10)
    return pump_until(lambda: window.get_state_set().contains(Atspi.StateType.ACTIVE), 5,
                      "the window to be active")


def main():
    global desktop
    binary, platform = sys.argv[1], sys.argv[2]
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    desktop = Desktop(platform, failures)
    try:
        if desktop.registry_ready:
            # Listening before the game starts, as a screen reader is.
            listener = Atspi.EventListener.new(on_event)
            for kind in ("object:state-changed:showing", "object:state-changed:selected",
                         "object:state-changed:focused",
                         "object:property-change:accessible-name"):
                listener.register(kind)
            desktop.start_game(binary, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                        "QT_SCALE_FACTOR": str(scale)})
            play(desktop.game, desktop.x_env, scale)
    finally:
        desktop.close()
    for f in failures:
        print("FAILED:", f)
    if failures:
        print("events seen, each at its second:", list(zip(seen_at, events)))
    return 1 if failures else 0


def check_boxes(window, x_env, scale):
    """On X11 the window and its parts lie where the X server shows them, at every scale."""
    shown = x_geometry(x_env)
    check(extents(window) == shown,
          "the window's box %s is where it is shown, %s" % (extents(window), shown))
    stop = part(window, "push button", "Stop")
    # Stop's box in the layout: 40, 406, 65 x 33 pixels at scale 1.
    want = (shown[0] + 40 * scale, shown[1] + 406 * scale, 65 * scale, 33 * scale)
    check(stop is not None and extents(stop) == want,
          "Stop's box %s is where it is drawn, %s" % (stop and extents(stop), want))
    title = part(window, "label", "地球の余分なＣＯ２を落とせ")
    if check(title is not None, "the title is there to measure"):
        x, y, w, h = extents(title)
        check(shown[0] <= x and x + w <= shown[0] + shown[2] and
              shown[1] <= y and y + h <= shown[1] + shown[3],
              "the title's box %s lies inside the window %s" % ((x, y, w, h), shown))


def play_one(window, first, focus, loaded):
    """One game from its load (the events since `loaded`) to its result."""
    at_load = [(r, n) for r, n, _ in parts(window)]
    if first:
        print("at load:", at_load)
        check(("push button", "Stop") in at_load, "Stop is a button")
        check(("label", "地球の余分なＣＯ２を落とせ") in at_load, "the title is a text")
        for speed in SPEEDS:
            check(("label", speed) in at_load, "the speed box " + speed + " is a text")
        check([n for r, n in at_load if r == "push button"].count("Go") == 1,
              "one Go button: Go1 and Go2 are hidden")
        hp = part(window, "push button", "HP")
        check(hp is not None and "ブラウザ" in hp.get_description(),
              "HP says it opens the browser")
    # The load's texts are announced after the window opens, on its first tick; until they
    # are, a text shown after Stop could not be told from one shown at load.
    texts = [n for r, n in at_load if r == "label"]
    pump_until(lambda: all(n in shown_since(loaded) for n in texts), 10,
               "every text listed at load to be announced: %s" % texts,
               lambda: "announced: %s" % shown_since(loaded))

    stop = part(window, "push button", "Stop")
    pressed = len(events)
    check(press(stop), "Stop pressed")
    # The chosen speed is told as a notification that shows, and the box the meter chose is
    # marked selected.
    chosen = pump_until(
        lambda: [e for e in events_since(pressed, "object:state-changed:selected") if e[1] == 1],
        5, "the chosen speed box")
    if chosen:
        check(chosen[0][3] in SPEEDS, "a speed box is selected: %s" % (chosen,))
    # The comment beside the face shows as a notification too, once though it blinks, after
    # the speed.
    notices = pump_until(
        lambda: (lambda told: told if len(told) >= 2 else None)(
            shown_since(pressed, "notification")),
        5, "the speed and the comment to be told",
        lambda: "shown since Stop: %s" % shown_since(pressed))
    comment = None
    if notices:
        check(chosen and notices[0] == chosen[0][3],
              "the speed the box shows is told first: %s, selected %s" % (notices, chosen))
        comment = notices[1]
        check(comment not in SPEEDS + RESULTS, "the comment is told next: %s" % notices)
    # Stop greyed itself: no button holds the focus until Go can take it.
    check(not focus or focus_reported(pressed) is None,
          "after Stop no button is reported focused: %s" % focus_reported(pressed))
    check(stop is None or not stop.get_state_set().contains(Atspi.StateType.FOCUSED),
          "the greyed Stop does not say it is focused")
    # The lap hides the CO2 that sits on the track and shows it again when it is over.
    pump_until(lambda: part(window, "label", "CO2") is None, 10, "the lap to start")
    check(not focus or focus_reported(pressed) == "Go",
          "Go is reported focused when the lap starts")
    pump_until(lambda: part(window, "label", "CO2"), 10, "the lap to end")
    if comment:
        shows = [e for e in events_since(pressed, "object:state-changed:showing")
                 if e[3] == comment]
        check([e[1] for e in shows] == [1, 0],
              "the blinking comment %s is announced once and gone once: %s" % (comment, shows))
    if notices:
        check(shown_since(pressed, "notification").count(notices[0]) == 1,
              "the speed is told once: %s" % shown_since(pressed, "notification"))
    go = part(window, "push button", "Go")
    check(go is not None and go.get_state_set().contains(Atspi.StateType.SENSITIVE),
          "Go can be pressed")
    check(press(go), "Go pressed")

    result = pump_until(lambda: part(window, "notification", "ＣＯ２をのがした"), 5,
                        "the result of a late Go")
    check(result is not None, "the miss is told as a notification")
    check(pump_until(lambda: "ＣＯ２をのがした" in shown_since(pressed, "notification"), 5,
                     "the result announced") is not None, "the miss is announced")
    check(part(window, "label", "ざんねん") is not None, "ざんねん is a text")
    # After a miss the focus stays on Go.
    check(not focus or focus_reported(pressed) == "Go",
          "Go is still reported focused after the miss")


def play(game, x_env, scale):
    window = pump_until(game_window, 20, "the game's window in the accessibility tree",
                        applications)
    if window is None:
        return
    focus = give_focus(window, x_env)
    if x_env:
        check_boxes(window, x_env, scale)
    play_one(window, True, focus, 0)

    again = pump_until(lambda: part(window, "push button", "もう一回"), 5, "もう一回")
    reloaded = len(events)
    check(again is not None and press(again), "もう一回 pressed")
    # The new window takes the old one's place: its Stop is there, focused.
    fresh = pump_until(new_game_window, 10, "the new window", applications)
    if fresh is None:
        return
    if give_focus(fresh, x_env):
        pump_until(lambda: focus_reported(reloaded) == "Stop", 5,
                   "Stop focused in the new window")
    names = events_since(reloaded, "object:property-change:accessible-name")
    check(not names, "the new load changes no names: %s" % names)
    if x_env:
        check_boxes(fresh, x_env, scale)
    play_one(fresh, False, focus, reloaded)

    end = pump_until(lambda: part(fresh, "push button", "おわり"), 5, "おわり")
    # Once the program ends, what it said last can no longer be read: that is no error.
    check(not gone, "no event came from an object already gone: %s" % gone)
    check(end is not None and press(end), "おわり pressed")
    try:
        check(game.wait(10) == 0, "the game ends with status 0")
    except subprocess.TimeoutExpired:
        failures.append("the game did not end after おわり")
    said = "\n".join(desktop.game_output())
    print("the game wrote:", said)
    # The game's own lines and those of Qt's accessibility bridge; the platform's notes (on
    # Wayland, that no GPU buffer integration was found, as asked) and a sanitizer's tables
    # say nothing of what a screen reader was told.
    complaints = [line for line in said.splitlines()
                  if line.startswith("velquo:") or "accessib" in line.lower()]
    check(not complaints, "neither the game nor its accessibility bridge complained: %s"
          % complaints)


if __name__ == "__main__":
    sys.exit(main())
