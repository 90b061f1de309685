#!/usr/bin/env python3
"""Usage: programs_test.py VERSION KELVO_CLI KELVO_ADAPTER_SIM [KELVO]

The three programs' command lines as someone at a terminal meets them:
  - every help page (kelvo-cli's own and each command's, by --help and by
    kelvo-cli help COMMAND; the simulator's; the window's, without a display)
    fits 80 columns and shows none of the parser's annotations;
  - each command's page is its own: its usage line names the command, no two
    pages are alike, and none holds kelvo-cli's list of commands;
  - a usage error is one line on standard error in the same form for all
    three, "PROGRAM: what is wrong; see PROGRAM --help", with status 2 and
    nothing on standard output; the window says its own without a display;
  - --version prints "PROGRAM VERSION".
Without KELVO (a build without the window) the window's part is left out.
"""
import os
import re
import subprocess
import sys

WIDTH = 80
# What the parser would add to a page on its own: a check's description
# after a value's name, its markers of what an option needs, its headings.
ANNOTATIONS = [
    r"\bREQUIRED\b", r"\bNeeds:", r"\bExcludes:", r":\{", r"\bINT\b", r"\bUINT\b", r"\bTEXT\b",
    r"\bin \[", r"\[Option Group", r"\[Exactly", r"\[At (least|most)", r"\(Env:", r"^Subcommands?:",
    r"^Positionals:", r"Print this help message", r"Display program version",
]

failures = []


def fail(what):
    failures.append(what)


def run(program, *args, env=None):
    r = subprocess.run([program, *args], capture_output=True, text=True, env=env, timeout=60)
    return r.returncode, r.stdout, r.stderr


def no_display():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def check_page(name, page):
    if not page.strip():
        fail(f"{name}: an empty help page")
    for number, line in enumerate(page.split("\n"), 1):
        if len(line) > WIDTH:
            fail(f"{name}, line {number}: {len(line)} columns: {line}")
        for pattern in ANNOTATIONS:
            if re.search(pattern, line):
                fail(f"{name}, line {number}: the parser's annotation /{pattern}/: {line}")


def help_page(name, program, *args, env=None):
    status, out, err = run(program, *args, env=env)
    if status != 0 or err:
        fail(f"{name}: status {status}, standard error {err!r}")
    check_page(name, out)
    return out


def commands_of(page):
    """The commands a kelvo-cli help page lists under Commands:."""
    lines = page.split("\n")
    if "Commands:" not in lines:
        return []
    commands = []
    for line in lines[lines.index("Commands:") + 1:]:
        if not line.strip():
            break
        match = re.match(r"  (\S+)", line)
        if match:
            commands.append(match.group(1))
    return commands


def expect_usage_error(program, args, says=None, env=None):
    """A usage error: status 2, nothing on standard output, one line of the
    programs' common form, exactly says when given."""
    name = os.path.basename(program)
    status, out, err = run(program, *args, env=env)
    what = f"{name} {' '.join(args)}"
    if status != 2:
        fail(f"{what}: status {status}, not 2 ({err!r})")
    if out:
        fail(f"{what}: printed {out!r}")
    if says is not None:
        if err != says:
            fail(f"{what}: said {err!r}, not {says!r}")
    elif not re.fullmatch(rf"{re.escape(name)}: [^\n]+; see {re.escape(name)}( \w+)? --help\n", err):
        fail(f"{what}: said {err!r}, not one line of the form '{name}: ...; see {name} --help'")


def main():
    version, cli, sim = sys.argv[1:4]
    window = sys.argv[4] if len(sys.argv) > 4 else None

    # ---- kelvo-cli's pages
    main_page = help_page("kelvo-cli --help", cli, "--help")
    commands = commands_of(main_page)
    if "help" not in commands or "read" not in commands:
        fail(f"kelvo-cli --help lists the commands {commands}")
    if help_page("kelvo-cli help", cli, "help") != main_page:
        fail("kelvo-cli help differs from kelvo-cli --help")
    pages = {}
    for command in commands:
        page = help_page(f"kelvo-cli {command} --help", cli, command, "--help")
        if help_page(f"kelvo-cli help {command}", cli, "help", command) != page:
            fail(f"kelvo-cli help {command} differs from kelvo-cli {command} --help")
        if not page.startswith(f"Usage: kelvo-cli {command}"):
            fail(f"kelvo-cli {command} --help does not begin with its usage: {page[:80]!r}")
        if commands_of(page):
            fail(f"kelvo-cli {command} --help lists kelvo-cli's commands: it is not its own page")
        for other, seen in pages.items():
            if seen == page:
                fail(f"kelvo-cli {command} --help is kelvo-cli {other} --help")
        pages[command] = page

    # ---- the simulator's and the window's pages
    help_page("kelvo-adapter-sim --help", sim, "--help")
    if window:
        help_page("kelvo --help", window, "--help", env=no_display())

    # ---- usage errors: one form for all three
    programs = [(cli, None), (sim, None)] + ([(window, no_display())] if window else [])
    for program, env in programs:
        name = os.path.basename(program)
        expect_usage_error(program, ["--bogus"], f"{name}: unknown option '--bogus'; see {name} --help\n", env)
        status, out, err = run(program, "--version", env=env)
        if (status, out, err) != (0, f"{name} {version}\n", ""):
            fail(f"{name} --version: status {status}, printed {out!r}, said {err!r}")

    expect_usage_error(cli, ["help", "bogus"], "kelvo-cli: help: unknown command 'bogus'; see kelvo-cli --help\n")
    expect_usage_error(
        cli, ["help", "wirte"],
        "kelvo-cli: help: unknown command 'wirte' (did you mean write?); see kelvo-cli --help\n")
    expect_usage_error(
        cli, ["help", "show", "diff"],
        "kelvo-cli: help: one argument too many: 'diff'; see kelvo-cli help --help\n")
    for args in (["extra"], ["--block"], ["--fault", "explode"], ["--adapter-id", "123"], ["--save"],
                 ["--fault-one-in", "0"], ["--reply-delay", "-1"], ["--seed", "x"], ["--fault-byte", "40"],
                 ["--fault-first", "-2"], ["--fault-on", "ZZ"]):
        expect_usage_error(sim, args)
    if window:
        # Before the toolkit starts, so without a display; the toolkit's
        # own options and their values are no fault.
        for args in (["--bogus"], ["-x", "a.svo"], ["a.svo", "b.svo"], ["-style", "fusion", "a.svo", "b.svo"],
                     ["-platform", "offscreen", "--bogus"]):
            expect_usage_error(window, args, env=no_display())

    for f in failures:
        print(f"programs_test: {f}", file=sys.stderr)
    if failures:
        return 1
    print("programs_test: the help pages, the usage errors and the versions are as they should be"
          + ("" if window else " (no window in this build)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
