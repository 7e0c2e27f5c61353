#!/usr/bin/env python3
"""Drives `vantrel lsp` (degraded, VANTREL_RUST_ANALYZER=off) over stdio on a
workspace and prints, each next to a cold `vantrel check` of the same
workspace measured alternately in the same run:
  - initialize request -> first snapshot (the answer to a request sent right
    after "initialized", which the server handles only once the first
    analysis is published);
  - didChange of one handler file that changes one endpoint's response type
    -> the answer to the request sent right after it (the rebuild runs first);
  - didChange of one handler file that breaks its #[api] attribute -> the
    publishDiagnostics for that file;
  - the server's resident memory after the first snapshot, and (in the
    first session) after ten edits and IDLE_SECONDS of quiet, which is what
    an editor that stopped typing leaves it holding;
  - the median round trip of hover, definition and references requests on a
    handler's name with a clean snapshot (answers from the analysis alone);
  - a burst of typing (twenty edits of a handler file, 50 ms apart), then a
    completion request, which only rust-analyzer answers: its round trip
    through `vantrel lsp` next to the same sequence sent to rust-analyzer
    alone, both with bench/timed_ra.py standing in for rust-analyzer.
Usage: lsp_bench.py VANTREL WORKSPACE RUNS
"""
import json
import os
import statistics
import subprocess
import sys
import time

# Requests of each kind per session; the median of their round trips counts.
REQUESTS = 21
# Longer than the allocator takes to give back what a rebuild freed.
IDLE_SECONDS = 12


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def read_message(stream):
    length = None
    while True:
        line = stream.readline()
        if not line:
            raise EOFError("the server closed its output")
        if line in (b"\r\n", b"\n"):
            break
        name, _, value = line.decode().partition(":")
        if name.strip().lower() == "content-length":
            length = int(value)
    return json.loads(stream.read(length))


def wait_for(stream, predicate):
    while True:
        message = read_message(stream)
        if predicate(message):
            return message


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def handler_file(root):
    for directory, _, files in sorted(os.walk(os.path.join(root, "crates"))):
        for name in sorted(files):
            path = os.path.join(directory, name)
            if name.endswith(".rs"):
                with open(path) as source:
                    if "#[api(get" in source.read():
                        return path
    raise SystemExit("no handler file in the workspace")


def handler_name_position(text):
    lines = text.split("\n")
    for number, line in enumerate(lines):
        if line.startswith("#[api(get"):
            for later in range(number + 1, len(lines)):
                at = lines[later].find("fn ")
                if at >= 0:
                    return later, at + 3
    raise SystemExit("no handler name in the handler file")


def with_list_response(text):
    at = text.find("-> Result<Json<", text.find("#[api(get"))
    if at < 0:
        raise SystemExit("no GET handler with a Json response in the handler file")
    at += len("-> Result<Json<")
    end = text.find(">,", at)
    return text[:at] + "Vec<" + text[at:end] + ">" + text[end:]


def session(vantrel, root, handler, idle=False):
    uri_root = "file://" + root
    uri = "file://" + handler
    with open(handler) as source:
        text = source.read()
    env = dict(os.environ, VANTREL_RUST_ANALYZER="off")
    server = subprocess.Popen([vantrel, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    send = lambda m: (server.stdin.write(frame(m)), server.stdin.flush())
    hover = lambda i: {"jsonrpc": "2.0", "id": i, "method": "textDocument/hover",
                       "params": {"textDocument": {"uri": uri}, "position": {"line": 0, "character": 0}}}
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"rootUri": uri_root, "capabilities": {}}})
    send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    send(hover(2))
    wait_for(server.stdout, lambda m: m.get("id") == 2)
    first = time.perf_counter() - start
    rss = rss_kib(server.pid)
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "rust", "version": 1, "text": text}}})
    send(hover(3))
    wait_for(server.stdout, lambda m: m.get("id") == 3)
    line, character = handler_name_position(text)
    lookups = {}
    for method in ("hover", "definition", "references"):
        times = []
        for i in range(REQUESTS):
            request_id = f"{method}-{i}"
            start = time.perf_counter()
            send({"jsonrpc": "2.0", "id": request_id, "method": f"textDocument/{method}",
                  "params": {"textDocument": {"uri": uri}, "position": {"line": line, "character": character},
                             "context": {"includeDeclaration": True}}})
            answer = wait_for(server.stdout, lambda m: m.get("id") == request_id)
            times.append(time.perf_counter() - start)
            if answer.get("result") is None:
                raise SystemExit(f"{method} found nothing on the handler's name")
        lookups[method] = statistics.median(times)
    # One handler's response type changes (Json<T> becomes Json<Vec<T>>):
    # the rebuild runs before the next request is answered.
    retyped = with_list_response(text)
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didChange",
          "params": {"textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": retyped}]}})
    send(hover(5))
    wait_for(server.stdout, lambda m: m.get("id") == 5)
    retype = time.perf_counter() - start
    broken = text.replace("#[api(get", "#[api(fetch", 1)
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didChange",
          "params": {"textDocument": {"uri": uri, "version": 3}, "contentChanges": [{"text": broken}]}})
    wait_for(server.stdout, lambda m: m.get("method") == "textDocument/publishDiagnostics"
             and m["params"]["uri"] == uri and m["params"]["diagnostics"])
    edit = time.perf_counter() - start
    idle_rss = None
    if idle:
        for version in range(4, 12):
            send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                  "params": {"textDocument": {"uri": uri, "version": version},
                             "contentChanges": [{"text": retyped if version % 2 else text}]}})
            send(hover(100 + version))
            wait_for(server.stdout, lambda m: m.get("id") == 100 + version)
        time.sleep(IDLE_SECONDS)
        idle_rss = rss_kib(server.pid)
    send({"jsonrpc": "2.0", "id": 4, "method": "shutdown"})
    send({"jsonrpc": "2.0", "method": "exit"})
    server.stdin.close()
    server.wait()
    return first, retype, edit, rss, idle_rss, lookups


TIMED_RA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "timed_ra.py")
KEYSTROKES = 20


def typing_burst(command, root, handler, env):
    """Starts `command` as a language server, opens `handler`, types
    KEYSTROKES characters into it 50 ms apart, then asks for a completion at
    the cursor and returns the completion's round trip in seconds."""
    uri = "file://" + handler
    with open(handler) as source:
        text = source.read()
    server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    send = lambda m: (server.stdin.write(frame(m)), server.stdin.flush())
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
          "params": {"rootUri": "file://" + root, "capabilities": {}}})
    wait_for(server.stdout, lambda m: m.get("id") == 1)
    send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "rust", "version": 1, "text": text}}})
    # The analysis of the workspace is up before the typing starts (the
    # tool's part of a hover waits for it; rust-analyzer alone refuses it).
    send({"jsonrpc": "2.0", "id": 2, "method": "textDocument/hover",
          "params": {"textDocument": {"uri": uri}, "position": {"line": 0, "character": 0}}})
    wait_for(server.stdout, lambda m: m.get("id") == 2)
    typed = text + "\n// "
    for version in range(2, KEYSTROKES + 2):
        typed += "x"
        send({"jsonrpc": "2.0", "method": "textDocument/didChange",
              "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [{"text": typed}]}})
        time.sleep(0.05)
    lines = typed.split("\n")
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "id": 3, "method": "textDocument/completion",
          "params": {"textDocument": {"uri": uri}, "position": {"line": len(lines) - 1, "character": len(lines[-1])}}})
    answer = wait_for(server.stdout, lambda m: m.get("id") == 3)
    elapsed = time.perf_counter() - start
    if "result" not in answer:
        raise SystemExit(f"the completion was refused: {answer}")
    send({"jsonrpc": "2.0", "id": 4, "method": "shutdown"})
    wait_for(server.stdout, lambda m: m.get("id") == 4)
    send({"jsonrpc": "2.0", "method": "exit"})
    server.stdin.close()
    server.wait()
    return elapsed


def cold_check(vantrel, root):
    start = time.perf_counter()
    subprocess.run([vantrel, "--root", root, "check"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    vantrel, root, runs = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    handler = handler_file(root)
    firsts, retypes, edits, checks, rss, idle_rss = [], [], [], [], 0, 0
    lookups = {"hover": [], "definition": [], "references": []}
    for run in range(runs):
        checks.append(cold_check(vantrel, root))
        first, retype, edit, kib, idle_kib, times = session(vantrel, root, handler, idle=run == 0)
        idle_rss = idle_kib or idle_rss
        retypes.append(retype)
        for method, median in times.items():
            lookups[method].append(median)
        firsts.append(first)
        edits.append(edit)
        rss = max(rss, kib)
    check = statistics.median(checks) * 1000
    first = statistics.median(firsts) * 1000
    edit = statistics.median(edits) * 1000
    retype = statistics.median(retypes) * 1000
    print(f"  {'vantrel check (cold)':30} {check:8.1f} ms")
    print(f"  {'lsp: initialize -> snapshot':30} {first:8.1f} ms  {first / check:.2f}x of the cold check")
    print(f"  {'lsp: didChange (retype) -> next':30} {retype:8.1f} ms  {retype / check:.2f}x of the cold check")
    print(f"  {'lsp: didChange -> diagnostics':30} {edit:8.1f} ms  {edit / check:.2f}x of the cold check")
    print(f"  {'lsp: resident after snapshot':30} {rss:8d} KiB")
    print(f"  {'lsp: resident idle after edits':30} {idle_rss:8d} KiB  ({IDLE_SECONDS} s after the tenth edit)")
    for method, medians in lookups.items():
        value = statistics.median(medians) * 1000
        print(f"  {'lsp: ' + method + ' (clean)':30} {value:8.3f} ms  {value / check:.4f}x of the cold check")

    # The two sides take turns, so that neither is favoured by the host's drift.
    proxied, alone = [], []
    env = dict(os.environ, VANTREL_RUST_ANALYZER=TIMED_RA)
    for _ in range(runs):
        proxied.append(typing_burst([vantrel, "lsp"], root, handler, env))
        alone.append(typing_burst([sys.executable, TIMED_RA], root, handler, env))
    through = statistics.median(proxied) * 1000
    direct = statistics.median(alone) * 1000
    print(f"  {'burst -> completion, alone':30} {direct:8.1f} ms  (rust-analyzer stand-in)")
    print(f"  {'burst -> completion, via lsp':30} {through:8.1f} ms  {through / direct:.2f}x of rust-analyzer alone")


if __name__ == "__main__":
    main()
