#!/usr/bin/env bash
# The bundled example against its generated client over real HTTP: builds
# examples/bookshop with this checkout's vantrel crate (its .cargo/config.toml
# patches the crate in), starts it on a free port of 127.0.0.1 with a new
# SQLite database in a scratch directory, generates the client with vantrel
# in a scratch copy of the example, and runs bookshop_client.test.ts through
# the runtime package against the server. Then the requests the client
# cannot make (bodies over the server's limits, bookshop_http.mjs), and a
# restart on the same database, which must hold what it held before.
#
# Usage: bookshop_server.sh VANTREL SOURCE_DIR NODE NODE_MODULES
# CARGO_TARGET_DIR, when set, is the cargo target directory shared with the
# other Rust builds of the tests.
set -euo pipefail
vantrel=$(realpath "$1") source_dir=$(realpath "$2") node=$3 node_modules=$(realpath "$4")
example=$source_dir/examples/bookshop
target=${CARGO_TARGET_DIR:-$example/target}

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-bookshop.XXXXXX")
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cargo build -p bookshop-api"
(cd "$example" && cargo build --locked --quiet -p bookshop-api)

echo "== vantrel generate"
mkdir "$work/bookshop"
cp -a "$example/Cargo.toml" "$example/vantrel.toml" "$example/crates" "$example/app" "$work/bookshop/"
(cd "$work/bookshop" && "$vantrel" generate)

# The generated files and the test find effect, tsx and the runtime package here.
mkdir -p "$work/node_modules/@vantrel" "$work/e2e"
ln -s "$node_modules/effect" "$work/node_modules/effect"
ln -s "$node_modules/tsx" "$work/node_modules/tsx"
ln -s "$source_dir/packages/effect-runtime" "$work/node_modules/@vantrel/effect-runtime"
printf '{ "type": "module" }\n' >"$work/e2e/package.json"
cp "$source_dir/tests/e2e/bookshop_client.test.ts" "$work/e2e/"

# Starts the server on a free port of 127.0.0.1 with the database
# $work/bookshop.sqlite3, its output in a new $work/server.log; sets
# server_pid and url.
start_server() {
  BOOKSHOP_ADDR=127.0.0.1:0 BOOKSHOP_DB="$work/bookshop.sqlite3" "$target/debug/bookshop-api" >"$work/server.log" 2>&1 &
  server_pid=$!
  url=""
  for _ in $(seq 100); do
    url=$(sed -n 's/^bookshop listening on \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/server.log")
    [[ -n "$url" ]] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; fail "the server exited"; }
    sleep 0.1
  done
  [[ -n "$url" ]] || fail "the server did not listen within 10 s"
  echo "$url"
}

# Whatever the requests were, the server must have gone on without a panic.
check_server() {
  kill -0 "$server_pid" 2>/dev/null || fail "the server died during the test"
  if grep -q "panicked" "$work/server.log"; then cat "$work/server.log" >&2; fail "the server panicked"; fi
}

echo "== bookshop on 127.0.0.1 (a free port)"
start_server

echo "== the generated client against the server"
status=0
(cd "$work" && BOOKSHOP_URL=$url "$node" --import tsx --test --test-timeout=120000 e2e/bookshop_client.test.ts) || status=$?
check_server
[[ $status -eq 0 ]] || exit $status

echo "== bodies over the limits"
"$node" "$source_dir/tests/e2e/bookshop_http.mjs" limits "$url" || fail "the limits were not kept"
check_server

echo "== a restart keeps the data"
"$node" "$source_dir/tests/e2e/bookshop_http.mjs" snapshot "$url" >"$work/before.json"
grep -q '"Heretics of Dune"' "$work/before.json" || fail "the books the client added are missing"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
start_server
"$node" "$source_dir/tests/e2e/bookshop_http.mjs" snapshot "$url" >"$work/after.json"
diff -u "$work/before.json" "$work/after.json" || fail "the catalogue changed across a restart"
check_server
echo "bookshop server: ok"
