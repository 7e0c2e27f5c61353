#!/usr/bin/env bash
# The first-run experience, followed the way a new user follows the lines that
# `vantrel new` prints: scaffold a project in an empty directory, generate its
# client from inside it, check it, install the app's npm dependencies,
# type-check the app, and run it against the example server.
#
# The two npm packages of this repository are not on the public registry, so
# they are packed from packages/ and the project's package.json overrides them
# with the tarballs; everything else comes from the registry (through the npm
# cache when it is warm). Likewise the `vantrel` crate is not published yet:
# a `.cargo/config.toml` in the project patches it to this checkout's
# rust/vantrel, and axum, tokio and serde come from the Rust crate registry.
# This is the project a published release scaffolds: the build tree's binary
# has no local packages beside it (an installed one copies them into the
# project; tests/e2e/deb_package.sh and npm_packages.sh run that one). The
# server then really runs, on a free port (run_scaffold.sh), and the app
# calls it there.
#
# CARGO_TARGET_DIR, when set, is shared with the other Rust builds of the
# tests so that the dependencies compile once; the project starts from this
# checkout's rust/Cargo.lock so that it resolves to the same versions.
#
# Usage: first_run.sh VANTREL SOURCE_DIR
# Set VANTREL_E2E_KEEP=1 to keep the temporary directory for inspection.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: first_run.sh VANTREL SOURCE_DIR" >&2
  exit 2
fi
vantrel=$(realpath "$1")
source_dir=$(realpath "$2")
here="$source_dir/tests/e2e"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-first-run.XXXXXX")
cleanup() {
  if [[ "${VANTREL_E2E_KEEP:-}" == 1 ]]; then
    echo "kept $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# shellcheck source=lib.sh
source "$here/lib.sh"

# Compares the last command's standard output with the expected text.
expect_out() {
  diff -u <(printf '%s' "$1") "$work/out" || fail "unexpected standard output"
}

expect_no_err() {
  [[ ! -s "$work/err" ]] || fail "unexpected standard error output"
}

export npm_config_update_notifier=false
export npm_config_fund=false
export npm_config_audit=false

step "vantrel new demo"
cd "$work"
run 60 "$vantrel" new demo
expect_out 'created demo/
next steps:
  cd demo
  vantrel generate        # extract + generate the Effect client
  npm install
  npm run server           # start the API server
  npm run app              # run the example client
'
expect_no_err

step "cd demo && vantrel generate"
cd "$work/demo"
run 60 "$vantrel" generate
expect_out 'generated @demo/api (2 endpoints, 2 types, 1 errors)
'
expect_no_err
client="$work/demo/target/vantrel/packages/@demo/api"
for file in index.ts client.ts schemas.ts errors.ts endpoints/users.ts; do
  [[ -f "$client/$file" ]] || fail "generate did not write $client/$file"
done

step "vantrel check"
run 60 "$vantrel" check
expect_out 'checked @demo/api (2 endpoints)
'
expect_no_err

step "npm pack the repository's packages"
mkdir "$work/tarballs"
run 120 npm pack --silent --pack-destination "$work/tarballs" \
  "$source_dir/packages/effect-runtime" "$source_dir/packages/typescript-plugin"
runtime_tgz="$work/tarballs/vantrel-effect-runtime-0.0.11.tgz"
plugin_tgz="$work/tarballs/vantrel-typescript-plugin-0.0.11.tgz"
[[ -f "$runtime_tgz" && -f "$plugin_tgz" ]] || fail "npm pack did not write both tarballs"
# Absolute paths: npm resolves a relative file: override from the workspace
# that depends on it, not from the root package.json.
run 60 npm pkg set "overrides.@vantrel/effect-runtime=file:$runtime_tgz" \
  "overrides.@vantrel/typescript-plugin=file:$plugin_tgz"

step "npm install"
run 600 npm install --prefer-offline --no-audit --no-fund
for package in effect-runtime typescript-plugin; do
  manifest="$work/demo/node_modules/@vantrel/$package/package.json"
  [[ -f "$manifest" ]] || fail "npm install did not install @vantrel/$package"
  version=$(node -p "require(process.argv[1]).version" "$manifest")
  [[ "$version" == 0.0.11 ]] || fail "@vantrel/$package is $version, expected 0.0.11"
done

step "npm run typecheck"
run 300 npm run typecheck

# The generated package's own tsconfig.json (the one an editor uses for the
# generated files) maps the runtime package and Effect to where npm installed
# them. tsc falls back to node_modules when a mapped file is missing, so the
# targets are checked to exist before the package is compiled with it.
step "the generated tsconfig.json maps to files npm installed"
run 60 node -e '
  const fs = require("fs"), path = require("path")
  const dir = process.argv[1]
  const paths = JSON.parse(fs.readFileSync(path.join(dir, "tsconfig.json"), "utf8")).compilerOptions.paths
  let missing = 0
  for (const [name, [target]] of Object.entries(paths)) {
    if (target.includes("*") || fs.existsSync(path.resolve(dir, target))) continue
    console.error(`${name} maps to ${target}, which does not exist`)
    missing = 1
  }
  process.exit(missing)' "$client"
run 300 node "$work/demo/node_modules/typescript/bin/tsc" --noEmit -p "$client/tsconfig.json"

step "the TypeScript server loads @vantrel/typescript-plugin"
run 120 node "$here/tsserver_plugin_check.mjs" "$work/demo/node_modules/typescript/lib/tsserver.js" \
  "$client/index.ts" "$work/tsserver.log"

step "point the project at this checkout's vantrel crate"
mkdir -p "$work/demo/.cargo"
cat >"$work/demo/.cargo/config.toml" <<TOML
[patch.crates-io]
vantrel = { path = "$source_dir/rust/vantrel" }
TOML
cp "$source_dir/rust/Cargo.lock" "$work/demo/Cargo.lock"

step "cargo build -p server"
run 1500 cargo build -p server

step "npm run server, npm run app"
mkdir "$work/scaffold-run"
run 1500 bash "$here/run_scaffold.sh" "$work/demo" "$work/scaffold-run" 300

echo
echo "first run: ok"
