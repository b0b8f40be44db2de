#!/usr/bin/python3
"""A game played by keyboard alone with Debian's Orca listening, and what Orca says of it.

Run inside a private D-Bus session (dbus-run-session):

    orca_test.py <built game>

On a private X server, with the accessibility bus and registry up, starts speech-dispatcher
on its dummy output module and Orca, then the game, gives the window the keyboard focus and
plays through the X server: Space stops the meter, Space sends the character once the lap is
over (a miss), Tab moves to もう一回. What Orca says is read from what it hands to
speech-dispatcher, as it hands it over (the daemon's own log), and must be the game, in order,
once each: the window and Stop as the window opens, the chosen speed, the comment, Go as the
lap starts, the result, もう一回. Orca's echo of the keys pressed is not the game's and is left
out. Every text Orca can read carries the game's language, Japanese. Exits 0 when everything
held, 1 with the reasons (and Orca's own debug log) otherwise.
"""

import html
import os
import re
import subprocess
import sys

from a11y_desktop import Atspi, Desktop, Failures, SPEEDS, applications, game_window

failures = Failures()
check = failures.check
COMMENTS = ("無理ムリ", "がんばる", "もらった")
# What Orca says when it echoes the keys this test presses.
KEY_ECHO = ("space", "tab")


class Speech:
    """What Orca hands to speech-dispatcher, read from the daemon's log as it is written."""

    QUEUED = re.compile(r"Queueing message \|(.*)\| with priority")
    MARKUP = re.compile(r"<[^>]*>")

    def __init__(self, log):
        self.log = log
        self.start = 0

    def all(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                queued = self.QUEUED.findall(f.read())
        except FileNotFoundError:
            return []
        # Orca speaks in SSML, with marks that tell it how far the speech has come.
        return [html.unescape(self.MARKUP.sub("", m)) for m in queued]

    def since_game(self):
        """The game's speech: since the game started, without the echo of the keys."""
        return [u for u in self.all()[self.start:] if u.strip().lower() not in KEY_ECHO]


def parts(window):
    window.clear_cache()
    return [c for c in (window.get_child_at_index(i) for i in range(window.get_child_count()))
            if c is not None]


def named(window, role, name):
    return next((c for c in parts(window)
                 if c.get_role_name() == role and c.get_name() == name), None)


def check_language(window):
    """Each text and notice says it is Japanese, where a screen reader looks for a language."""
    for c in parts(window):
        if c.get_role_name() == "push button":
            continue
        # A part with no text to read has no attributes either.
        attributes = Atspi.Text.get_attribute_run(c, 0, False)[0] or {}
        check(attributes.get("language") == "ja",
              "the %s %s is in Japanese: %s" % (c.get_role_name(), c.get_name(), attributes))


def play(desktop, speech):
    window = desktop.wait_for(game_window, 20, "the game's window in the accessibility tree",
                              applications)
    if window is None:
        return
    env = desktop.env

    def key(name):
        subprocess.run(["xdotool", "key", name], env=env, check=True, timeout=10)

    def said(utterance, seconds):
        return desktop.wait_for(lambda: utterance in speech.since_game(), seconds,
                                "Orca to say %r" % utterance,
                                lambda: "Orca said %s" % speech.since_game())

    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Velquo$", "windowfocus"],
                   env=env, capture_output=True, timeout=10)
    if not said("Stop push button.", 10):
        return
    key("space")
    if not said("Go push button.", 10):
        return
    check_language(window)
    # Go after the lap is over always misses; the lap ends when the CO2 is back in its place.
    if not desktop.wait_for(lambda: named(window, "label", "CO2"), 10, "the lap to end"):
        return
    key("space")
    if not said("notification ＣＯ２をのがした.", 5):
        return
    key("Tab")
    said("もう一回 push button.", 5)


def main():
    binary = sys.argv[1]
    desktop = Desktop("x11", failures)
    orca_log = os.path.join(desktop.runtime_dir, "orca-debug.log")
    orca_output = os.path.join(desktop.runtime_dir, "orca-output.log")
    speech = Speech(os.path.join(desktop.runtime_dir, "speech-dispatcher.log"))
    orca = None
    spoken = []
    try:
        if desktop.registry_ready:
            start_speech(desktop)
            # Orca with settings of its own, in a home of its own.
            prefs = os.path.join(desktop.runtime_dir, "orca")
            os.mkdir(prefs)
            orca = desktop.start(["orca", "-u", prefs, "--debug-file", orca_log],
                                 {"HOME": desktop.runtime_dir}, orca_output)
            if desktop.wait_for(lambda: "Screen reader on." in speech.all(), 30,
                                "Orca to say it is on", lambda: "Orca said %s" % speech.all()):
                speech.start = len(speech.all())
                # No QT_LINUX_ACCESSIBILITY_ALWAYS_ON: Orca running is what turns it on.
                desktop.start_game(binary, {})
                play(desktop, speech)
        spoken = speech.since_game()
        check_spoken(spoken)
        if failures and orca:
            # Orca writes its debug log out as it ends.
            desktop.stop(orca)
            with open(orca_log, encoding="utf-8", errors="replace") as f:
                log = f.readlines()
            print("Orca's own log of its speech:", [line for line in log if "SPEECH OUTPUT" in line])
            print("Orca's log ends:", "".join(log[-40:]))
            with open(orca_output, encoding="utf-8", errors="replace") as f:
                print("Orca wrote:", f.read()[-4000:])
    finally:
        desktop.close()
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


def check_spoken(spoken):
    print("Orca said:", spoken)
    expected_shape = ["Velquo frame.", "Stop push button.", "speed", "comment",
                      "Go push button.", "notification ＣＯ２をのがした.", "もう一回 push button."]
    if len(spoken) == len(expected_shape):
        check(spoken[2] in ["notification %s." % s for s in SPEEDS],
              "the chosen speed is said third: %s" % spoken)
        check(spoken[3] in ["notification %s." % c for c in COMMENTS],
              "the comment is said fourth: %s" % spoken)
        for i in (0, 1, 4, 5, 6):
            check(spoken[i] == expected_shape[i],
                  "Orca says %r in its place: %s" % (expected_shape[i], spoken))
    else:
        failures.append("Orca says the game once, each thing in its place (%s): %s"
                        % (", ".join(expected_shape), spoken))


def start_speech(desktop):
    """speech-dispatcher on its dummy output module, at the socket Orca looks for."""
    config = os.path.join(desktop.runtime_dir, "speech-dispatcher-config")
    os.mkdir(config)
    with open(os.path.join(config, "speechd.conf"), "w") as f:
        # No sound: the dummy module plays its one sample on ALSA's null device.
        f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
    home = os.path.join(desktop.runtime_dir, "speech-dispatcher")
    os.mkdir(home)
    socket = os.path.join(home, "speechd.sock")
    # Level 5 logs each message as it is queued for speaking: what this test reads.
    desktop.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--log-level", "5",
                   "--config-dir", config, "--socket-path", socket,
                   "--log-dir", desktop.runtime_dir])
    desktop.wait_for(lambda: os.path.exists(socket), 10, "speech-dispatcher's socket " + socket)


if __name__ == "__main__":
    sys.exit(main())
