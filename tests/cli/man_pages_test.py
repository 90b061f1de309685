#!/usr/bin/env python3
"""Usage: man_pages_test.py PACKAGING_DIR KELVO_CLI KELVO_ADAPTER_SIM [KELVO]

Every option a program's --help shows is in its man page (PACKAGING_DIR/
PROGRAM.1), as a reader of the page sees it (roff's escapes and fonts
undone), by each of its names:
  - kelvo-cli(1): kelvo-cli's own options in OPTIONS; each command's options
    in that command's entry of COMMANDS, which runs from the tag that begins
    with the command's name to the next such tag; a subsection of COMMANDS
    whose title holds a word in capitals (ADAPTER) belongs to every entry
    that names that word. Every command has an entry; a command of commands
    (preset) has one whose tags name each of its commands, and which names
    their options. The -h and --help every command takes are named once, as
    "COMMAND --help".
  - kelvo-adapter-sim(1) and kelvo(1): every option in OPTIONS.
An option's rows in a help page are the lines under a heading that begin
with two spaces and a '-': "  -o, --output OUT.svo  ...".

kelvo-cli(1)'s FIELDS has one entry for each field of kelvo-cli --help's
field list, in its order, and each entry says the values kelvo-cli encode
takes for the field, as encode itself reports them when given a value it
cannot take: "0 or 1" and "servo or gyro" as encode words them, a list's
items ("one of 1, 2, 4", or "0 to 8" for items that count up from the
first), and an edit field's range ("50 to 3000"), with the gyro servo's
after it ("(gyro 25 to 1500)") where that differs. An end of a range that
moves with the neutral is "the neutral".

Without KELVO (a build without the window) kelvo(1) is left out.
"""
import os
import re
import subprocess
import sys
import tempfile

failures = []


def fail(what):
    failures.append(what)


def help_page(program, *args, env=None):
    r = subprocess.run([program, *args, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if r.returncode != 0:
        fail(f"{os.path.basename(program)} {' '.join(args)} --help: status {r.returncode}")
    return r.stdout


def options_of(page):
    """Each option row's names: ["-o", "--output"]."""
    out = []
    under_heading = False
    for line in page.split("\n"):
        if not line.strip():
            under_heading = False
        elif not line.startswith(" ") and line.endswith(":"):
            under_heading = True
        elif under_heading:
            match = re.match(r"  (-[\w-]+(?:, -[\w-]+)*)(?=\s|$)", line)
            if match:
                out.append(match.group(1).split(", "))
    return out


def commands_of(page):
    lines = page.split("\n")
    if "Commands:" not in lines:
        return []
    out = []
    for line in lines[lines.index("Commands:") + 1:]:
        if not line.strip():
            break
        if re.match(r"  \S", line):
            out.append(line.split()[0])
    return out


# ---- a man page as its reader sees it

def unescape(text):
    for roff, shown in (("\\-", "-"), ("\\(dq", '"'), ("\\(mc", "\u00b5"), ("\\(aq", "'"), ("\\e", "\\"), ("\\&", ""),
                        ("\\ ", " "), ("\\|", ""), ("\\(em", "--")):
        text = text.replace(roff, shown)
    return re.sub(r"\\f(\[[A-Z]*\]|[BIRP])", "", text)


def macro_arguments(rest):
    """A request's arguments: words, or "quoted words"."""
    return [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"(?:[^"]|"")*"|\S+', rest)]


def rendered(line):
    """A source line as text: a request by its words, a text line as it is;
    None for a request that shows nothing of its own."""
    if not line.startswith("."):
        return unescape(line)
    name, _, rest = line[1:].partition(" ")
    words = macro_arguments(rest)
    if name in ("B", "I", "SM", "SH", "SS"):
        return unescape(" ".join(words))
    if name in ("BI", "BR", "IB", "IR", "RB", "RI"):
        return unescape("".join(words))
    return None


def man_page(path):
    """The page as (section, subsection, [(request, text)]) for each line
    that shows text."""
    section = subsection = ""
    out = []
    previous = ""
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith(".SH"):
            section, subsection = rendered(line), ""
        elif line.startswith(".SS"):
            subsection = rendered(line)
        else:
            text = rendered(line)
            if text is not None:
                out.append((section, subsection, previous == ".TP", text))
        previous = line.split(" ")[0]
    return out


def names_option(text, name):
    return re.search(rf"(?<![\w-]){re.escape(name)}(?![\w-])", text) is not None


def check_options(page_name, where, text, options, skip=()):
    for names in options:
        for name in names:
            if name not in skip and not names_option(text, name):
                fail(f"{page_name}: {where} does not name {name}")


# ---- kelvo-cli(1)'s FIELDS against what kelvo-cli encode reports

def fields_of(page):
    """The field list of kelvo-cli --help, in its order."""
    lines = page.split("\n")
    heading = next((i for i, line in enumerate(lines) if line.startswith("Fields")), None)
    if heading is None:
        return []
    out = []
    for line in lines[heading + 1:]:
        if not line.strip():
            break
        out.extend(line.split())
    return out


def field_entries(path):
    """FIELDS's entries in their order: (field, its text on one line). An
    entry runs from its tag to the next tag or paragraph."""
    entries = []
    section, current, previous = "", None, ""
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith(".SH"):
            section, current = rendered(line), None
        elif section == "FIELDS":
            if line.startswith((".PP", ".TP")):
                current = None
            text = rendered(line)
            if text is not None:
                if previous == ".TP":
                    entries.append((text, []))
                    current = entries[-1][1]
                elif current is not None:
                    current.append(text)
        previous = line.split(" ")[0]
    return [(name, " ".join(text)) for name, text in entries]


class Probe:
    """kelvo-cli encode given values it cannot take, in a scratch folder."""

    def __init__(self, cli, folder):
        self.cli, self.out = cli, os.path.join(folder, "probe.svo")

    def said(self, *assignments):
        r = subprocess.run([self.cli, "encode", *assignments, "-o", self.out], capture_output=True, text=True,
                           timeout=60)
        return r.stderr

    def values(self, field, before=()):
        """What encode says the field takes: ("choice", "0 or 1"),
        ("items", [...]) or ("range", (low, high)); None when it says none
        of these."""
        said = self.said(*before, f"{field}=999999")
        choice = re.search(rf"{re.escape(field)} takes (.+?), not '", said)
        if choice:
            return ("choice", choice.group(1))
        items = re.search(r"has no item '[^']*' \(items: (.*)\)", said)
        if items:
            return ("items", items.group(1).split())
        outside = re.search(rf"{re.escape(field)}=999999 is outside (\d+(?:\.\d+)?)-(\d+(?:\.\d+)?);", said)
        if outside:
            return ("range", (float(outside.group(1)), float(outside.group(2))))
        return None


RANGE = re.compile(r"(\(gyro )?(the neutral|\d+(?:\.\d+)?) to (the neutral|\d+(?:\.\d+)?)")


def ranges_in(text):
    """The entry's ranges as ((low, high) of the ordinary servo, [those said
    for the gyro servo]); an end is a number or "the neutral"."""
    ordinary, gyro = [], []
    for m in RANGE.finditer(text):
        ends = tuple(e if e == "the neutral" else float(e) for e in (m.group(2), m.group(3)))
        (gyro if m.group(1) else ordinary).append(ends)
    return (ordinary[0] if ordinary else None), gyro


def range_as_said(probe, field, kind):
    """The field's range in that kind, as the page should say it: an end that
    moves with the neutral is "the neutral"."""
    before = (f"servo_kind={kind}",)
    plain = probe.values(field, before)
    if not plain or plain[0] != "range":
        return None
    neutral = probe.values("neutral", before)
    if field == "neutral" or not neutral or neutral[0] != "range":
        return plain[1]
    low, high = (probe.values(field, before + (f"neutral={n:g}",)) for n in neutral[1])
    if not low or not high or low[0] != "range" or high[0] != "range":
        return plain[1]
    return tuple("the neutral" if a != b else a for a, b in zip(low[1], high[1]))


def shown(ends):
    return " to ".join(e if isinstance(e, str) else f"{e:g}" for e in ends)


def check_fields(cli, page_path, main_help):
    fields = fields_of(main_help)
    if not fields:
        fail("kelvo-cli --help lists no field")
        return
    entries = field_entries(page_path)
    named = [name for name, _ in entries]
    for name in fields:
        if name not in named:
            fail(f"kelvo-cli(1): FIELDS has no entry for {name}")
    for name in named:
        if name not in fields:
            fail(f"kelvo-cli(1): FIELDS has an entry for {name}, which kelvo-cli --help's field list lacks")
    if sorted(named) == sorted(fields) and named != fields:
        fail(f"kelvo-cli(1): FIELDS is not in the order of kelvo-cli --help's field list: {' '.join(named)}")
    with tempfile.TemporaryDirectory() as folder:
        probe = Probe(cli, folder)
        for name, text in entries:
            if name not in fields:
                continue
            values = probe.values(name)
            if values is None:
                fail(f"kelvo-cli encode {name}=999999 says nothing of what {name} takes")
            elif values[0] == "choice":
                if values[1] not in text:
                    fail(f"kelvo-cli(1): FIELDS: {name} does not say it takes {values[1]}")
            elif values[0] == "items":
                items = values[1]
                counted = all(i.isdigit() for i in items) and [int(i) for i in items] == list(
                    range(int(items[0]), int(items[0]) + len(items)))
                said = f"{items[0]} to {items[-1]}" if counted else "one of " + ", ".join(items)
                if said not in text:
                    fail(f"kelvo-cli(1): FIELDS: {name} does not list its items as '{said}'")
            else:
                ordinary, gyro = range_as_said(probe, name, "servo"), range_as_said(probe, name, "gyro")
                page_ordinary, page_gyro = ranges_in(text)
                if page_ordinary != ordinary:
                    fail(f"kelvo-cli(1): FIELDS: {name} says {shown(page_ordinary) if page_ordinary else 'no range'}, "
                         f"encode {shown(ordinary)}")
                if gyro != ordinary and gyro not in page_gyro:
                    fail(f"kelvo-cli(1): FIELDS: {name} does not say the gyro servo's range, {shown(gyro)}")
                for said in page_gyro:
                    if said != gyro:
                        fail(f"kelvo-cli(1): FIELDS: {name} says the gyro servo's range is {shown(said)}, "
                             f"encode {shown(gyro)}")


def main():
    packaging, cli, sim = sys.argv[1:4]
    window = sys.argv[4] if len(sys.argv) > 4 else None

    # ---- kelvo-cli(1)
    page = man_page(os.path.join(packaging, "kelvo-cli.1"))
    whole = "\n".join(text for _, _, _, text in page)
    main_help = help_page(cli)
    commands = commands_of(main_help)
    if not commands:
        fail("kelvo-cli --help lists no command")
    check_options("kelvo-cli(1)", "OPTIONS", "\n".join(t for s, _, _, t in page if s == "OPTIONS"),
                  options_of(main_help))
    if not names_option(whole, "COMMAND --help"):
        fail("kelvo-cli(1) does not say that COMMAND --help prints a command's help")
    check_fields(cli, os.path.join(packaging, "kelvo-cli.1"), main_help)

    # The entries of COMMANDS, and the subsections that entries take in.
    entries, subsections, current = {}, {}, None
    for section, subsection, tag, text in page:
        if section != "COMMANDS":
            continue
        if subsection:
            subsections.setdefault(subsection, []).append(text)
            current = None
            continue
        first = text.split()[0] if text.split() else ""
        if tag and first in commands:
            current = first
        if current:
            entries.setdefault(current, []).append(text)
    for command in commands:
        if command not in entries:
            fail(f"kelvo-cli(1): COMMANDS has no entry for {command}")
            continue
        text = "\n".join(entries[command])
        for title, lines in list(subsections.items()):
            for word in re.findall(r"\b[A-Z]{3,}\b", title):
                if re.search(rf"\b{word}\b", text):
                    text += "\n" + "\n".join(lines)
        page = help_page(cli, command)
        check_options("kelvo-cli(1)", f"the entry of {command}", text, options_of(page), skip=("-h", "--help"))
        # A command of commands (preset): each of its commands' options in
        # the same entry, whose tags each begin with the command's name.
        for sub in commands_of(page):
            if not re.search(rf"(?m)^{re.escape(command)} {re.escape(sub)}\b", text):
                fail(f"kelvo-cli(1): the entry of {command} has no tag for {command} {sub}")
            check_options("kelvo-cli(1)", f"the entry of {command} {sub}", text,
                          options_of(help_page(cli, command, sub)), skip=("-h", "--help"))

    # ---- kelvo-adapter-sim(1) and kelvo(1)
    others = [(sim, None)]
    if window:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        others.append((window, env))
    for program, env in others:
        name = os.path.basename(program)
        page = man_page(os.path.join(packaging, name + ".1"))
        check_options(f"{name}(1)", "OPTIONS", "\n".join(t for s, _, _, t in page if s == "OPTIONS"),
                      options_of(help_page(program, env=env)))

    for f in failures:
        print(f"man_pages_test: {f}", file=sys.stderr)
    if failures:
        return 1
    print("man_pages_test: every option of every --help is in its man page, and every field with its values")
    return 0


if __name__ == "__main__":
    sys.exit(main())
