#!/usr/bin/python3
"""The window as a screen reader meets it: a real AT-SPI client (pyatspi)
walks the accessibility tree of the running window and checks the names,
roles and descriptions of its controls in English and, after the language
menu switched, in Chinese; it presses buttons and the kind buttons, steps a
spinner and reads the dialogs that appear, all through AT-SPI.

Usage: accessibility_test.py KELVO_SCREENSHOT
Run it on an X display with a session bus, as ctest does:
  tests/ui/own_display.sh dbus-run-session -- /usr/bin/python3 accessibility_test.py build/tools/kelvo-screenshot
The window is kelvo-screenshot's (--stay): a stand-in adapter that is
connected but never answers, so a Read fails with its reason.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_SPIN_BUTTON: "spin button",
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def wait_for(find, timeout=10.0):
    """Polls find() until it gives something other than None or False. A
    look that met an object going away meanwhile (a transfer's progress
    dialog closing as its result comes) is tried again."""
    end = time.monotonic() + timeout
    while True:
        try:
            found = find()
        except GLib.GError:
            found = None
        if found or time.monotonic() > end:
            return found
        time.sleep(0.05)


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def descendants(acc):
    for child in children(acc):
        yield child
        yield from descendants(child)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def shown_controls(window):
    return [a for a in descendants(window) if a.getRole() in CONTROL_ROLES and showing(a)]


def named(acc, name, role=None):
    for a in descendants(acc):
        if a.name == name and (role is None or a.getRole() == role):
            return a
    return None


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def press(acc, action="Press"):
    actions = acc.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if not check(action in names, f"{acc.name!r} has no action {action} ({names})"):
        return
    actions.doAction(names.index(action))


def labelled_by(acc):
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i) for i in range(relation.getNTargets())]
    return []


class Window:
    """kelvo-screenshot's window, started with arguments, found on the bus."""

    def __init__(self, program, *arguments):
        self.folder = tempfile.TemporaryDirectory()
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        picture = os.path.join(self.folder.name, "window.png")
        self.process = subprocess.Popen([program, picture, *arguments, "--stay"], env=env,
                                        stdout=subprocess.DEVNULL)
        self.app = wait_for(self._find_app)
        if self.app is None:
            self.close()
            raise SystemExit(f"the window of {program} did not appear on the accessibility bus")
        self.frame = wait_for(lambda: next((w for w in children(self.app)
                                            if w.getRole() == pyatspi.ROLE_FRAME), None))

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid and app.childCount > 0:
                    return app
            except Exception:  # an application that went away meanwhile
                pass
        return None

    def dialog(self, name):
        """The dialog or message box of that name shown over the window, or
        None. (A transfer's progress dialog, named after its command, may
        come and go first.)"""
        roles = (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
        return wait_for(lambda: next((w for w in children(self.app)
                                      if w.getRole() in roles and w.name == name and showing(w)), None))

    def gone(self, dialog_name):
        return wait_for(lambda: all(not (w.name == dialog_name and showing(w)) for w in children(self.app)))

    def close(self):
        self.process.terminate()
        self.process.wait(10)


# What the window must say about some of its controls, in each language:
# name -> (role, description). Fields are named after their captions without
# range and colon, with their unit; described by their range.
EXPECTED = {
    "en": {
        "vpcom": (pyatspi.ROLE_COMBO_BOX, None),
        "board": (pyatspi.ROLE_COMBO_BOX, None),
        "Servo": (pyatspi.ROLE_RADIO_BUTTON, ""),
        "Gyro Servo": (pyatspi.ROLE_RADIO_BUTTON, ""),
        "Dead Band, μs": (pyatspi.ROLE_TEXT, "0.4 to 13"),
        "Dead Band, step": (pyatspi.ROLE_SPIN_BUTTON, "0.4 to 13"),
        "Max. Duty, %": (pyatspi.ROLE_TEXT, "0 to 98"),
        "Stretch": (pyatspi.ROLE_COMBO_BOX, ""),
        "Lock": (pyatspi.ROLE_COMBO_BOX, ""),
        "Left Angle": (pyatspi.ROLE_TEXT, "0 to 255"),
        "Pulse Lower, μs": (pyatspi.ROLE_TEXT, "500 to 1500"),
        "Uncontrolled Time, s": (pyatspi.ROLE_TEXT, "0.4 to 13"),
        "Uncontrolled Time, step": (pyatspi.ROLE_SPIN_BUTTON, "0.4 to 13"),
        "SPD, %": (pyatspi.ROLE_TEXT, "0 to 100"),
        "Allow Uncontrolled": (pyatspi.ROLE_CHECK_BOX, ""),
        "Read Config": (pyatspi.ROLE_PUSH_BUTTON, ""),
        "Open Config": (pyatspi.ROLE_PUSH_BUTTON, "Open Config (Ctrl+O)"),
    },
    "zh": {
        "vpcom": (pyatspi.ROLE_COMBO_BOX, None),
        "Servo": None,
        "普通舵机": (pyatspi.ROLE_RADIO_BUTTON, ""),
        "锁尾舵机": (pyatspi.ROLE_RADIO_BUTTON, ""),
        "死区，μs": (pyatspi.ROLE_TEXT, "0.4 至 13"),
        "死区，增减": (pyatspi.ROLE_SPIN_BUTTON, "0.4 至 13"),
        "增益": (pyatspi.ROLE_COMBO_BOX, ""),
        "左边角度": (pyatspi.ROLE_TEXT, "0 至 255"),
        "失控时间，s": (pyatspi.ROLE_TEXT, "0.4 至 13"),
        "SPD，%": (pyatspi.ROLE_TEXT, "0 至 100"),
        "允许失控": (pyatspi.ROLE_CHECK_BOX, ""),
        "读配置": (pyatspi.ROLE_PUSH_BUTTON, ""),
    },
}


def check_tree(window, language):
    """What holds for every control the user can reach, and the golden rows."""
    controls = shown_controls(window)
    check(len(controls) > 30, f"{language}: only {len(controls)} controls are shown")
    for c in controls:
        role = CONTROL_ROLES[c.getRole()]
        check(c.name.strip() != "", f"{language}: a {role} has no name")
    fields = [c for c in controls if c.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX)]
    for field in fields:
        labels = labelled_by(field)
        if not check(len(labels) == 1 and labels[0].getRole() == pyatspi.ROLE_LABEL,
                     f"{language}: {field.name!r} is labelled by {[l.name for l in labels]}"):
            continue
        caption = labels[0].name.split("(")[0].rstrip(":：")
        check(field.name.startswith(caption), f"{language}: {field.name!r} is not named after {labels[0].name!r}")
    for field in (c for c in controls if c.getRole() == pyatspi.ROLE_TEXT):
        check(field.description != "", f"{language}: {field.name!r} has no description")
    # A helper edit lying under its field would share the field's place.
    places = {}
    for field in (c for c in controls if c.getRole() == pyatspi.ROLE_TEXT):
        e = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        place = (e.x, e.y, e.width, e.height)
        check(place not in places, f"{language}: {field.name!r} lies on {places.get(place)!r}")
        places[place] = field.name
    for spinner in (c for c in controls if c.getRole() == pyatspi.ROLE_SPIN_BUTTON):
        v = spinner.queryValue()
        check(v.minimumValue <= v.currentValue <= v.maximumValue and v.minimumIncrement > 0,
              f"{language}: {spinner.name!r} reads {v.currentValue} in {v.minimumValue}..{v.maximumValue}")
    radios = [c for c in controls if c.getRole() == pyatspi.ROLE_RADIO_BUTTON]
    check(len(radios) == 2 and sum(r.getState().contains(pyatspi.STATE_CHECKED) for r in radios) == 1,
          f"{language}: the kind buttons are {[(r.name, r.getRoleName()) for r in radios]}")

    by_name = {}
    for c in controls:
        by_name.setdefault(c.name, c)
    for name, expected in EXPECTED[language].items():
        found = by_name.get(name)
        if expected is None:
            check(found is None, f"{language}: {name!r} is still there")
            continue
        role, description = expected
        if not check(found is not None, f"{language}: no control named {name!r}"):
            continue
        check(found.getRole() == role, f"{language}: {name!r} is a {found.getRoleName()}")
        if description is not None:
            check(found.description == description,
                  f"{language}: {name!r} is described {found.description!r}, not {description!r}")


def check_dialog(window, press_name, title, text_start, button):
    """Presses press_name; the dialog that appears is called title and says
    text_start first; button closes it."""
    press(named(window.frame, press_name, pyatspi.ROLE_PUSH_BUTTON))
    dialog = window.dialog(title)
    if not check(dialog is not None, f"no dialog {title!r} after {press_name!r}"):
        return
    check(dialog.description.startswith(text_start),
          f"the dialog after {press_name!r} says {dialog.description!r}, not {text_start!r}...")
    close = named(dialog, button, pyatspi.ROLE_PUSH_BUTTON)
    if check(close is not None, f"the dialog after {press_name!r} has no {button!r} button"):
        press(close)
        check(window.gone(title), f"the dialog {title!r} stayed")


def main(program):
    started = time.monotonic()
    window = Window(program, "en")
    try:
        frame = window.frame
        check(frame is not None and frame.name == "Kelvo V1.09X", "the main window is no frame named Kelvo V1.09X")
        check_tree(frame, "en")

        # The kind buttons, pressed through AT-SPI: the ranges in the
        # descriptions and the spinner's reading follow.
        press(named(frame, "Gyro Servo"))
        dead_band = named(frame, "Dead Band, step")
        check(wait_for(lambda: dead_band.description == "0.2 to 6.5"),
              f"gyro servo: the dead band is described {dead_band.description!r}")
        check(dead_band.queryValue().maximumValue == 6.5, "gyro servo: the dead band's spinner reads no 6.5")
        check(named(frame, "Gyro Servo").getState().contains(pyatspi.STATE_CHECKED), "Gyro Servo is not checked")
        check(not named(frame, "Servo").getState().contains(pyatspi.STATE_CHECKED), "Servo is still checked")
        press(named(frame, "Servo"))
        check(wait_for(lambda: dead_band.description == "0.4 to 13"), "servo: the dead band's range is not back")

        # A spinner stepped by its actions.
        duty = named(frame, "Max. Duty, %", pyatspi.ROLE_TEXT)
        press(named(frame, "Max. Duty, step"), "Increase")
        check(wait_for(lambda: text_of(duty) == "83"), f"Increase left Max. Duty at {text_of(duty)!r}")
        press(named(frame, "Max. Duty, step"), "Decrease")
        check(wait_for(lambda: text_of(duty) == "82"), f"Decrease left Max. Duty at {text_of(duty)!r}")

        check_dialog(window, "Read Config", "Warning",
                     "Read Config:Fault!\nthe adapter does not answer", "OK")
        check_dialog(window, "Initialize", "Initialize the servo?",
                     "Initialize replaces every setting on the servo", "No")

        # The language menu: the names follow.
        press(named(frame, "Chinese/简体中文"))
        check(wait_for(lambda: named(frame, "读配置") is not None), "the window did not switch to Chinese")
        check_tree(frame, "zh")
        check_dialog(window, "与舵机比较", "警告", "与舵机比较:出错！", "确定")
        check_dialog(window, "初始化", "初始化舵机？", "初始化将替换舵机上的全部设置", "否")
    finally:
        window.close()

    # On the CAN board: the node address beside the board box.
    window = Window(program, "en", "--can")
    try:
        node = named(window.frame, "node_addr", pyatspi.ROLE_TEXT)
        if check(node is not None and showing(node), "no node address shown on the CAN board"):
            check("00 to FF" in node.description, f"the node address is described {node.description!r}")
            check([l.name for l in labelled_by(node)] == ["node_addr："], "the node address has no label")
            check(text_of(node) == "25", f"the node address reads {text_of(node)!r}")
        init = named(window.frame, "Initialize", pyatspi.ROLE_PUSH_BUTTON)
        check(not init.getState().contains(pyatspi.STATE_ENABLED), "Initialize is enabled on the CAN board")
        check(init.description.startswith("Initialize is not available on the CAN board"),
              f"Initialize is described {init.description!r}")
    finally:
        window.close()

    # The About box: its three buttons read "Open Folder" on the screen, and
    # each is named for the folder it opens.
    about_boxes = (
        ("en", "About Kelvo",
         ["Open the settings file's folder", "Open the backups folder", "Open the log's folder"]),
        ("zh", "关于 Kelvo", ["打开设置文件所在的文件夹", "打开备份文件夹", "打开日志所在的文件夹"]),
    )
    for language, title, names in about_boxes:
        window = Window(program, language, "--about")
        try:
            about = window.dialog(title)
            if check(about is not None, f"{language}: no About box named {title!r}"):
                for name in names:
                    found = named(about, name, pyatspi.ROLE_PUSH_BUTTON)
                    check(found is not None and showing(found),
                          f"{language}: the About box has no button named {name!r}")
        finally:
            window.close()

    for failure in failures:
        print("FAIL:", failure)
    print(f"accessibility: {len(failures)} failures in {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
