#!/usr/bin/env python3
"""Mutation fuzzer for the vantrel command line.

Each case copies a seed workspace (examples/ and the test fixtures), mutates
its Rust, TypeScript and TOML files the way broken real code and typos do
(lines deleted, duplicated and swapped, byte ranges cut and repeated, stray
tokens, deep nesting, long identifiers, invalid UTF-8, NUL bytes, odd
configuration values), then runs `check`, `check --unused`,
`generate --contract-json` and `generate` again. A case fails on

  - an exit status other than 0 or 1, or death by a signal;
  - a sanitizer report on standard error;
  - a command that does not finish within the time limit;
  - a file of the user's changed or deleted, or a file written outside the
    package directories the configuration names.

A failing case's workspace is kept under --keep for reproduction, with the
command that failed. The run is deterministic for a seed and a case count:

    tests/fuzz/mutate_workspaces.py --binary build-asan/vantrel --cases 5000 --seed 7
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import tomllib
from pathlib import Path

SANITIZER_MARKS = (b"AddressSanitizer", b"LeakSanitizer", b"UndefinedBehaviorSanitizer", b"runtime error:")
SANITIZER_EXIT = 97

RUST_TOKENS = [
    b"{", b"}", b"(", b")", b"<", b">", b"[", b"]", b";", b",", b"::", b"#[", b"#![", b"r#", b"'a", b"\"", b"/*",
    b"*/", b"//", b"///", b"pub ", b"mod m {", b"use super::*;", b"use self::*;", b"use crate::{self as c};",
    b"impl X {", b"fn f() {", b"struct S {", b"enum E {", b"#[derive(Api)]", b"#[derive(ApiError)]",
    b"#[serde(rename_all = \"camelCase\")]", b"#[serde(tag = \"t\", content = \"c\")]", b"#[serde(flatten)]",
    b"#[serde(untagged)]", b"#[status(404)]", b"#[status(99999999999)]", b"#[api(get, \"/x/{id}\")]",
    b"#[api(post, \"/{*rest}\")]", b"#[api_router]", b"#[path = \"lib.rs\"]", b"#[cfg(test)]", b"Option<",
    b"Vec<", b"HashMap<String, ", b"Path<", b"Query<", b"Body<", b"Result<", b"r#type", b"r#new",
    b".endpoint(", b".nest(\"/a\", ", b".merge(", b"ApiRouter::new()",
]
TS_TOKENS = [
    b"{", b"}", b"(", b")", b"<", b">", b"`", b"${", b"\"", b"'", b"/*", b"//", b"import { ", b"export * from \"",
    b" from \"@bookshop/api\"", b"getBook(", b".pipe(", b"=>", b"as any", b"declare module \"x\" {",
]
TOML_TOKENS = [b"[", b"]", b"[[package]]", b"\"", b"=", b"'", b"\n", b"[app]", b"[lint]", b"[generate]", b"{", b"}"]

ODD_CONFIG_LINES = [
    b"[generate]\nout-dir = \".\"\n",
    b"[generate]\nout-dir = \"app\"\n",
    b"[generate]\nout-dir = \"app/src\"\n",
    b"[generate]\nout-dir = \"target/../app\"\n",
    b"[generate]\nout-dir = \"\"\n",
    b"[generate]\nout-dir = 5\n",
    b"[app]\nsrc = [\"**/**/**/*.ts\", \"**/**/**/*.ts\", \"[\", \"\", \"/\"]\n",
    b"[lint]\nunused-endpoints = \"deny\"\n",
    b"[lint]\nunused-endpoints = \"loud\"\n",
    b"[[package]]\ncargo = \"nope\"\nts = \"@x/y\"\n",
    b"[[package]]\ncargo = \"\"\nts = \"\"\n",
    b"[[package]]\ncargo = \"a\"\nts = \"../../x\"\n",
    b"a" + b".b" * 300 + b" = 1\n",
]


def text_files(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in ("node_modules", "target", "expected"))
        for name in sorted(filenames):
            if name.endswith((".rs", ".ts", ".tsx", ".toml")):
                found.append(Path(dirpath) / name)
    return found


def tokens_for(path):
    if path.suffix == ".rs":
        return RUST_TOKENS
    if path.suffix == ".toml":
        return TOML_TOKENS
    return TS_TOKENS


def nested(rng, path):
    depth = rng.choice([200, 1000, 5000])
    if path.suffix == ".rs":
        opener, inner, closer = rng.choice([
            (b"mod m { ", b"", b"}"),
            (b"Vec<", b"u8", b">"),
            (b"(", b"0", b")"),
            (b"{", b"", b"}"),
            (b"#[a(", b"", b")]"),
        ])
    elif path.suffix == ".toml":
        opener, inner, closer = b"[", b"1", b"]"
    else:
        opener, inner, closer = rng.choice([(b"(", b"0", b")"), (b"{", b"", b"}"), (b"[", b"", b"]")])
    body = opener * depth + inner
    if rng.random() < 0.7:
        body += closer * depth
    return body


def mutate_bytes(rng, data, path):
    lines = data.split(b"\n")
    kind = rng.randrange(11)
    if kind == 0 and len(lines) > 1:
        del lines[rng.randrange(len(lines))]
    elif kind == 1 and lines:
        i = rng.randrange(len(lines))
        lines[i:i] = [lines[i]] * rng.choice([1, 2, 50])
    elif kind == 2 and len(lines) > 1:
        i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
    elif kind in (3, 4) and data:
        start = rng.randrange(len(data))
        end = min(len(data), start + rng.randrange(1, 64))
        if kind == 3:
            return data[:start] + data[end:]
        return data[:end] + data[start:end] * rng.choice([1, 3, 200]) + data[end:]
    elif kind == 5:
        at = rng.randrange(len(data) + 1)
        token = rng.choice(tokens_for(path))
        return data[:at] + token * rng.choice([1, 1, 2, 100]) + data[at:]
    elif kind == 6:
        at = rng.randrange(len(data) + 1)
        return data[:at] + nested(rng, path) + data[at:]
    elif kind == 7:
        at = rng.randrange(len(data) + 1)
        return data[:at] + b"x" * rng.choice([300, 70000]) + data[at:]
    elif kind == 8:
        at = rng.randrange(len(data) + 1)
        return data[:at] + rng.choice([b"\xff", b"\xc3", b"\xed\xa0\x80", b"\x00", b"\x00" * 20]) + data[at:]
    elif kind == 9:
        at = rng.randrange(len(data) + 1)
        return data[:at] + rng.choice([b"//\n", b"#[a(", b"("]) * rng.choice([100, 20000]) + data[at:]
    else:
        i = rng.randrange(len(lines) + 1)
        lines.insert(i, rng.choice(tokens_for(path)))
    return b"\n".join(lines)


def mutate_workspace(rng, root):
    files = text_files(root)
    configs = [f for f in files if f.name == "vantrel.toml"]
    for _ in range(rng.choice([1, 1, 2, 3])):
        if configs and rng.random() < 0.15:
            config = configs[0]
            config.write_bytes(config.read_bytes() + b"\n" + rng.choice(ODD_CONFIG_LINES))
            continue
        path = rng.choice(files)
        path.write_bytes(mutate_bytes(rng, path.read_bytes(), path))


def snapshot(root):
    state = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames:
            path = Path(dirpath) / name
            try:
                state[path] = hashlib.sha1(path.read_bytes()).hexdigest() if not path.is_symlink() else "link"
            except OSError:
                state[path] = "unreadable"
    return state


def package_dirs(root):
    """The directories the configuration lets vantrel write, resolved."""
    try:
        config = tomllib.loads((root / "vantrel.toml").read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, tomllib.TOMLDecodeError, RecursionError):
        return []
    # vantrel ignores an out-dir that is not a string, and a generate that is
    # not a table, and keeps the default.
    generate = config.get("generate")
    out_dir = generate.get("out-dir") if isinstance(generate, dict) else None
    if not isinstance(out_dir, str):
        out_dir = "target/vantrel/packages"
    packages = config.get("package")
    if not isinstance(packages, list):
        return []
    dirs = []
    for package in packages:
        ts = package.get("ts") if isinstance(package, dict) else None
        if isinstance(ts, str) and ts:
            dirs.append(Path(os.path.normpath(root / out_dir / ts)))
    return dirs


def inside(path, dirs):
    return any(path == d or d in path.parents for d in dirs)


def check_files(before, after, root, allowed):
    for path, digest in before.items():
        if after.get(path) != digest:
            return f"changed or deleted a file it did not write: {path.relative_to(root)}"
    for path in after:
        if path not in before and not inside(path, allowed):
            return f"wrote outside the package directories: {path.relative_to(root)}"
    return None


def run_case(binary, workspace, timeout):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = f"exitcode={SANITIZER_EXIT}:detect_leaks=1:" + env.get("ASAN_OPTIONS", "")
    env["UBSAN_OPTIONS"] = f"exitcode={SANITIZER_EXIT}:print_stacktrace=1:" + env.get("UBSAN_OPTIONS", "")
    env.pop("VANTREL_RUN_LSP", None)
    user_files = snapshot(workspace)
    allowed = package_dirs(workspace)
    for args in (["check"], ["check", "--unused"], ["generate", "--contract-json"], ["generate"]):
        command = [str(binary), "--root", str(workspace)] + args
        try:
            result = subprocess.run(command, cwd=workspace, env=env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return " ".join(args), f"no answer within {timeout} s"
        if any(mark in result.stderr for mark in SANITIZER_MARKS):
            return " ".join(args), "sanitizer report:\n" + result.stderr.decode("utf-8", "replace")[-4000:]
        if result.returncode not in (0, 1):
            return " ".join(args), f"exit status {result.returncode}\n" + result.stderr.decode("utf-8", "replace")[-2000:]
        problem = check_files(user_files, snapshot(workspace), workspace, allowed)
        if problem:
            return " ".join(args), problem
    return None


def seeds(source_root):
    found = [source_root / "examples" / "bookshop"]
    fixtures = source_root / "tests" / "fixtures"
    for case in sorted(fixtures.iterdir()):
        workspace = case / "workspace"
        if (workspace / "vantrel.toml").is_file():
            found.append(workspace)
    return found


def copy_seed(seed, destination):
    shutil.copytree(seed, destination, symlinks=True,
                    ignore=shutil.ignore_patterns("node_modules", "target"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, type=Path)
    parser.add_argument("--source", type=Path, default=Path(__file__).resolve().parents[2])
    parser.add_argument("--cases", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--keep", type=Path, default=Path("fuzz-failures"))
    options = parser.parse_args()

    rng = random.Random(options.seed)
    seed_dirs = seeds(options.source)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vantrel-fuzz-") as scratch:
        for case in range(options.cases):
            seed = rng.choice(seed_dirs)
            workspace = Path(scratch) / f"case-{case}"
            copy_seed(seed, workspace)
            mutate_workspace(rng, workspace)
            pristine = Path(scratch) / f"pristine-{case}"
            shutil.copytree(workspace, pristine, symlinks=True)
            failure = run_case(options.binary.resolve(), workspace, options.timeout)
            if failure:
                failures += 1
                kept = options.keep.resolve() / f"seed{options.seed}-case{case}"
                shutil.rmtree(kept, ignore_errors=True)
                shutil.copytree(pristine, kept, symlinks=True)
                command, problem = failure
                print(f"case {case} (from {seed.relative_to(options.source)}): vantrel {command}: {problem}")
                print(f"  reproduce: {options.binary} --root {kept} {command}")
            shutil.rmtree(workspace, ignore_errors=True)
            shutil.rmtree(pristine, ignore_errors=True)
    print(f"{options.cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
