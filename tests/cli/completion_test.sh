#!/usr/bin/env bash
# Usage: tests/cli/completion_test.sh KELVO_CLI BASH_SCRIPT ZSH_SCRIPT
#
# What kelvo-cli's completion offers, for a table of command lines typed up
# to a Tab, in a folder holding a servo file, a text file and a folder:
#   - in bash with the script sourced on its own;
#   - in bash under bash-completion, the script loaded as bash-completion
#     loads an installed one (from .../bash-completion/completions/kelvo-cli
#     in XDG_DATA_DIRS), and called as bash calls it;
#   - in zsh, by zsh's own completion system on a pseudo-terminal
#     (tests/cli/zsh_matches.zsh), the script found as _kelvo-cli in fpath.
# Exits 77 (skipped) when bash-completion or zsh is not installed
# (scripts/install-deps.sh installs both).
set -euo pipefail

cli="$(realpath "$1")"
bash_script="$(realpath "$2")"
zsh_script="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
bash_completion=/usr/share/bash-completion/bash_completion

[ -r "$bash_completion" ] || { echo "completion_test: bash-completion is not installed" >&2; exit 77; }
command -v zsh > /dev/null || { echo "completion_test: zsh is not installed" >&2; exit 77; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-completion-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files/folder" "$work/share/bash-completion/completions" "$work/zsh"
cp "$bash_script" "$work/share/bash-completion/completions/kelvo-cli"
cp "$zsh_script" "$work/zsh/_kelvo-cli"
cd "$work/files"
"$cli" encode -o bench.svo
: > notes.txt

# Every field as show lists them, each with its = for the value to follow.
fields="$("$cli" show bench.svo | sed 's/=.*/=/' | sort | tr '\n' ' ')"
fields="${fields% }"
[ -n "$fields" ] || { echo "completion_test: show listed no fields" >&2; exit 1; }

# LINE (up to the Tab) | what is offered, sorted, space-separated.
cases=(
  "kelvo-cli |compare completion diff encode help init ports read restore show write"
  "kelvo-cli wr|write"
  "kelvo-cli --|--help --trace --version"
  "kelvo-cli --trace re|read restore"
  "kelvo-cli restore --|--board --device --help --node --port --quiet --trace"
  "kelvo-cli bogus |"
  "kelvo-cli show |bench.svo folder"
  "kelvo-cli show --|--help --json --quiet"
  "kelvo-cli show bench.svo |--help --json --quiet -h -q"
  "kelvo-cli diff bench.svo |bench.svo folder"
  "kelvo-cli encode |$fields"
  "kelvo-cli encode neu|neutral="
  "kelvo-cli encode --from bench.svo servo_kind=|gyro servo"
  "kelvo-cli encode stretch=1|1 16"
  "kelvo-cli encode lock=|N Y"
  "kelvo-cli encode prot1en=|0 1"
  "kelvo-cli encode boost=|"
  "kelvo-cli encode --values |bench.svo folder notes.txt"
  "kelvo-cli encode -o |bench.svo folder"
  "kelvo-cli read --|--board --device --force --help --json --node --output --port --quiet --trace"
  "kelvo-cli read --port |COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8"
  "kelvo-cli write --board |can pwm rs485"
  "kelvo-cli write --port COM3 --board can --node |"
  "kelvo-cli write --port COM3 --b|--backup --board"
  "kelvo-cli write --port COM3 --log |bench.svo folder notes.txt"
  "kelvo-cli write --port COM3 |bench.svo folder"
  "kelvo-cli init --board rs485 --port COM1 |bench.svo folder"
  "kelvo-cli completion |bash zsh"
  "kelvo-cli help |compare completion diff encode help init ports read restore show write"
  "kelvo-cli help re|read restore"
)

# Reads LINE|... cases on standard input; prints "LINE|offered" for each, in
# bash: $1 is "plain" (the script sourced) or "loaded" (bash-completion).
cat > "$work/offers.bash" <<'SHELL'
set +e
mode=$1 bash_completion=$2 script=$3
if [ "$mode" = loaded ]; then
  source "$bash_completion"
  __load_completion kelvo-cli || { echo "bash-completion found no completion for kelvo-cli"; exit 1; }
  registered="$(complete -p kelvo-cli)" || exit 1
  function="$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<< "$registered")"
else
  source "$script"
  function=_kelvo_cli
fi
while IFS='|' read -r line _; do
  # The words as bash splits them: at blanks, and around = and :.
  COMP_LINE=$line COMP_POINT=${#line}
  COMP_WORDS=()
  for word in $line; do
    while [[ $word =~ ^([^=:]*)([=:])(.*)$ ]]; do
      [ -n "${BASH_REMATCH[1]}" ] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      word=${BASH_REMATCH[3]}
    done
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  if [[ $line == *" " || ${COMP_WORDS[-1]} == [=:] ]]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" kelvo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s|%s\n' "$line" "$(printf '%s\n' "${COMPREPLY[@]}" | sed 's#/$##' | sort -u | tr '\n' ' ' | sed 's/ *$//; s/^ *//')"
done
SHELL
bash_offers() {
  XDG_DATA_DIRS="$work/share" bash --norc --noprofile "$work/offers.bash" "$1" "$bash_completion" "$bash_script"
}

zsh_offers() {
  local line
  while IFS='|' read -r line _; do
    printf '%s|%s\n' "$line" \
      "$(zsh "$here/zsh_matches.zsh" "$work/zsh" "$line" "$work/zcompdump" | sed 's#/$##' | sort -u | tr '\n' ' ' | sed 's/ *$//')"
  done
}

status=0
# A menu entry stands alone: the help's "(see below)" would point at nothing.
if grep -n "see below" "$zsh_script" >&2; then
  echo "completion_test: the zsh script points below its menu entries" >&2
  status=1
fi
for shell in "bash plain" "bash loaded" zsh; do
  got=""
  case $shell in
    "bash plain") got="$(printf '%s\n' "${cases[@]}" | bash_offers plain)" || true ;;
    "bash loaded") got="$(printf '%s\n' "${cases[@]}" | bash_offers loaded)" || true ;;
    zsh) got="$(printf '%s\n' "${cases[@]}" | zsh_offers)" || true ;;
  esac
  expected="$(printf '%s\n' "${cases[@]}")"
  if [ "$got" != "$expected" ]; then
    echo "completion_test: $shell offers other words than expected (line|words):" >&2
    diff <(echo "$expected") <(echo "$got") >&2 || true
    status=1
  else
    echo "completion_test: $shell: ${#cases[@]} lines complete as expected"
  fi
done
exit $status
