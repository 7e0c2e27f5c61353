#!/usr/bin/env bash
# The Debian package of `make package`, away from this checkout: its control
# fields, its file list, the libraries its binary needs (only glibc's, at a
# version Debian 12 has), and `check` and `generate` on a copy of
# examples/bookshop run by the binary unpacked into a scratch root, which must
# write exactly what the build tree's binary writes. Also `cmake --install`
# into a scratch prefix.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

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

echo
echo "debian package: ok"
