// The plugin against a running `vantrel lsp` (without rust-analyzer) on a
// copy of the cross-language fixture: hover text and the Rust definition
// from the server's real snapshot, a Rust field rename whose TypeScript
// property uses the server asks the plugin for, and a rename done in
// TypeScript that lands in the Rust sources on disk, after which the plugin
// saves the renamed app file when the server asks.
//
// Usage: node --test lsp_plugin.test.mjs, with VANTREL_BIN (the binary) and
// VANTREL_NODE_MODULES (typescript and effect) in the environment.
import assert from "node:assert/strict"
import { execFileSync } from "node:child_process"
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs"
import os from "node:os"
import path from "node:path"
import { pathToFileURL } from "node:url"
import { after, before, test } from "node:test"
import { fileURLToPath } from "node:url"
import { startLsp } from "./lsp_client.mjs"
import { lineOffset, startTsserver } from "./tsserver_client.mjs"

const here = path.dirname(fileURLToPath(import.meta.url))
const repo = path.resolve(here, "../../..")
const binary = process.env.VANTREL_BIN
const nodeModules = process.env.VANTREL_NODE_MODULES || path.join(repo, "node_modules")
const tsserverJs = path.join(nodeModules, "typescript/lib/tsserver.js")
const runtime = path.join(repo, "packages/effect-runtime")

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
// Waits for a condition the other processes make true; the test's own
// timeout bounds it.
async function until(what, condition) {
  for (;;) {
    const value = await condition()
    if (value) return value
    await pause(50)
  }
}

function position(text, word, nth = 0) {
  let start = -1
  for (let i = 0; i <= nth; i++) start = text.indexOf(word, start + 1)
  assert.ok(start >= 0, `${word} not found`)
  return start
}

// LSP positions count UTF-16 code units from zero.
function lspPosition(text, offset) {
  const { line, offset: column } = lineOffset(text, offset)
  return { line: line - 1, character: column - 1 }
}

let ws
let lsp
let tsserver
const files = {}

before(async () => {
  ws = mkdtempSync(path.join(os.tmpdir(), "vantrel-lsp-plugin-"))
  cpSync(path.join(repo, "tests/fixtures/ls-xlang"), ws, { recursive: true })
  rmSync(path.join(ws, "target"), { recursive: true, force: true })
  files.main = path.join(ws, "app/src/main.ts")
  files.handlers = path.join(ws, "crates/api/src/handlers.rs")
  files.lib = path.join(ws, "crates/api/src/lib.rs")
  // The fixture's app is written for usage scanning; this one type-checks
  // against the generated package, as the TypeScript server needs.
  writeFileSync(
    files.main,
    [
      'import { users, type User } from "@demo/api";',
      "",
      'export const load = () => ["é", users.getUser({ id: 1 })];',
      "export const again = () => users.getUser({ id: 2 });",
      "export const shown = (u: User) => u.displayName;",
      "",
    ].join("\n"),
  )
  mkdirSync(path.join(ws, "node_modules/@vantrel"), { recursive: true })
  symlinkSync(path.join(repo, "packages/typescript-plugin"), path.join(ws, "node_modules/@vantrel/typescript-plugin"))
  writeFileSync(
    path.join(ws, "app/tsconfig.json"),
    JSON.stringify({
      compilerOptions: {
        strict: true,
        noEmit: true,
        target: "ES2022",
        module: "ESNext",
        moduleResolution: "bundler",
        skipLibCheck: true,
        types: [],
        plugins: [{ name: "@vantrel/typescript-plugin" }],
        paths: {
          "@demo/api": ["../target/vantrel/packages/@demo/api/index.ts"],
          "@vantrel/effect-runtime": [path.join(runtime, "src/index.ts")],
          "@vantrel/effect-runtime/compat": [path.join(runtime, "src/compat.ts")],
          effect: [path.join(nodeModules, "effect/dist/index.d.ts")],
          "effect/*": [path.join(nodeModules, "effect/dist/*")],
        },
      },
      include: ["src", "../target/vantrel/packages/@demo/api"],
    }),
  )
  execFileSync(binary, ["generate"], { cwd: ws, stdio: "inherit" })
  files.schemas = path.join(ws, "target/vantrel/packages/@demo/api/schemas.ts")

  lsp = startLsp(binary, ws, { VANTREL_RUST_ANALYZER: "off" })
  const init = await lsp.request("initialize", {
    processId: process.pid,
    rootUri: pathToFileURL(ws).href,
    capabilities: { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } },
  })
  assert.ok(init.result, JSON.stringify(init.error))
  lsp.notify("initialized", {})
  // A first request makes the server build its state and send the snapshot.
  const handlers = readFileSync(files.handlers, "utf8")
  await lsp.request("textDocument/hover", {
    textDocument: { uri: pathToFileURL(files.handlers).href },
    position: lspPosition(handlers, position(handlers, "get_user")),
  })
  await until("ls.json", () => existsSync(path.join(ws, "target/vantrel/ls.json")))

  tsserver = startTsserver(tsserverJs, { probe: ws, logFile: path.join(ws, "tsserver.log") })
  tsserver.notify("open", { file: files.main })
})

after(async () => {
  if (tsserver) await tsserver.exit()
  if (lsp) await lsp.shutdown()
  rmSync(ws, { recursive: true, force: true })
})

function at(file, word, nth = 0) {
  const text = readFileSync(file, "utf8")
  return { file, ...lineOffset(text, position(text, word, nth) + 1) }
}

test("quick info on an app call shows the server's hover text", async () => {
  const where = at(files.main, "getUser", 0)
  const answer = await until("the snapshot", async () => {
    const info = await tsserver.request("quickinfo", where)
    return info.body && info.body.documentation.includes("**GET /users/{id}**") ? info : null
  })
  assert.match(answer.body.documentation, /Fetches one user\./)
})

test("definition from an app call reaches the Rust handler", async () => {
  const answer = await tsserver.request("definition", at(files.main, "getUser", 0))
  const handlers = readFileSync(files.handlers, "utf8")
  const start = position(handlers, "get_user")
  const rust = answer.body.filter((d) => d.file === files.handlers)
  assert.deepEqual(
    rust.map((d) => [d.start, d.end]),
    [[lineOffset(handlers, start), lineOffset(handlers, start + "get_user".length)]],
  )
})

test("renaming a Rust field asks the plugin for the TypeScript property uses", async () => {
  const handlers = readFileSync(files.handlers, "utf8")
  const answer = await lsp.request("textDocument/rename", {
    textDocument: { uri: pathToFileURL(files.handlers).href },
    position: lspPosition(handlers, position(handlers, "display_name")),
    newName: "full_name",
  })
  assert.ok(answer.result, JSON.stringify(answer.error))
  const main = readFileSync(files.main, "utf8")
  const edits = answer.result.documentChanges.filter((d) => d.textDocument.uri === pathToFileURL(files.main).href)
  const use = position(main, "u.displayName") + 2
  assert.deepEqual(
    edits.flatMap((d) => d.edits),
    [{ newText: "fullName", range: { start: lspPosition(main, use), end: lspPosition(main, use + "displayName".length) } }],
  )
  assert.ok(
    answer.result.documentChanges.every((d) => !d.textDocument.uri.includes("/target/vantrel/")),
    "nothing in the generated package",
  )
})

test("a rename done in TypeScript lands in the Rust sources", async () => {
  const answer = await tsserver.request("rename", at(files.main, "getUser", 0))
  assert.ok(answer.success, answer.message)
  assert.deepEqual(answer.body.locs.map((group) => group.file), [files.main])
  tsserver.notify("updateOpen", {
    changedFiles: answer.body.locs.map((group) => ({
      fileName: group.file,
      textChanges: group.locs.map((l) => ({ start: l.start, end: l.end, newText: "fetchUser" })),
    })),
  })
  await tsserver.request("quickinfo", at(files.main, "load"))
  await until("the Rust edit", () => /pub async fn fetch_user\(/.test(readFileSync(files.handlers, "utf8")))
  assert.match(readFileSync(files.lib, "utf8"), /endpoint\(handlers::fetch_user\)/)
  assert.match(readFileSync(files.handlers, "utf8"), /endpoint\(fetch_user\)/)
  // The server regenerates the client from the renamed Rust code.
  const client = path.join(ws, "target/vantrel/packages/@demo/api/endpoints/users.ts")
  await until("the regenerated client", () => readFileSync(client, "utf8").includes("export const fetchUser ="))
  // The app's buffer was edited, not saved; the server asks the plugin's
  // editor session to save it, so the disk agrees with the package.
  await until("the saved app file", () => readFileSync(files.main, "utf8").includes("users.fetchUser({ id: 2 })"))
  assert.doesNotMatch(readFileSync(files.main, "utf8"), /getUser/)
})
