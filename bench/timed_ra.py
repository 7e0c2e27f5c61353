#!/usr/bin/env python3
"""A stand-in for rust-analyzer in the language server benchmark: it answers
initialize, completion, shutdown and exit over framed JSON-RPC on stdio and
ignores everything else (the edits forwarded to it included). Each completion
takes TIMED_RA_COMPLETION_MS of work (9 by default: the real rust-analyzer's
completion on the 500-file workspace), so that a comparison with it alone
weighs the proxy's added waiting against the work a real completion costs,
not against a reply that costs nothing.
"""
import os
import sys
import time

from lsp_bench import frame, read_message

COMPLETION_SECONDS = float(os.environ.get("TIMED_RA_COMPLETION_MS", "9")) / 1000


def send(stream, message):
    stream.write(frame(dict(message, jsonrpc="2.0")))
    stream.flush()


def busy(seconds):
    # Work, not sleep: a real completion holds a core.
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


def main():
    reader, writer = sys.stdin.buffer, sys.stdout.buffer
    while True:
        try:
            message = read_message(reader)
        except EOFError:
            return
        if message.get("method") == "exit":
            return
        method, request_id = message.get("method"), message.get("id")
        if request_id is None or method is None:
            continue
        if method == "initialize":
            send(writer, {"id": request_id, "result": {"capabilities": {"completionProvider": {}},
                                                       "serverInfo": {"name": "timed-ra"}}})
        elif method == "textDocument/completion":
            busy(COMPLETION_SECONDS)
            send(writer, {"id": request_id, "result": {"isIncomplete": False, "items": []}})
        elif method == "shutdown":
            send(writer, {"id": request_id, "result": None})
        else:
            send(writer, {"id": request_id, "error": {"code": -32601, "message": "not in the stand-in"}})


if __name__ == "__main__":
    main()
