#!/usr/bin/env bash
# `make demo` shows the product: runs scripts/demo on a copy of the example
# and checks that each step printed what the README says it prints.
#
# Usage: demo.sh VANTREL SOURCE_DIR
set -euo pipefail
vantrel=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/examples/bookshop" "$work/bookshop"
rm -rf "$work/bookshop/target"
out=$(bash "$source_dir/scripts/demo" "$vantrel" "$work/bookshop" 2>&1)
printf '%s\n' "$out"

expect() {
  grep -qF -- "$1" <<<"$out" || { echo "demo: missing \`$1\`" >&2; exit 1; }
}
expect "generated @bookshop/api ("
expect "export const getBook = (args: GetBookArgs): Effect.Effect<Book, ShopError | ApiClientError, ApiConfig> =>"
expect "  )(args))"
expect 'error[unresolved-type]: cannot resolve `[u8;64]` in an API position'
expect "(check (exit status 1): "
expect 'error[field-removed]: field `title` was removed from `Book`; old clients require it'
expect "diff against base: 1 breaking, 0 compatible"
expect "(diff (exit status 1): "
[ "$(grep -c ' ms)$' <<<"$out")" = 3 ] || { echo "demo: expected three timed steps" >&2; exit 1; }
echo "demo: every step shown"
