#!/usr/bin/env bash
# `vantrel lsp` in a real editor, set up by the README's Neovim 0.7 block as
# written: headless Neovim opens a handler of a copy of examples/bookshop,
# breaks its #[api] attribute without saving, and undoes it; the diagnostic
# Neovim received (message, code, range) and its clearing are checked here,
# then the contract hover on the handler's name, the definition of a Rust
# field in the generated TypeScript, and which buffers the server was
# attached to (vantrel.toml, not TypeScript or other TOML files).
# Usage: nvim_lsp.sh VANTREL SOURCE_DIR NODE
set -euo pipefail
vantrel=$1 source_dir=$2 node=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/examples/bookshop" "$work/bookshop"
rm -rf "$work/bookshop/target"
# The first Lua block after "#### Neovim 0.7" in the README.
awk '/^#### Neovim 0\.7/ { seen = 1 } seen && /^```$/ && inside { exit } inside { print } seen && /^```lua$/ { inside = 1 }' \
  "$source_dir/README.md" > "$work/readme_setup.lua"
grep -q 'vim.lsp.start_client' "$work/readme_setup.lua" || { echo "no Neovim 0.7 block in the README"; exit 1; }
# The block runs `vantrel` from PATH, with rust-analyzer switched off.
mkdir "$work/bin"
ln -s "$(realpath "$vantrel")" "$work/bin/vantrel"
PATH="$work/bin:$PATH" VANTREL_RUST_ANALYZER=off README_SETUP="$work/readme_setup.lua" \
  WORKSPACE="$work/bookshop" NVIM_LSP_OUT="$work/out.json" \
  nvim --headless -u NONE -i NONE -n -c "luafile $source_dir/tests/e2e/nvim_lsp.lua" </dev/null >/dev/null 2>&1 || true
test -f "$work/out.json" || { echo "neovim wrote no result"; exit 1; }
"$node" - "$work/out.json" "$work/bookshop/crates/bookshop-api/src/health.rs" <<'JS'
const fs = require("node:fs");
const [out, file] = process.argv.slice(2);
const { status, received, answers } = JSON.parse(fs.readFileSync(out, "utf8"));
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
const hover = answers && answers.hover;
if (!hover || !hover.contents || typeof hover.contents.value !== "string") fail(`hover: ${JSON.stringify(hover)}`);
if (!hover.contents.value.startsWith("**GET /health**\n\n`bookshop_api::health::health`"))
  fail(`hover text: ${JSON.stringify(hover.contents.value)}`);
const r = hover.range;
expect("hover range", [r.start.line, r.start.character, r.end.line, r.end.character], [18, 13, 18, 19]);
const definition = answers.definition;
if (!Array.isArray(definition) || definition.length !== 2) fail(`definition: ${JSON.stringify(definition)}`);
for (const where of definition) {
  if (!where.uri.endsWith("/target/vantrel/packages/%40bookshop/api/schemas.ts")) fail(`definition uri: ${where.uri}`);
}
// Each: the file, the filetype Neovim gave it, whether vantrel is attached.
expect("attached", answers.attached, [
  ["vantrel.toml", "toml", true],
  ["app/src/main.ts", "typescript", false],
  [".cargo/config.toml", "toml", false],
]);
console.log("neovim received and cleared the diagnostic, got the contract hover and definition, and attached the server to Rust and vantrel.toml only");
JS
