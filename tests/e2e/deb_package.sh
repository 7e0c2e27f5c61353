#!/usr/bin/env bash
# The Debian package of `make package`, away from this checkout: its control
# fields, its file list, the libraries its binary needs (only glibc's, at a
# version Debian 12 has), and `check` and `generate` on a copy of
# examples/bookshop run by the binary unpacked into a scratch root, which must
# write exactly what the build tree's binary writes. Also `cmake --install`
# into a scratch prefix.
#
# Then a new user's first run with the unpacked binary on PATH, in a scratch
# directory away from this checkout, as `vantrel new demo` prints it:
# `vantrel generate`, `npm install`, `npm run server` and `npm run app`. The
# npm packages and crates of this release come from the local packages the
# Debian package carries (copied into demo/vendor/), everything else from the
# npm registry and the Rust crate registry. The project starts from this
# checkout's rust/Cargo.lock, so that cargo resolves the versions that the
# other Rust builds of the tests have compiled into CARGO_TARGET_DIR.
#
# Usage: deb_package.sh DIST BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) when DIST holds no package: run `make package` first.
set -euo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: deb_package.sh DIST BUILD_DIR SOURCE_DIR VERSION" >&2
  exit 2
fi
dist=$(realpath "$1") build=$(realpath "$2") source_dir=$(realpath "$3") version=$4
deb="$dist/vantrel_${version}_amd64.deb"
if [[ ! -f "$deb" ]]; then
  echo "no $deb: run \`make package\` first" >&2
  exit 77
fi

work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/vantrel-deb.XXXXXX")")
cleanup() {
  if [[ "${VANTREL_E2E_KEEP:-}" == 1 ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# shellcheck source=lib.sh
source "$source_dir/tests/e2e/lib.sh"

step "control fields"
dpkg-deb --info "$deb"
[[ "$(dpkg-deb -f "$deb" Package)" == vantrel ]] || fail "Package is not vantrel"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Version is not $version"
[[ "$(dpkg-deb -f "$deb" Architecture)" == amd64 ]] || fail "Architecture is not amd64"
dpkg-deb -f "$deb" Description | sed -n 1p | grep -qx 'Rust-to-TypeScript API tooling for Effect clients' \
  || fail "unexpected Description summary"
dpkg-deb -f "$deb" Description | sed -n 2p | grep -q '^ vantrel reads the Rust sources' \
  || fail "the Description's extended text does not follow its summary"
# Only glibc stays dynamically linked, so libc6 is the one dependency.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "Depends is \"$depends\", expected only libc6 with a minimum version"

step "files"
dpkg-deb --contents "$deb"
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx './usr/bin/vantrel' || fail "no /usr/bin/vantrel"
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx './usr/share/doc/vantrel/copyright' \
  || fail "no /usr/share/doc/vantrel/copyright"
local_packages=./usr/share/vantrel/local-packages
for entry in "vantrel-effect-runtime-$version.tgz" "vantrel-typescript-plugin-$version.tgz" \
             "vantrel-$version/Cargo.toml" "vantrel-$version/src/lib.rs" \
             "vantrel-macros-$version/Cargo.toml" "vantrel-macros-$version/src/lib.rs"; do
  dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx "$local_packages/$entry" || fail "no ${local_packages#.}/$entry"
done

step "unpack into a scratch root"
dpkg-deb -x "$deb" "$work/root"
vantrel="$work/root/usr/bin/vantrel"
grep -q '^License: Expat' "$work/root/usr/share/doc/vantrel/copyright" || fail "the copyright file names no license"

step "linked libraries"
# Every library the binary asks for belongs to glibc (libc6, present on every
# Debian system), and no symbol needs a glibc newer than Debian 12's 2.36.
readelf -d "$vantrel" | grep NEEDED
while read -r lib; do
  case "$lib" in
    libc.so.6 | libm.so.6 | libpthread.so.0 | libdl.so.2 | librt.so.1 | ld-linux-x86-64.so.2) ;;
    *) fail "the binary needs $lib, which is not part of glibc" ;;
  esac
done < <(readelf -d "$vantrel" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
ldd "$vantrel"
! ldd "$vantrel" | grep -q 'not found' || fail "ldd reports a missing library"
newest=$(objdump -T "$vantrel" | grep -o 'GLIBC_2\.[0-9]*' | sort -t. -k2,2n -u | tail -1)
echo "newest glibc symbol version: $newest"
[[ ${newest#GLIBC_2.} -le 36 ]] || fail "the binary needs $newest, newer than Debian 12's glibc 2.36"

step "run from the scratch root, outside the checkout"
cp -r "$source_dir/examples/bookshop" "$work/bookshop"
rm -rf "$work/bookshop/target"
cp -r "$work/bookshop" "$work/reference"
cd "$work"
out=$(env -i PATH=/usr/bin:/bin HOME="$work" "$vantrel" --version)
[[ "$out" == *"$version"* ]] || fail "--version printed \"$out\""
(cd "$work/bookshop" && env -i PATH=/usr/bin:/bin HOME="$work" "$vantrel" check) || fail "check failed"
(cd "$work/bookshop/app" && env -i PATH=/usr/bin:/bin HOME="$work" "$vantrel" generate --contract-json) \
  || fail "generate failed"
(cd "$work/reference" && "$build/vantrel" generate --contract-json >/dev/null)
diff -r "$work/reference/target" "$work/bookshop/target" || fail "the packaged binary generated other files than the build's"
find "$work/bookshop/target" -type f | sort

step "cmake --install into a scratch prefix"
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
[[ -x "$work/prefix/bin/vantrel" && -f "$work/prefix/share/doc/vantrel/copyright" ]] \
  || fail "cmake --install did not write bin/vantrel and share/doc/vantrel/copyright"
out=$(cd / && env -i PATH=/usr/bin:/bin "$work/prefix/bin/vantrel" --version)
[[ "$out" == *"$version"* ]] || fail "the installed --version printed \"$out\""

step "vantrel new demo, away from the checkout"
for tool in npm cargo; do
  command -v "$tool" >/dev/null || fail "$tool is not on PATH (scripts/bootstrap installs it)"
done
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
mkdir "$work/away"
cd "$work/away"
export PATH="$work/root/usr/bin:$PATH"
[[ "$(command -v vantrel)" == "$vantrel" ]] || fail "vantrel on PATH is $(command -v vantrel), not the unpacked one"
run 60 vantrel new demo
grep -qx '  npm run app              # run the example client' "$work/out" || fail "new printed no next steps"
grep -q '^vendor/ holds' "$work/out" || fail "new did not say that it copied the local packages into vendor/"
# What the project builds with is what the package carries, and dist/ holds
# the same npm tarballs.
diff -r "$work/root/usr/share/vantrel/local-packages" "$work/away/demo/vendor" || fail "vendor/ differs from the package's"
for name in effect-runtime typescript-plugin; do
  cmp "$dist/vantrel-$name-$version.tgz" "$work/away/demo/vendor/vantrel-$name-$version.tgz" \
    || fail "dist/ and the Debian package hold different vantrel-$name tarballs"
done

step "cd demo && vantrel generate && npm install"
cd "$work/away/demo"
run 60 vantrel generate
grep -qx 'generated @demo/api (2 endpoints, 2 types, 1 errors)' "$work/out" || fail "unexpected generate output"
run 600 npm install --prefer-offline
for package in effect-runtime typescript-plugin; do
  manifest="$work/away/demo/node_modules/@vantrel/$package/package.json"
  [[ -f "$manifest" ]] || fail "npm install did not install @vantrel/$package"
  v=$(node -p 'require(process.argv[1]).version' "$manifest")
  [[ "$v" == "$version" ]] || fail "@vantrel/$package is $v, expected $version"
done
run 300 npm run typecheck

step "npm run server, npm run app"
cp "$source_dir/rust/Cargo.lock" "$work/away/demo/Cargo.lock"
mkdir "$work/scaffold-run"
run 1500 bash "$source_dir/tests/e2e/run_scaffold.sh" "$work/away/demo" "$work/scaffold-run"
# cargo built the vantrel crates from vendor/, not from a registry or this checkout.
grep -q "Compiling vantrel v$version ($work/away/demo/vendor/vantrel-$version)" "$work/scaffold-run/server.log" \
  || fail "cargo did not build the vantrel crate from demo/vendor"

echo
echo "debian package: ok"
