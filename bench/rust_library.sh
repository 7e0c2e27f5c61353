#!/usr/bin/env bash
# The user-side crate's cost: one JSON endpoint (application state, a path
# value, a query struct and a body, behind a middleware layer) through
# vantrel and through plain axum extractors, loaded side by side over
# loopback in one run (rust/vantrel-bench). Bounded: a fixed
# number of rounds and requests, each connection given at most 60 s.
# Usage: rust_library.sh BUILD_DIR [ROUNDS REQUESTS CONNECTIONS]
set -euo pipefail
build_dir=$(realpath "$1")
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v cargo >/dev/null && [ -x "$HOME/.cargo/bin/cargo" ]; then PATH="$HOME/.cargo/bin:$PATH"; fi
export CARGO_TARGET_DIR="$build_dir/cargo-target"
cargo build --locked --quiet --release --manifest-path "$source_dir/rust/Cargo.toml" -p vantrel-bench
"$CARGO_TARGET_DIR/release/vantrel-bench" "$@"
