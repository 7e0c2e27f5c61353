#!/usr/bin/env bash
# The npm packages of `make package`, installed the way an app's repository
# installs them, in a scratch directory that sees only the tarballs and the
# npm registry (for effect, typescript, tsx and what they depend on):
#
#   1. a project adds @vantrel/cli as a dev dependency (its binary comes in
#      the optional platform package) and scaffolds with `npx vantrel new`;
#   2. the scaffolded project, moved away from the first, adds @vantrel/cli
#      too, installs the app's dependencies (@vantrel/effect-runtime and
#      @vantrel/typescript-plugin from the tarballs that the platform package
#      carries and `vantrel new` copied into vendor/), and runs
#      `npx vantrel generate` and `npx vantrel check`;
#   3. the app type-checks, with the runtime's types coming from its built
#      declarations in node_modules, and the TypeScript server loads the plugin;
#   4. plain node (no tsx) imports the runtime, and runs a script that calls
#      the generated client, bundled to one JavaScript file (effect and the
#      runtime left as imports from node_modules), against a loopback
#      stand-in for the example server;
#   5. `npm run server` builds the scaffold's server with the vantrel crates
#      from vendor/ (and the rest from the Rust crate registry, starting from
#      this checkout's rust/Cargo.lock so that CARGO_TARGET_DIR's builds are
#      reused) and starts it on a free port, and `npm run app` calls it.
#
# None of the packages is on the public registry yet, so the projects'
# package.json files override @vantrel/cli-linux-x64 (which @vantrel/cli
# names) with its tarball, and the first project the other two. Prints the
# time that
# `npx vantrel check` adds over the binary on examples/bookshop (information
# only; nothing is asserted about it).
#
# Usage: npm_packages.sh DIST SOURCE_DIR VERSION
# Exits 77 (skipped) when DIST holds no tarballs: run `make package` first.
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: npm_packages.sh DIST SOURCE_DIR VERSION" >&2
  exit 2
fi
dist=$(realpath "$1") source_dir=$(realpath "$2") version=$3
here="$source_dir/tests/e2e"
names=(cli cli-linux-x64 effect-runtime typescript-plugin)
for name in "${names[@]}"; do
  if [[ ! -f "$dist/vantrel-$name-$version.tgz" ]]; then
    echo "no $dist/vantrel-$name-$version.tgz: run \`make package\` first" >&2
    exit 77
  fi
done
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/vantrel-npm.XXXXXX")")
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [[ "${VANTREL_E2E_KEEP:-}" == 1 ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# shellcheck source=lib.sh
source "$here/lib.sh"

export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
tarballs="$work/tarballs"
mkdir "$tarballs"
for name in "${names[@]}"; do cp "$dist/vantrel-$name-$version.tgz" "$tarballs/"; done
tgz() { echo "file:$tarballs/vantrel-$1-$version.tgz"; }
# Points every @vantrel package at its tarball (absolute paths: npm resolves a
# relative file: override from the workspace that depends on it).
override_vantrel_packages() {
  run 60 npm pkg set "overrides.@vantrel/cli-linux-x64=$(tgz cli-linux-x64)" \
    "overrides.@vantrel/effect-runtime=$(tgz effect-runtime)" \
    "overrides.@vantrel/typescript-plugin=$(tgz typescript-plugin)"
}

step "a project adds @vantrel/cli and runs npx vantrel new"
mkdir "$work/project"
cd "$work/project"
run 60 npm init -y
override_vantrel_packages
run 300 npm install --save-dev --prefer-offline "$(tgz cli)"
[[ -x node_modules/@vantrel/cli-linux-x64/bin/vantrel ]] || fail "the platform package's binary is not installed"
run 60 npx --no-install vantrel --version
grep -q "$version" "$work/out" || fail "npx vantrel --version did not print $version"
run 60 npx --no-install vantrel new demo
grep -qx 'created demo/' "$work/out" || fail "npx vantrel new did not create demo/"
# The scaffold stands on its own, as a repository of its own would.
mv "$work/project/demo" "$work/demo"

step "the scaffolded project installs @vantrel/cli and its app's dependencies"
demo="$work/demo"
cd "$demo"
for name in effect-runtime typescript-plugin; do
  cmp "$tarballs/vantrel-$name-$version.tgz" "$demo/vendor/vantrel-$name-$version.tgz" \
    || fail "vendor/ does not hold this release's vantrel-$name tarball"
done
[[ -f "$demo/vendor/vantrel-$version/Cargo.toml" && -f "$demo/vendor/vantrel-macros-$version/Cargo.toml" ]] \
  || fail "vendor/ does not hold the vantrel crates"
run 60 npm pkg set "overrides.@vantrel/cli-linux-x64=$(tgz cli-linux-x64)"
run 600 npm install --save-dev --prefer-offline "$(tgz cli)"
for package in cli cli-linux-x64 effect-runtime typescript-plugin; do
  manifest="$demo/node_modules/@vantrel/$package/package.json"
  [[ -f "$manifest" ]] || fail "npm install did not install @vantrel/$package"
  v=$(node -p 'require(process.argv[1]).version' "$manifest")
  [[ "$v" == "$version" ]] || fail "@vantrel/$package is $v, expected $version"
done

step "npx vantrel generate / check"
run 60 npx --no-install vantrel generate
grep -qx 'generated @demo/api (2 endpoints, 2 types, 1 errors)' "$work/out" || fail "unexpected generate output"
client="$demo/target/vantrel/packages/@demo/api"
run 60 npx --no-install vantrel check
grep -qx 'checked @demo/api (2 endpoints)' "$work/out" || fail "unexpected check output"
# The launcher passes on the tool's exit status: 2 for a usage error.
status=0
(cd "$demo/app" && npx --no-install vantrel --no-such-option >/dev/null 2>&1) || status=$?
[[ $status -eq 2 ]] || fail "npx vantrel with an unknown option exited $status, expected 2"

step "the app type-checks against the installed runtime's declarations"
run 300 npm run typecheck
run 120 npx --no-install tsc --listFilesOnly -p app
grep -qx "$demo/node_modules/@vantrel/effect-runtime/dist/index.d.ts" "$work/out" \
  || fail "the type check did not read the runtime's built declarations"
grep -qx "$client/endpoints/users.ts" "$work/out" || fail "the type check did not include the generated client"

step "the TypeScript server loads @vantrel/typescript-plugin"
run 120 node "$here/tsserver_plugin_check.mjs" "$demo/node_modules/typescript/lib/tsserver.js" \
  "$client/index.ts" "$work/tsserver.log"

step "plain node imports the runtime"
cat > "$demo/app/runtime-exports.mjs" <<'JS'
import * as runtime from "@vantrel/effect-runtime"
import * as compat from "@vantrel/effect-runtime/compat"
const names = ["makeUnaryHttpClient", "makeBinaryUploadClient", "makeBinaryDownloadClient", "makeSseClient",
  "decodeWithSchema", "encodeWithSchema", "ApiClientError"]
const missing = names.filter((name) => typeof runtime[name] !== "function")
for (const name of ["Context", "Effect", "Layer", "Schema", "Stream"]) if (!compat[name]) missing.push(`compat.${name}`)
if (missing.length > 0) throw new Error(`missing exports: ${missing.join(", ")}`)
console.log(import.meta.resolve("@vantrel/effect-runtime"))
JS
run 60 node "$demo/app/runtime-exports.mjs"
grep -qx "file://$demo/node_modules/@vantrel/effect-runtime/dist/index.js" "$work/out" \
  || fail "node did not load the runtime's built JavaScript"

step "bundle a script that uses the generated client for plain node"
# The generated client is TypeScript with extensionless relative imports
# (what bundlers resolve), so a node app bundles it; esbuild comes with tsx.
# The script is the scaffold's app with the server's address as an argument.
cat > "$demo/app/src/fetch-user.ts" <<'TS'
import { Effect } from "effect"
import { getUser } from "@demo/api/endpoints/users"
import { layer } from "@demo/api"

declare const process: { argv: Array<string> }

const program = getUser({ id: 1 }).pipe(
  Effect.tap((user) => Effect.log(user.displayName)),
  Effect.provide(layer({ baseUrl: process.argv[2] ?? "" })),
)

Effect.runPromise(program).catch((error) => {
  console.error(error)
  throw error
})
TS
esbuild="$demo/node_modules/.bin/esbuild"
[[ -x "$esbuild" ]] || fail "esbuild (a dependency of tsx) is not installed"
run 120 "$esbuild" "$demo/app/src/fetch-user.ts" --bundle --platform=node --format=esm --log-level=warning \
  --tsconfig="$demo/app/tsconfig.json" --external:effect --external:@vantrel/effect-runtime \
  --external:@vantrel/effect-runtime/compat --outfile="$demo/app/dist/fetch-user.mjs"
grep -q 'from "@vantrel/effect-runtime"' "$demo/app/dist/fetch-user.mjs" \
  || fail "the bundle does not import the runtime from node_modules"

step "stand-in example server on a free loopback port"
port=$(node -e 'const s = require("node:net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close() })')
node "$here/standin_server.mjs" "$port" "$work/server.ready" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [[ -f "$work/server.ready" ]] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$work/server.log" >&2
    fail "the stand-in server did not start on 127.0.0.1:$port"
  fi
  sleep 0.1
done
[[ -f "$work/server.ready" ]] || fail "the stand-in server did not listen within 10 s"

step "node app/dist/fetch-user.mjs"
run 120 node "$demo/app/dist/fetch-user.mjs" "http://127.0.0.1:$port"
grep -Eq 'INFO .*: Sample$' "$work/out" || fail "the script did not log the user's display name \"Sample\""
grep -qx 'GET /users/1' "$work/server.log" || fail "the script did not call GET /users/1"

step "npm run server, npm run app"
cp "$source_dir/rust/Cargo.lock" "$demo/Cargo.lock"
mkdir "$work/scaffold-run"
run 1500 bash "$here/run_scaffold.sh" "$demo" "$work/scaffold-run"
grep -q "Compiling vantrel v$version ($demo/vendor/vantrel-$version)" "$work/scaffold-run/server.log" \
  || fail "cargo did not build the vantrel crate from demo/vendor"

step "what npx adds to vantrel check on examples/bookshop (one run each)"
cp -r "$source_dir/examples/bookshop" "$work/bookshop"
rm -rf "$work/bookshop/target"
binary="$demo/node_modules/@vantrel/cli-linux-x64/bin/vantrel"
"$binary" --root "$work/bookshop" check >/dev/null 2>&1 # warm the page cache
t0=$(date +%s%N)
"$binary" --root "$work/bookshop" check >/dev/null 2>&1
t1=$(date +%s%N)
npx --no-install vantrel --root "$work/bookshop" check >/dev/null 2>&1
t2=$(date +%s%N)
node "$demo/node_modules/@vantrel/cli/bin/vantrel.js" --root "$work/bookshop" check >/dev/null 2>&1
t3=$(date +%s%N)
direct=$(((t1 - t0) / 1000000)) via_npx=$(((t2 - t1) / 1000000)) via_launcher=$(((t3 - t2) / 1000000))
echo "binary ${direct} ms; npx vantrel ${via_npx} ms (x$(awk "BEGIN{printf \"%.1f\", $via_npx / ($direct > 0 ? $direct : 1)}")); launcher alone ${via_launcher} ms (x$(awk "BEGIN{printf \"%.1f\", $via_launcher / ($direct > 0 ? $direct : 1)}"))"

echo
echo "npm packages: ok"
