#!/usr/bin/env node
// A scripted stand-in for rust-analyzer, so that the proxy's tests can watch
// what it forwards. It speaks framed JSON-RPC on stdin/stdout and appends
// every message it receives, with its own pid, to $STANDIN_LOG (one JSON
// object a line). Behaviour from the environment:
//   STANDIN_CONFIG_ITEMS=N  ask "workspace/configuration" with N items before
//                           answering initialize
//   STANDIN_EXIT_AFTER=S    exit with status 3 after S seconds
//   STANDIN_REFERENCES=JSON answer references with this list of locations
//   STANDIN_RENAME=JSON     answer rename with this workspace edit
//   STANDIN_HOVER_KIND=K    answer hover with this markup kind ("markdown" unless set)
//   STANDIN_RENAME_REFUSE=N answer a rename to the new name N with an error
//   STANDIN_EXIT_ON_RENAME=1 exit with status 3 instead of answering a rename
// Answers: initialize with fixed capabilities, hover/references/rename with
// fixed results, shutdown with null; "custom/never" is never answered. A
// didOpen is answered with one published diagnostic for that document.
import { appendFileSync } from "node:fs";

const log = process.env.STANDIN_LOG;
const record = (message) => {
  if (log) appendFileSync(log, JSON.stringify({ pid: process.pid, message }) + "\n");
};
const send = (message) => {
  const body = Buffer.from(JSON.stringify({ jsonrpc: "2.0", ...message }), "utf8");
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
};

if (process.env.STANDIN_EXIT_AFTER) {
  setTimeout(() => process.exit(3), Number(process.env.STANDIN_EXIT_AFTER) * 1000);
}

let pendingInit = null;
const handle = (message) => {
  record(message);
  const { id, method, params } = message;
  if (method === "initialize") {
    const items = Number(process.env.STANDIN_CONFIG_ITEMS || 0);
    if (items > 0) {
      pendingInit = id;
      send({ id: "standin-config", method: "workspace/configuration", params: { items: Array(items).fill({ section: "rust-analyzer" }) } });
      return;
    }
    send({ id, result: { capabilities: { hoverProvider: true, definitionProvider: true }, serverInfo: { name: "standin" } } });
  } else if (id === "standin-config" && method === undefined) {
    send({ id: pendingInit, result: { capabilities: { hoverProvider: true, definitionProvider: true }, serverInfo: { name: "standin" } } });
  } else if (method === "textDocument/hover") {
    send({ id, result: { contents: { kind: process.env.STANDIN_HOVER_KIND || "markdown", value: "standin hover" } } });
  } else if (method === "textDocument/references") {
    const fixed = process.env.STANDIN_REFERENCES;
    send({ id, result: fixed ? JSON.parse(fixed) : [{ uri: params.textDocument.uri, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } } }] });
  } else if (method === "textDocument/rename" && process.env.STANDIN_EXIT_ON_RENAME) {
    process.exit(3);
  } else if (method === "textDocument/rename" && params.newName === process.env.STANDIN_RENAME_REFUSE) {
    send({ id, error: { code: -32602, message: "standin refuses the rename" } });
  } else if (method === "textDocument/rename") {
    send({ id, result: process.env.STANDIN_RENAME ? JSON.parse(process.env.STANDIN_RENAME) : { changes: {} } });
  } else if (method === "shutdown") {
    send({ id, result: null });
  } else if (method === "exit") {
    process.exit(0);
  } else if (method === "textDocument/didOpen") {
    send({
      method: "textDocument/publishDiagnostics",
      params: {
        uri: params.textDocument.uri,
        version: params.textDocument.version,
        diagnostics: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } }, message: "standin diagnostic", source: "rust-analyzer" }],
      },
    });
  } else if (id !== undefined && method !== undefined && method !== "custom/never") {
    send({ id, result: null });
  }
};

let buffer = Buffer.alloc(0);
process.stdin.on("data", (chunk) => {
  buffer = Buffer.concat([buffer, chunk]);
  for (;;) {
    const end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const match = /Content-Length: *(\d+)/i.exec(buffer.subarray(0, end).toString("utf8"));
    const length = Number(match[1]);
    if (buffer.length < end + 4 + length) return;
    const body = buffer.subarray(end + 4, end + 4 + length).toString("utf8");
    buffer = buffer.subarray(end + 4 + length);
    handle(JSON.parse(body));
  }
});
process.stdin.on("end", () => process.exit(0));
