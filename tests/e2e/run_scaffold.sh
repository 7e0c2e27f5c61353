#!/usr/bin/env bash
# The last two of the next steps that `vantrel new` prints, in a project it
# created: `npm run server` in the background (which builds the server on
# its first run) and `npm run app` against it, which must log the sample
# user's name. The server gets PORT=0 and so a port that the system knows to
# be free, which it prints; the app is given the same PORT.
#
# Waiting for the server is bounded, and stops early when `npm run server`
# ends (a failed build, a taken port); either way its output is shown.
#
# Usage: run_scaffold.sh PROJECT WORK [WAIT_SECONDS]
# WORK holds the logs; WAIT_SECONDS (1500 unless given) bounds the wait.
set -euo pipefail
if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: run_scaffold.sh PROJECT WORK [WAIT_SECONDS]" >&2
  exit 2
fi
project=$(realpath "$1") work=$(realpath "$2") wait_seconds=${3:-1500}
log="$work/server.log"
server_pid=""
# npm, cargo and the server share the process group that setsid gave them.
# Signalling the group fails while it does not exist yet (setsid has not run
# in the child), so the process itself is signalled too. A watchdog kills
# whatever has not ended after five seconds, so the wait cannot hang, and
# anything left in the group after npm is killed.
stop_server() {
  [[ -n "$server_pid" ]] || return 0
  kill -- "-$server_pid" 2>/dev/null || true
  kill "$server_pid" 2>/dev/null || true
  (sleep 5; kill -KILL -- "-$server_pid" "$server_pid") 2>/dev/null &
  local watchdog=$!
  wait "$server_pid" 2>/dev/null || true
  kill -KILL -- "-$server_pid" 2>/dev/null || true
  kill "$watchdog" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$project"
printf '\n== PORT=0 npm run server\n'
: >"$log"
PORT=0 setsid npm run server >>"$log" 2>&1 &
server_pid=$!
address=""
deadline=$((SECONDS + wait_seconds))
while ((SECONDS < deadline)); do
  address=$(sed -n 's|^listening on \(http://127\.0\.0\.1:[0-9][0-9]*\)$|\1|p' "$log" | head -1)
  [[ -n "$address" ]] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$log" >&2
    fail "npm run server ended before the server listened"
  fi
  sleep 0.5
done
if [[ -z "$address" ]]; then
  cat "$log" >&2
  fail "the server did not listen within $wait_seconds s"
fi
port=${address##*:}
echo "the server listens on $address"

printf '\n== PORT=%s npm run app\n' "$port"
status=0
PORT=$port timeout --kill-after=10 120 npm run app >"$work/app.out" 2>"$work/app.err" || status=$?
cat "$work/app.out"
cat "$work/app.err" >&2
[[ $status -eq 0 ]] || { cat "$log" >&2; fail "npm run app exited with status $status"; }
# Effect's logger prints the message after the level and fiber: "INFO (#1): Sample".
grep -Eq 'INFO .*: Sample$' "$work/app.out" || fail "the app did not log the user's display name \"Sample\""
echo "the app logged \"Sample\""
