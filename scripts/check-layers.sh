#!/usr/bin/env bash
# Fails when a file includes from a room it may not reach. Each room may
# include only the rooms below it:
#
#   base/     nothing of the others
#   editor/   base/
#   link/     base/
#   device/   base/, editor/, link/
#   files/    base/, editor/
#   texts/    base/, editor/, link/, device/, files/ (records in, words out)
#   session/  base/, editor/, link/, device/, files/, texts/
#   ui/       the whole core, and Qt
#   cli/      the whole core
#   sim/      base/, editor/, link/, device/, files/, and texts/ for the
#             words of a file problem
#
# Nothing outside ui/ includes Qt, and no product code includes tests/
# (but for the screenshot maker in ui/, which draws the window against the
# tests' stand-in adapter).
set -euo pipefail
cd "$(dirname "$0")/.."

rooms="base editor link device files session texts ui cli sim"
allowed() {
  case "$1" in
    base) echo "" ;;
    editor | link) echo "base" ;;
    device) echo "base editor link" ;;
    files) echo "base editor" ;;
    texts) echo "base editor link device files" ;;
    session) echo "base editor link device files texts" ;;
    ui) echo "base editor link device files session texts" ;;
    cli) echo "base editor link device files session texts" ;;
    sim) echo "base editor link device files texts" ;;
  esac
}

status=0
for room in $rooms; do
  forbidden=()
  for other in $rooms; do
    [ "$other" = "$room" ] && continue
    case " $(allowed "$room") " in *" $other "*) continue ;; esac
    forbidden+=("$other/")
  done
  [ "$room" = ui ] || forbidden+=('Q[A-Za-z]+' 'Qt[A-Za-z]*/')
  [ "$room" = ui ] || forbidden+=('tests/')
  pattern=$(IFS='|'; echo "${forbidden[*]}")
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$room" \
           --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "layers: $room/ may include only $(allowed "$room" | sed 's/\([a-z]*\)/\1\//g; s/^$/nothing of the others/')" >&2
    echo "$hits" >&2
    status=1
  fi
done
# Only the screenshot maker may reach the tests' stand-ins.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tests/' ui --include='*.h' --include='*.cpp' |
         grep -v '^ui/screenshot_main.cpp:' || true)
if [ -n "$hits" ]; then
  echo "layers: ui/ may not include the tests' stand-ins:" >&2
  echo "$hits" >&2
  status=1
fi
# --- Words live in texts/ ---
# Every word a user reads is in texts/, in both languages: no Chinese
# character, CJK punctuation or full-width form ("：") in the code of any
# other room. Comments may hold them (an example file name); string and
# character literals, raw strings included, may not.
words_outside_texts() {
  find base editor link device files session ui cli sim \( -name '*.h' -o -name '*.cpp' \) -print0 |
    sort -z | xargs -0 perl -CSD -e '
      for my $file (@ARGV) {
        open(my $in, "<:encoding(UTF-8)", $file) or die "$file: $!\n";
        my $code = do { local $/; <$in> };
        # Comments go, each leaving its line breaks so that line numbers
        # stay; literals stay as they are.
        $code =~ s{(R"([^(\s]{0,16})\(.*?\)\2")|("(?:\\.|[^"\\\n])*")|(\x27(?:\\.|[^\x27\\\n])*\x27)|//[^\n]*|/\*(.*?)\*/}
                  {defined $1 ? $1 : defined $3 ? $3 : defined $4 ? $4 : defined $5 ? ($5 =~ tr/\n//dcr) : ""}gse;
        my $line = 0;
        for (split /\n/, $code, -1) {
          ++$line;
          print "$file:$line: $_\n"
            if /[\x{2E80}-\x{9FFF}\x{F900}-\x{FAFF}\x{FE30}-\x{FE4F}\x{FF00}-\x{FFEF}\x{20000}-\x{2FFFF}]/;
        }
      }'
}
hits=$(words_outside_texts)
if [ -n "$hits" ]; then
  echo "layers: Chinese words belong in texts/ (texts/text_row.h), not in the code of other rooms:" >&2
  echo "$hits" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: every include is allowed"
exit "$status"
