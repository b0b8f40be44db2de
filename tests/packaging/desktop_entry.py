"""Prints a desktop entry's fields as a desktop reads them, one KEY=value a line.

    desktop_entry.py FILE

GLib's own reader is the one GNOME's menus and launchers use; it leaves out an entry that
is not an application, or whose program is not found on PATH.
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def boolean(value):
    return "true" if value else "false"


def main():
    path = sys.argv[1]
    app = Gio.DesktopAppInfo.new_from_filename(path)
    if app is None:
        sys.exit(f"{path}: no desktop lists it: not an application whose program is on PATH")
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
    fields = {
        "Exec": app.get_commandline(),
        "Program": GLib.find_program_in_path(app.get_executable()),
        "Terminal": boolean(app.get_boolean("Terminal")),
        "Icon": app.get_icon().to_string() if app.get_icon() else "",
        "Categories": app.get_categories(),
        "Shown": boolean(app.should_show()),
        "StartupNotify": boolean(app.get_boolean("StartupNotify")),
        "SingleWindow": boolean(app.get_boolean("X-GNOME-SingleWindow")),
        "Name[ja]": keys.get_locale_string("Desktop Entry", "Name", "ja"),
    }
    for key, value in fields.items():
        print(f"{key}={value}")


if __name__ == "__main__":
    main()
