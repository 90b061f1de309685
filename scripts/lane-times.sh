#!/usr/bin/env bash
# Usage: scripts/lane-times.sh --begin FILE
#        scripts/lane-times.sh FILE LANE COMMAND...
#        scripts/lane-times.sh --report FILE
#
# The wall and CPU time of make test's lanes, for a closing note or a slow
# run's diagnosis:
#   --begin    empties FILE and notes when the run began;
#   FILE LANE  runs COMMAND and adds its start, end and CPU time (user and
#              system, of every process it waited for) to FILE under LANE;
#              when COMMAND fails, the table so far is printed and its status
#              returned;
#   --report   prints the table: each lane's start and end from the run's
#              beginning, its wall time and CPU time, and the run's total
#              wall time. A lane named more than once spans from its first
#              start to its last end, its CPU times added; lanes that ran at
#              the same time overlap in the table.
# Lanes run side by side may each add to FILE: every record is one short
# line, appended at once.
set -euo pipefail

usage() {
  sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

# Now, in hundredths of a second since the epoch.
now() {
  local t
  t="$(date +%s%N)"
  echo $((t / 10000000))
}

report() {
  local file="$1"
  [ -f "$file" ] || { echo "lane-times: no $file" >&2; return 1; }
  awk -F '\t' '
    function clock(h,   s) { s = int(h / 100 + 0.5); return sprintf("%d:%02d", int(s / 60), s % 60) }
    $1 == "begin" { begin = $2; next }
    {
      if (!($1 in first)) { order[++lanes] = $1; first[$1] = $2; last[$1] = $3 }
      if ($2 < first[$1]) first[$1] = $2
      if ($3 > last[$1]) last[$1] = $3
      cpu[$1] += $4
      if ($5 != 0) failed[$1] = 1
      if ($3 > end) end = $3
    }
    END {
      if (begin == "") begin = first[order[1]]
      print "| lane | from | to | wall | CPU |"
      print "|---|--:|--:|--:|--:|"
      for (i = 1; i <= lanes; i++) {
        n = order[i]
        printf "| %s%s | %s | %s | %s | %s |\n", n, (n in failed) ? " (FAILED)" : "", clock(first[n] - begin),
          clock(last[n] - begin), clock(last[n] - first[n]), clock(cpu[n])
        total += cpu[n]
      }
      printf "| make test | 0:00 | %s | %s | %s |\n", clock(end - begin), clock(end - begin), clock(total)
    }' "$file"
}

case "${1:-}" in
  --begin)
    [ $# -eq 2 ] || usage
    mkdir -p "$(dirname "$2")"
    printf 'begin\t%s\n' "$(now)" >"$2"
    ;;
  --report)
    [ $# -eq 2 ] || usage
    report "$2"
    ;;
  -*|"") usage ;;
  *)
    [ $# -ge 3 ] || usage
    file="$1" lane="$2"
    shift 2
    mkdir -p "$(dirname "$file")"
    start="$(now)"
    status=0
    "$@" || status=$?
    end="$(now)"
    # The user and system time of the children this shell waited for, in
    # clock ticks (fields 16 and 17 of its /proc stat), as hundredths.
    read -r -a stat </proc/$$/stat
    cpu=$(((stat[15] + stat[16]) * 100 / $(getconf CLK_TCK)))
    printf '%s\t%s\t%s\t%s\t%s\n' "$lane" "$start" "$end" "$cpu" "$status" >>"$file"
    if [ "$status" -ne 0 ]; then
      echo "lane-times: $lane failed (status $status); the lanes so far:" >&2
      report "$file" >&2
    fi
    exit "$status"
    ;;
esac
