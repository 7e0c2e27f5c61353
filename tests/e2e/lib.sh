# The helpers the end-to-end scripts share; sourced after `work` (the
# script's scratch directory) is set.

step() { printf '\n== %s\n' "$*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a command with a time limit, keeps its output in $work/out and
# $work/err (and shows both), and fails the test on a non-zero exit.
run() {
  local limit=$1
  shift
  local status=0
  timeout --kill-after=10 "$limit" "$@" >"$work/out" 2>"$work/err" || status=$?
  cat "$work/out"
  cat "$work/err" >&2
  [[ $status -eq 0 ]] || fail "\`$*\` exited with status $status"
}
