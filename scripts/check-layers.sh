#!/usr/bin/env bash
# Fails when a file includes from a room it may not reach, or when the rooms
# of scripts/rooms and the tree, CONTRIBUTING.md or the README disagree.
# Each room may include only the rooms below it:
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
#   tests/    anything
#
# Nothing outside ui/ (and tests/) includes Qt, and no product code includes
# tests/ (but for the screenshot maker in ui/, which draws the window against
# the tests' stand-in adapter).
#
# The rooms themselves: every room of scripts/rooms is a folder with a rule
# here, every C++ file of the tree is in a room, CONTRIBUTING.md's list of
# the rooms is scripts/rooms's lines as they are, and the README's layout
# table names every room, in the same order.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t rooms < <(sed -n 's|^\([a-z_]*\)/ .*|\1|p' scripts/rooms)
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
    tests) echo "*" ;;
    *) return 1 ;;
  esac
}

status=0
fail() {
  echo "layers: $*" >&2
  status=1
}

[ "${#rooms[@]}" -gt 0 ] || fail "scripts/rooms names no room"
for room in "${rooms[@]}"; do
  [ -d "$room" ] || fail "scripts/rooms names $room/, which is no folder"
  rule=$(allowed "$room") || { fail "$room/ of scripts/rooms has no rule in scripts/check-layers.sh"; continue; }
  [ "$rule" = "*" ] && continue
  for other in $rule; do
    case " ${rooms[*]} " in *" $other "*) ;; *) fail "$room/ may include $other/, which scripts/rooms does not name" ;; esac
  done
  forbidden=()
  for other in "${rooms[@]}"; do
    [ "$other" = "$room" ] && continue
    case " $rule " in *" $other "*) continue ;; esac
    # ui/'s one way into tests/ is checked below.
    [ "$room" = ui ] && [ "$other" = tests ] && continue
    forbidden+=("$other/")
  done
  [ "$room" = ui ] || forbidden+=('Q[A-Za-z]+' 'Qt[A-Za-z]*/')
  pattern=$(IFS='|'; echo "${forbidden[*]}")
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$room" \
           --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    reach="nothing of the others"
    [ -z "$rule" ] || reach=$(echo "$rule" | sed 's/[a-z_]*/&\//g')
    fail "$room/ may include only $reach"
    echo "$hits" >&2
  fi
done
# Only the screenshot maker may reach the tests' stand-ins.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tests/' ui --include='*.h' --include='*.cpp' |
         grep -v '^ui/screenshot_main.cpp:' || true)
if [ -n "$hits" ]; then
  fail "ui/ may not include the tests' stand-ins:"
  echo "$hits" >&2
fi

# Every C++ file is in a room, so that every check that walks the rooms sees
# it.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t sources < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n')
fi
room_pattern="^($(IFS='|'; echo "${rooms[*]}"))/"
outside=$(printf '%s\n' "${sources[@]}" | grep -vE "$room_pattern" || true)
[ -z "$outside" ] || fail "C++ files outside every room of scripts/rooms:"$'\n'"$outside"

# CONTRIBUTING.md shows the list as it is.
if [ -f CONTRIBUTING.md ]; then
  shown=$(sed -n '/^## The rooms/,/^## /p' CONTRIBUTING.md | sed -n '/^```$/,/^```$/p' | sed '1d;$d')
  if [ "$shown" != "$(grep -v '^#' scripts/rooms)" ]; then
    fail "CONTRIBUTING.md's list of the rooms is not scripts/rooms's:"
    { diff <(grep -v '^#' scripts/rooms) <(echo "$shown") || true; } | sed -n 's/^</  scripts\/rooms:  /p; s/^>/  CONTRIBUTING.md:/p' >&2
  fi
fi
# The README's layout table names the rooms in their order; other folders
# (packaging/) may stand between them.
if [ -f README.md ]; then
  in_table=$(sed -n '/^## Layout/,/^## /p' README.md | sed -n 's/^| `\([a-z_]*\)\/` |.*/\1/p' |
               grep -xF -f <(printf '%s\n' "${rooms[@]}") | paste -sd ' ' || true)
  [ "$in_table" = "${rooms[*]}" ] ||
    fail "the README's layout table names the rooms '$in_table', scripts/rooms '${rooms[*]}'"
fi


# --- Words live in texts/ ---
# Every word a user reads is in texts/, in both languages: no Chinese
# character, CJK punctuation or full-width form ("：") in the code of any
# other room. Comments may hold them (an example file name); string and
# character literals, raw strings included, may not.
word_rooms=()
for room in "${rooms[@]}"; do
  case "$room" in texts | tests) ;; *) word_rooms+=("$room") ;; esac
done
words_outside_texts() {
  find "${word_rooms[@]}" \( -name '*.h' -o -name '*.cpp' \) -print0 |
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
  fail "Chinese words belong in texts/ (texts/text_row.h), not in the code of other rooms:"
  echo "$hits" >&2
fi
[ "$status" -eq 0 ] && echo "layers: every include is allowed, and the rooms agree"
exit "$status"
