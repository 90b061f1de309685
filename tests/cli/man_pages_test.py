#!/usr/bin/env python3
"""Usage: man_pages_test.py PACKAGING_DIR KELVO_CLI KELVO_ADAPTER_SIM [KELVO]

Every option a program's --help shows is in its man page (PACKAGING_DIR/
PROGRAM.1), as a reader of the page sees it (roff's escapes and fonts
undone), by each of its names:
  - kelvo-cli(1): kelvo-cli's own options in OPTIONS; each command's options
    in that command's entry of COMMANDS, which runs from the tag that begins
    with the command's name to the next such tag; a subsection of COMMANDS
    whose title holds a word in capitals (ADAPTER) belongs to every entry
    that names that word. Every command has an entry. The -h and --help every
    command takes are named once, as "COMMAND --help".
  - kelvo-adapter-sim(1) and kelvo(1): every option in OPTIONS.
An option's rows in a help page are the lines under a heading that begin
with two spaces and a '-': "  -o, --output OUT.svo  ...".
Without KELVO (a build without the window) kelvo(1) is left out.
"""
import os
import re
import subprocess
import sys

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
    for roff, shown in (("\\-", "-"), ("\\(dq", '"'), ("\\(aq", "'"), ("\\e", "\\"), ("\\&", ""),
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
        check_options("kelvo-cli(1)", f"the entry of {command}", text,
                      options_of(help_page(cli, command)), skip=("-h", "--help"))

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
    print("man_pages_test: every option of every --help is in its man page")
    return 0


if __name__ == "__main__":
    sys.exit(main())
