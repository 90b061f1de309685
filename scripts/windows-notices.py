#!/usr/bin/env python3
"""Usage: scripts/windows-notices.py QT_SOURCE > packaging/windows/THIRD-PARTY-NOTICES.txt

Writes the third-party notices of the Windows programs: what kelvo.exe and
kelvo-cli.exe carry inside besides Kelvo's own code and Qt itself (whose
licence goes beside them as licences/LGPL-3.txt).

QT_SOURCE is the unpacked qt6-base source package that scripts/build-qt-mingw.sh
builds the static Qt from (apt-get source qt6-base=<version>, then
dpkg-source -x). Each entry of Qt's own third-party code that the static
kelvo.exe links (Qt Core, Qt Gui, Qt Widgets with their bundled zlib, PCRE2,
HarfBuzz, FreeType, libpng and libjpeg, and the image plugins) is taken from
its qt_attribution.json with the licence file it names. The rest comes from
the build machine's Debian packages: CLI11 (libcli11-dev), nlohmann/json
(nlohmann-json3-dev), the MinGW-w64 runtime (mingw-w64-x86-64-dev) and GCC's
runtime libraries (gcc-mingw-w64-base).

The output is kept in the tree, since a build that unpacks a ready Qt has
no Qt source at hand; run this again when the Qt recipe changes.
"""
import json
import os
import re
import sys

# (attribution file, its entry's Id) for every piece of Qt's third-party
# code in the static kelvo.exe. Left out: what is Qt's on other systems only
# (macOS, Android, X11, Wasm, ARM NEON) or in modules kelvo.exe does not link
# (network, D-Bus, OpenGL, Vulkan, testlib).
QT_PARTS = [
    ("src/corelib/text/qt_attribution.json", "unicode-character-database"),
    ("src/corelib/text/qt_attribution.json", "unicode-cldr"),
    ("src/corelib/tools/qt_attribution.json", "siphash"),
    ("src/3rdparty/double-conversion/qt_attribution.json", "doubleconversion"),
    ("src/3rdparty/easing/qt_attribution.json", "easing"),
    ("src/3rdparty/tinycbor/qt_attribution.json", "tinycbor"),
    ("src/3rdparty/zlib/qt_attribution.json", "zlib"),
    ("src/3rdparty/pcre2/qt_attribution.json", "pcre2"),
    ("src/3rdparty/pcre2/qt_attribution.json", "pcre2-sljit"),
    ("src/3rdparty/md4/qt_attribution.json", "md4"),
    ("src/3rdparty/md5/qt_attribution.json", "md5"),
    ("src/3rdparty/sha1/qt_attribution.json", "sha1"),
    ("src/3rdparty/sha3/qt_attribution.json", "sha3_endian"),
    ("src/3rdparty/sha3/qt_attribution.json", "sha3_keccak"),
    ("src/3rdparty/rfc6234/qt_attribution.json", "rfc6234"),
    ("src/3rdparty/blake2/qt_attribution.json", "blake2"),
    ("src/3rdparty/harfbuzz-ng/qt_attribution.json", "harfbuzz-ng"),
    ("src/3rdparty/freetype/qt_attribution.json", "freetype"),
    ("src/3rdparty/freetype/qt_attribution.json", "freetype-zlib"),
    ("src/3rdparty/freetype/qt_attribution.json", "freetype-bdf"),
    ("src/3rdparty/freetype/qt_attribution.json", "freetype-pcf"),
    ("src/3rdparty/md4c/qt_attribution.json", "md4c"),
    ("src/3rdparty/libpng/qt_attribution.json", "libpng"),
    ("src/3rdparty/libjpeg/qt_attribution.json", "libjpeg"),
    ("src/3rdparty/icc/qt_attribution.json", "icc-sRGB-color-profile"),
    ("src/gui/painting/qt_attribution.json", "grayraster"),
    ("src/gui/painting/qt_attribution.json", "smooth-scaling-algorithm"),
    ("src/gui/painting/qt_attribution.json", "xserverhelper"),
    ("src/gui/text/qt_attribution.json", "aglfn"),
]

# The Debian copyright files of the rest, and which of their stanzas apply:
# (heading, file, the Files: patterns whose stanza is taken).
DEBIAN_PARTS = [
    ("CLI11 (in kelvo-cli.exe)", "/usr/share/doc/libcli11-dev/copyright", ["*"]),
    ("JSON for Modern C++, nlohmann/json (in both programs)",
     "/usr/share/doc/nlohmann-json3-dev/copyright",
     ["*", "include/nlohmann/detail/conversions/to_chars.hpp",
      "include/nlohmann/detail/output/serializer.hpp"]),
    ("The MinGW-w64 runtime: its C runtime start-up and winpthreads (in both programs)",
     "/usr/share/doc/mingw-w64-x86-64-dev/copyright",
     ["*", "mingw-w64-libraries/winpthreads/*",
      "mingw-w64-libraries/winpthreads/include/pthread.h"]),
]

GCC_COPYRIGHT = "/usr/share/doc/gcc-mingw-w64-base/copyright"

RULE = "=" * 78


def wrap_heading(text):
    return "%s\n%s\n" % (text, "-" * min(len(text), 78))


def attribution(source, path, wanted):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    entries = data if isinstance(data, list) else [data]
    for e in entries:
        if e.get("Id") == wanted:
            return e
    sys.exit("windows-notices: %s holds no entry %s" % (path, wanted))


def read_text(source, path, name):
    base = os.path.dirname(os.path.join(source, path))
    with open(os.path.normpath(os.path.join(base, name)), encoding="utf-8-sig", errors="replace") as f:
        return f.read().rstrip() + "\n"


# The entry's copyright file and licence files, as its attribution names
# them (LicenseFile, or a list in LicenseFiles).
def licence_text(source, path, entry):
    names = ([entry["CopyrightFile"]] if entry.get("CopyrightFile") else [])
    names += entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
    if not names:
        return None
    return "\n".join(read_text(source, path, name) for name in names)


def qt_notice(source, path, wanted):
    e = attribution(source, path, wanted)
    out = [wrap_heading(e["Name"] + (" " + e["Version"] if e.get("Version") else ""))]
    out.append("Where: %s\n" % e.get("QtUsage", "").strip())
    out.append("Licence: %s\n" % e.get("License", ""))
    copyright = e.get("Copyright", "").strip()
    if copyright:
        out.append("\n" + copyright + "\n")
    text = licence_text(source, path, e)
    if text:
        out.append("\n" + text)
    return "".join(out)


# DEP-5 paragraphs of a Debian copyright file.
def paragraphs(path):
    with open(path, encoding="utf-8") as f:
        blocks = re.split(r"\n\s*\n", f.read())
    out = []
    for block in blocks:
        fields = {}
        key = None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        if fields:
            out.append(fields)
    return out


def unfold(value):
    lines = []
    for line in value.splitlines():
        line = line[1:] if line.startswith(" ") else line
        lines.append("" if line.strip() == "." else line)
    return "\n".join(lines).strip("\n")


def debian_notice(heading, path, patterns):
    paras = paragraphs(path)
    texts = {}
    for p in paras:
        if "License" in p and "Files" not in p:
            name, _, body = p["License"].partition("\n")
            texts[name.strip()] = unfold(body)
    out = [wrap_heading(heading)]
    used = []
    for p in paras:
        files = p.get("Files", "").split()
        if not files or not any(pat in files for pat in patterns):
            continue
        name, _, body = p.get("License", "").partition("\n")
        name = name.strip()
        out.append("\nFiles: %s\nCopyright: %s\nLicence: %s\n" % (
            " ".join(files), unfold(p.get("Copyright", "")).replace("\n", "\n           "), name))
        if body.strip():
            out.append("\n" + unfold(body) + "\n")
        elif name not in used:
            used.append(name)
    for name in used:
        if name in texts:
            out.append("\nLicence %s:\n\n%s\n" % (name, texts[name]))
    return "".join(out)


def gcc_notice():
    with open(GCC_COPYRIGHT, encoding="utf-8") as f:
        text = f.read()
    start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
    exception = text[start:].strip()
    end = exception.find("\n\n\n")
    if end > 0:
        exception = exception[:end]
    return (wrap_heading("GCC's runtime libraries: libstdc++ and libgcc (in both programs)") +
            "Copyright (C) the Free Software Foundation, Inc.\n"
            "Licence: GPL-3 with the GCC Runtime Library Exception 3.1 (licences\\GPL-3.txt, and below),\n"
            "which lets programs compiled by GCC carry these libraries under terms of their own.\n\n" +
            exception + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n")[0])
    source = sys.argv[1]
    version = ""
    changelog = os.path.join(source, "debian", "changelog")
    if os.path.exists(changelog):
        with open(changelog, encoding="utf-8") as f:
            m = re.match(r"\S+ \(([^)]+)\)", f.readline())
            version = m.group(1) if m else ""
    parts = [
        "Third-party notices of kelvo.exe and kelvo-cli.exe\n",
        "\n",
        "Besides Kelvo's own code (MIT licence, LICENSE.txt) and the Qt toolkit\n",
        "(GNU LGPL version 3, licences\\LGPL-3.txt and licences\\RELINKING.txt),\n",
        "the programs carry the code below, each part under its own licence.\n",
        "\n",
        "Qt's third-party code in kelvo.exe, as qt6-base%s lists it in its\n" % (
            " " + version if version else ""),
        "qt_attribution.json files: Qt Core, Qt Gui and Qt Widgets, the Windows\n",
        "platform plugin, the Windows style and the GIF, ICO and JPEG image plugins.\n",
    ]
    for path, wanted in QT_PARTS:
        parts.append("\n" + RULE + "\n\n" + qt_notice(source, path, wanted))
    for heading, path, patterns in DEBIAN_PARTS:
        parts.append("\n" + RULE + "\n\n" + debian_notice(heading, path, patterns))
    parts.append("\n" + RULE + "\n\n" + gcc_notice())
    sys.stdout.write("".join(parts))


if __name__ == "__main__":
    main()
