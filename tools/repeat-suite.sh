#!/usr/bin/env bash
# Runs the test suite several times as `make test` runs it (each failed test tried once more)
# and counts, from ctest's output, the tests that passed only on their retry and those that
# failed both tries. A suite that holds has none of either.
#
#   tools/repeat-suite.sh [-n RUNS] [-j JOBS] [-b BUILD_DIR] [-H BUSY_LOOPS] [-o LOG_DIR] [-- CTEST_ARGS...]
#
#   -n  how many runs (10)
#   -j  tests at a time (the number of cores)
#   -b  the configured and built build folder (build); run `make build` first
#   -H  that many busy loops on the side while the runs last, a CPU hog (none)
#   -o  where each run's ctest output is kept (a new folder under /tmp)
#   CTEST_ARGS go to ctest as they are, e.g. -- -L x11 or -- -R 'Hotkeys'
#
# Prints a line per run and the tests counted across all of them; exits 0 only when no test
# needed a retry and none failed. Example, the load check: tools/repeat-suite.sh -n 5 -j 16 -H 8
set -euo pipefail

runs=10
jobs=$(nproc)
build=build
hog=0
logs=""
while getopts "n:j:b:H:o:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    H) hog=$OPTARG ;;
    o) logs=$OPTARG ;;
    *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [[ ! -f $build/CTestTestfile.cmake ]]; then
  echo "no built test tree in $build: run make build first" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
[[ -n $logs ]] || logs=$(mktemp -d /tmp/repeat-suite.XXXXXX)
mkdir -p "$logs"

hogs=()
stop_hogs() {
  local pid
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hogs[@]}"; do wait "$pid" 2>/dev/null || true; done
  hogs=()
}
trap stop_hogs EXIT
for ((i = 0; i < hog; i++)); do
  (while :; do :; done) &
  hogs+=($!)
done

# One line per try in ctest's output: "12/900 Test #12: Suite.Case ....   Passed  1.2 sec" or
# "    Test #12: Suite.Case ....***Failed  1.2 sec" (the retry has no count before it).
# Prints "retried NAME" and "failed NAME" for the run's tests that needed a second try.
count() {
  awk '
    match($0, /Test +#[0-9]+: [^ ]+ /) {
      split(substr($0, RSTART, RLENGTH), parts, " ")
      name = parts[3]
      if (!(name in tries)) order[++n] = name
      tries[name]++
      # Passed, or skipped by the test itself (no screenshot folder) or disabled: not a failure.
      last[name] = ($0 ~ /\*\*\*/ && $0 !~ /\*\*\*Skipped|Disabled/) ? "fail" : "pass"
    }
    END {
      for (i = 1; i <= n; i++) {
        name = order[i]
        if (tries[name] > 1 && last[name] == "pass") print "retried " name
        else if (last[name] == "fail") print "failed " name
      }
      print "tests " n
    }' "$1"
}

total_retried=0
total_failed=0
summary="$logs/summary"
: >"$summary"
beside=""
[[ $hog -eq 0 ]] || beside=", $hog busy loops beside"
echo "$runs runs of the suite, $jobs at a time$beside; ctest output in $logs" >&2
for ((run = 1; run <= runs; run++)); do
  log="$logs/run-$run.log"
  started=$(date +%s)
  set +e
  (cd "$build" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2 "$@") >"$log" 2>&1
  status=$?
  set -e
  seconds=$(($(date +%s) - started))
  counted=$(count "$log")
  tests=$(sed -n 's/^tests //p' <<<"$counted")
  retried=$(grep -c '^retried ' <<<"$counted" || true)
  failed=$(grep -c '^failed ' <<<"$counted" || true)
  grep -E '^(retried|failed) ' <<<"$counted" >>"$summary" || true
  total_retried=$((total_retried + retried))
  total_failed=$((total_failed + failed))
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "run $run/$runs: $tests tests, $retried retried, $failed failed, ctest status $status, ${seconds} s, load $load"
  grep -E '^(retried|failed) ' <<<"$counted" | sed 's/^/  /' || true
done
echo "$runs runs: $total_retried retries, $total_failed failures"
if [[ -s $summary ]]; then
  sort "$summary" | uniq -c | sort -rn | sed 's/^ */  /'
fi
[[ $total_retried -eq 0 && $total_failed -eq 0 ]]
