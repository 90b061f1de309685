#!/usr/bin/python3
"""Measures each text of a picture of the window against its background.

Usage: contrast_check.py [--least RATIO] PICTURE.png TEXTS.json [PICTURE.png TEXTS.json ...]
       contrast_check.py --self-test

TEXTS.json is what kelvo-screenshot --rects writes beside its picture
(ui/screenshot_texts.h): for each visible control with a text, the rectangle
its text is drawn in. In that rectangle the background is the colour most of
its pixels have, and the text's colour the one of the others (seen on at
least two pixels, so that no lone pixel of a smoothed edge counts) that
stands out from it most; the ratio of the two is WCAG's contrast ratio,
(L1 + 0.05) / (L2 + 0.05) of their relative luminances. A text of an enabled
control below RATIO (4.5, WCAG AA for normal text) fails; a disabled
control's is shown but not held to it, as WCAG does not.

Prints one line per picture with its lowest ratio, one per failing text,
and exits 1 when a text fails.
"""
import json
import sys
from collections import Counter

from PIL import Image, ImageDraw


def luminance(colour):
    def linear(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = colour[:3]
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def text_contrast(picture, rect):
    """The background, the text's colour and their ratio in rect; None when
    the rectangle holds one colour only (nothing drawn)."""
    x, y, w, h = rect
    box = picture.crop((x, y, x + w, y + h))
    counts = Counter(box.getdata())
    background = counts.most_common(1)[0][0]
    others = [c for c, n in counts.items() if n >= 2 and c != background]
    if not others:
        return None
    text = max(others, key=lambda c: contrast(c, background))
    return background, text, contrast(text, background)


def hex_of(colour):
    return "#%02X%02X%02X" % tuple(colour[:3])


def check(picture_file, texts_file, least):
    picture = Image.open(picture_file).convert("RGB")
    with open(texts_file, encoding="utf-8") as f:
        texts = json.load(f)
    failures = []
    lowest = None
    measured = 0
    for t in texts:
        found = text_contrast(picture, t["rect"])
        if found is None:
            failures.append("%s: %s %r shows nothing in %s" % (picture_file, t["name"], t["text"], t["rect"]))
            continue
        background, colour, ratio = found
        measured += 1
        what = "%s %s %r: %s on %s, %.2f:1" % (t["kind"], t["name"], t["text"][:40], hex_of(colour),
                                               hex_of(background), ratio)
        if not t["enabled"]:
            continue
        if lowest is None or ratio < lowest[0]:
            lowest = (ratio, what)
        if ratio < least:
            failures.append("%s: %s, under %.1f:1" % (picture_file, what, least))
    if measured == 0:
        failures.append("%s: no text measured" % picture_file)
    return lowest, failures


def self_test():
    """The check tells a readable text from one that is not."""
    picture = Image.new("RGB", (200, 40), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    draw.text((4, 4), "readable", fill=(0x20, 0x20, 0x20))
    draw.text((104, 4), "faint", fill=(0xA0, 0xA0, 0xA0))
    # Pure red on white, as the pulse limits were once drawn: 4.0:1.
    draw.text((4, 24), "1500", fill=(0xFF, 0x00, 0x00))
    cases = [((0, 0, 100, 20), True), ((100, 0, 100, 20), False), ((0, 20, 100, 20), False)]
    for rect, passes in cases:
        found = text_contrast(picture, rect)
        assert found is not None, rect
        assert (found[2] >= 4.5) == passes, (rect, found)
    assert abs(contrast((0, 0, 0), (255, 255, 255)) - 21.0) < 1e-9
    assert abs(contrast((255, 0, 0), (255, 255, 255)) - 4.0) < 0.01
    assert text_contrast(Image.new("RGB", (10, 10), (9, 9, 9)), (0, 0, 10, 10)) is None
    print("contrast_check: the self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    args = argv[1:]
    least = 4.5
    if len(args) >= 2 and args[0] == "--least":
        least = float(args[1])
        args = args[2:]
    if not args or len(args) % 2 != 0:
        sys.stderr.write(__doc__)
        return 2
    failed = False
    for picture_file, texts_file in zip(args[0::2], args[1::2]):
        lowest, failures = check(picture_file, texts_file, least)
        if lowest is not None:
            print("%s: lowest %.2f:1 (%s)" % (picture_file, lowest[0], lowest[1]))
        for line in failures:
            print("FAIL " + line)
        failed = failed or bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
