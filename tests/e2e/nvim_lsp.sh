#!/usr/bin/env bash
# `vantrel lsp` in a real editor: headless Neovim opens a handler of a copy of
# examples/bookshop, breaks its #[api] attribute without saving, and undoes
# it; the diagnostic Neovim received (message, code, range) and its clearing
# are checked here.
# Usage: nvim_lsp.sh VANTREL SOURCE_DIR NODE
set -euo pipefail
vantrel=$1 source_dir=$2 node=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/examples/bookshop" "$work/bookshop"
rm -rf "$work/bookshop/target"
VANTREL="$vantrel" WORKSPACE="$work/bookshop" NVIM_LSP_OUT="$work/out.json" \
  nvim --headless -u NONE -i NONE -n -c "luafile $source_dir/tests/e2e/nvim_lsp.lua" </dev/null >/dev/null 2>&1 || true
test -f "$work/out.json" || { echo "neovim wrote no result"; exit 1; }
"$node" - "$work/out.json" "$work/bookshop/crates/bookshop-api/src/health.rs" <<'JS'
const fs = require("node:fs");
const [out, file] = process.argv.slice(2);
const { status, received } = JSON.parse(fs.readFileSync(out, "utf8"));
const fail = (why) => { console.error(why); console.error(JSON.stringify(received, null, 1)); process.exit(1); };
if (status !== "ok") fail(`neovim: ${status}`);
const uri = "file://" + file;
const mine = received.filter((p) => p.uri === uri);
const broken = mine.find((p) => p.diagnostics.length > 0);
if (!broken) fail("no diagnostic for the handler");
const [d] = broken.diagnostics;
const expect = (what, got, want) => { if (JSON.stringify(got) !== JSON.stringify(want)) fail(`${what}: ${JSON.stringify(got)} != ${JSON.stringify(want)}`); };
expect("count", broken.diagnostics.length, 1);
expect("code", d.code, "invalid-api-item");
expect("source", d.source, "vantrel");
expect("severity", d.severity, 1);
expect("message", d.message, "unsupported #[api] method `fetch`; expected one of get, post, put, patch, delete, sse");
expect("range", [d.range.start.line, d.range.start.character, d.range.end.line, d.range.end.character], [17, 6, 17, 11]);
expect("cleared", mine[mine.length - 1].diagnostics, []);
console.log("neovim received and cleared the diagnostic");
JS
