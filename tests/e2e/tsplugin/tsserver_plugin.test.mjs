// @vantrel/typescript-plugin inside the real TypeScript server, against a
// stand-in for the language server's hub: hover text and Rust definitions
// from the snapshot, rename-location queries answered by TypeScript, renames
// of generated items kept to the application and reported once they land,
// open buffers saved when the server asks, a restarted server found again,
// and plain TypeScript without a server.
//
// Usage: node --test tsserver_plugin.test.mjs (VANTREL_NODE_MODULES names the
// node_modules holding typescript; the repository's by default).
import assert from "node:assert/strict"
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from "node:fs"
import os from "node:os"
import path from "node:path"
import { after, before, describe, test } from "node:test"
import { fileURLToPath } from "node:url"
import { startFakeHub } from "./fake_hub.mjs"
import { lineOffset, startTsserver } from "./tsserver_client.mjs"

const here = path.dirname(fileURLToPath(import.meta.url))
const repo = path.resolve(here, "../../..")
const nodeModules = process.env.VANTREL_NODE_MODULES || path.join(repo, "node_modules")
const tsserverJs = path.join(nodeModules, "typescript/lib/tsserver.js")
const pluginDir = path.join(repo, "packages/typescript-plugin")

const API_TS = `/** Fetches a book. */
export function getBook(id: string): Book {
  return { title: id }
}

export interface Book {
  readonly title: string
}
`
// The package's index re-exports what its modules declare, as generated
// packages do.
const INDEX_TS = `export { getBook } from "./api"
export type { Book } from "./api"
`
const MAIN_TS = `import { getBook, type Book } from "../target/vantrel/packages/demo/index"

const book: Book = getBook("1")
console.log(book.title)
export const again = getBook("2").title
`
// The non-ASCII text before the items makes UTF-16 and byte columns differ.
const LIB_RS = `//! Bücher 📚 and their API.
pub async fn get_book() {}

pub struct Book {
    pub title: String,
}
`

// A project laid out like a workspace: the generated package under
// target/vantrel/packages, the app beside it, the Rust crate it comes from.
function makeProject() {
  const root = mkdtempSync(path.join(os.tmpdir(), "vantrel-tsplugin-"))
  const generated = path.join(root, "target/vantrel/packages/demo")
  mkdirSync(generated, { recursive: true })
  mkdirSync(path.join(root, "app"))
  mkdirSync(path.join(root, "crates/api/src"), { recursive: true })
  mkdirSync(path.join(root, "node_modules/@vantrel"), { recursive: true })
  symlinkSync(pluginDir, path.join(root, "node_modules/@vantrel/typescript-plugin"))
  writeFileSync(
    path.join(root, "tsconfig.json"),
    JSON.stringify({
      compilerOptions: {
        strict: true,
        noEmit: true,
        target: "ES2022",
        module: "ESNext",
        moduleResolution: "bundler",
        types: [],
        plugins: [{ name: "@vantrel/typescript-plugin" }],
      },
      include: ["app", "target/vantrel/packages/demo"],
    }),
  )
  const files = {
    api: path.join(generated, "api.ts"),
    index: path.join(generated, "index.ts"),
    main: path.join(root, "app/main.ts"),
    rust: path.join(root, "crates/api/src/lib.rs"),
  }
  writeFileSync(files.api, API_TS)
  writeFileSync(files.index, INDEX_TS)
  writeFileSync(files.main, MAIN_TS)
  writeFileSync(files.rust, LIB_RS)
  return { root, generated, files }
}

function wordPattern(word) {
  return new RegExp(`(?<![\\w$])${word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}(?![\\w$])`, "g")
}

// The UTF-16 range of the nth occurrence (from 0) of a word in a text.
function rangeOf(text, word, nth = 0) {
  const matches = [...text.matchAll(wordPattern(word))]
  assert.ok(matches.length > nth, `${word} #${nth} not found`)
  return { start: matches[nth].index, end: matches[nth].index + word.length }
}

function renamed(text, from, to) {
  return text.replace(wordPattern(from), to)
}

const SYMBOLS = { getBook: "endpoint:00000000000000a1", Book: "type:00000000000000b2", title: "field:00000000000000c3" }

function snapshotFor(project, hoverSuffix = "") {
  const mark = (word, nth, kind, symbol, rustWord) => {
    const { start, end } = rangeOf(API_TS, word, nth)
    const target = rangeOf(LIB_RS, rustWord)
    return {
      end,
      file: project.files.api,
      hover: `**${rustWord}** from Rust${hoverSuffix}`,
      kind,
      start,
      symbol,
      target: { end: target.end, file: project.files.rust, start: target.start },
    }
  }
  return {
    generatedDirs: [project.generated],
    generation: 1,
    marks: [
      mark("getBook", 0, "Endpoint", SYMBOLS.getBook, "get_book"),
      mark("Book", 1, "Type", SYMBOLS.Book, "Book"),
      mark("title", 1, "Field", SYMBOLS.title, "title"),
    ],
    method: "snapshot",
  }
}

function at(file, text, word, nth = 0) {
  return { file, ...lineOffset(text, rangeOf(text, word, nth).start + 1) }
}

function documentationText(body) {
  return typeof body.documentation === "string" ? body.documentation : body.documentation.map((p) => p.text).join("")
}

describe("with a language server", () => {
  let project
  let hub
  let tsserver
  before(async () => {
    project = makeProject()
    hub = await startFakeHub(project.root, snapshotFor(project))
    tsserver = startTsserver(tsserverJs, { probe: project.root, logFile: path.join(project.root, "tsserver.log") })
    // Editors ask for renames that keep other names stable with aliases.
    await tsserver.request("configure", { preferences: { providePrefixAndSuffixTextForRename: true } })
    tsserver.notify("open", { file: project.files.main })
    await hub.synced()
  })
  after(async () => {
    await tsserver.exit()
    await hub.close()
    rmSync(project.root, { recursive: true, force: true })
  })

  test("a plugin session and an editor session say hello with the announced token", async () => {
    await hub.editorConnected()
    const kinds = hub.hellos.map((hello) => hello.kind ?? "plugin").sort()
    assert.deepEqual(kinds, ["editor", "plugin"])
    assert.ok(hub.hellos.every((hello) => hello.method === "hello" && hello.token === hub.token), JSON.stringify(hub.hellos))
  })

  const hovers = [
    ["an app call of a generated function", "main", "getBook", 1, /Fetches a book\.\n\n\*\*get_book\*\* from Rust$/],
    ["the generated declaration itself", "api", "getBook", 0, /\*\*get_book\*\* from Rust$/],
    ["an app read of a generated property", "main", "title", 0, /^\*\*title\*\* from Rust$/],
    ["an app use of a generated type", "main", "Book", 1, /^\*\*Book\*\* from Rust$/],
  ]
  for (const [name, which, word, nth, expected] of hovers) {
    test(`quick info adds the hover text on ${name}`, async () => {
      const text = which === "main" ? MAIN_TS : API_TS
      const answer = await tsserver.request("quickinfo", at(project.files[which], text, word, nth))
      assert.ok(answer.success, answer.message)
      assert.match(documentationText(answer.body), expected)
    })
  }

  test("quick info elsewhere is TypeScript's own", async () => {
    const answer = await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "console"))
    assert.ok(answer.success)
    assert.doesNotMatch(documentationText(answer.body), /from Rust/)
  })

  for (const command of ["definition", "definitionAndBoundSpan"]) {
    for (const [which, word, nth, rustWord] of [
      ["main", "getBook", 1, "get_book"],
      ["api", "getBook", 0, "get_book"],
      ["main", "title", 1, "title"],
    ]) {
      test(`${command} from ${which}'s ${word} offers the Rust declaration next to TypeScript's`, async () => {
        const text = which === "main" ? MAIN_TS : API_TS
        const answer = await tsserver.request(command, at(project.files[which], text, word, nth))
        assert.ok(answer.success, answer.message)
        const definitions = command === "definition" ? answer.body : answer.body.definitions
        const rust = definitions.filter((d) => d.file === project.files.rust)
        const target = rangeOf(LIB_RS, rustWord)
        assert.deepEqual(
          rust.map((d) => [d.start, d.end]),
          [[lineOffset(LIB_RS, target.start), lineOffset(LIB_RS, target.end)]],
        )
        assert.ok(definitions.some((d) => d.file === project.files.api), "TypeScript's own definition stays")
      })
    }
  }

  test("a renameLocations query is answered with TypeScript's rename locations", async () => {
    const result = await hub.query(project.files.api, rangeOf(API_TS, "title: string").start)
    const expected = [
      { file: project.files.api, ...rangeOf(API_TS, "title", 0) },
      { file: project.files.api, ...rangeOf(API_TS, "title", 1) },
      { file: project.files.main, ...rangeOf(MAIN_TS, "title", 0) },
      { file: project.files.main, ...rangeOf(MAIN_TS, "title", 1) },
    ].map(({ file, start, end }) => ({ file, start, length: end - start }))
    const key = (l) => `${l.file}:${l.start}`
    assert.deepEqual([...result].sort((a, b) => key(a).localeCompare(key(b))), expected.sort((a, b) => key(a).localeCompare(key(b))))
  })

  test("a query about a file outside the program gets an empty list", async () => {
    assert.deepEqual(await hub.query(path.join(project.root, "elsewhere.ts"), 3), [])
  })

  // Applies tsserver-style edits ({fileName, textChanges}) to open files.
  function applyEdits(edits) {
    tsserver.notify("updateOpen", {
      changedFiles: edits.map((e) => ({ fileName: e.fileName, textChanges: e.textChanges })),
    })
  }

  test("a rename followed by some other edit is not reported", async () => {
    const answer = await tsserver.request("rename", at(project.files.main, MAIN_TS, "title", 0))
    assert.ok(answer.success, answer.message)
    assert.deepEqual(answer.body.locs.map((group) => group.file), [project.files.main])
    const group = answer.body.locs[0]
    assert.equal(group.locs.length, 2)
    // Only one of the two places gets the new name.
    applyEdits([{ fileName: group.file, textChanges: [{ ...group.locs[0], newText: "heading" }] }])
    await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "console"))
    // Whatever the plugin sent before answering this query has arrived.
    await hub.synced()
    assert.equal(hub.received.filter((m) => m.method === "renameLanded").length, 0)
    // Back to the original text for the tests that follow.
    const end = lineOffset(MAIN_TS.replace(".title)", ".heading)"), MAIN_TS.length + 2)
    applyEdits([{ fileName: project.files.main, textChanges: [{ start: { line: 1, offset: 1 }, end, newText: MAIN_TS }] }])
  })

  test("renaming a generated function in the app edits only the app and reports the landed rename", async () => {
    const answer = await tsserver.request("rename", at(project.files.main, MAIN_TS, "getBook", 1))
    assert.ok(answer.success, answer.message)
    assert.ok(answer.body.info.canRename, JSON.stringify(answer.body.info))
    const files = answer.body.locs.map((l) => l.file)
    assert.deepEqual(files, [project.files.main])
    assert.equal(answer.body.locs[0].locs.length, 3)
    // The import is renamed, not aliased: the item itself gets the new name.
    assert.ok(answer.body.locs[0].locs.every((l) => !l.prefixText && !l.suffixText), JSON.stringify(answer.body.locs))
    // The editor applies the edits with the name the user typed.
    applyEdits(
      answer.body.locs.map((group) => ({
        fileName: group.file,
        textChanges: group.locs.map((l) => ({ start: l.start, end: l.end, newText: "fetchBook" })),
      })),
    )
    await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "console"))
    const landed = await hub.waitFor((m) => m.method === "renameLanded")
    assert.deepEqual(landed, { files: [project.files.main], method: "renameLanded", newName: "fetchBook", symbol: SYMBOLS.getBook })
    await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "console"))
    await hub.synced()
    assert.equal(hub.received.filter((m) => m.method === "renameLanded").length, 1, "reported once")
  })

  test("the vantrel.rename command answers the app edits and reports the rename once applied", async () => {
    const current = renamed(MAIN_TS, "getBook", "fetchBook")
    const refused = await tsserver.request("vantrel.rename", { ...at(project.files.main, current, "Book", 1), newName: "2fast" })
    assert.deepEqual(refused.body.edits, [])
    assert.match(refused.body.message, /not a valid identifier/)
    const answer = await tsserver.request("vantrel.rename", { ...at(project.files.main, current, "Book", 1), newName: "Volume" })
    assert.ok(answer.success, answer.message)
    assert.equal(answer.body.symbol, SYMBOLS.Book)
    assert.deepEqual(answer.body.edits.map((e) => e.fileName), [project.files.main])
    assert.equal(answer.body.edits[0].textChanges.length, 2)
    assert.ok(answer.body.edits[0].textChanges.every((c) => c.newText === "Volume"))
    assert.equal(hub.received.filter((m) => m.symbol === SYMBOLS.Book).length, 0, "nothing is reported before the edits land")
    applyEdits(answer.body.edits)
    await tsserver.request("quickinfo", at(project.files.main, current, "console"))
    const landed = await hub.waitFor((m) => m.method === "renameLanded" && m.symbol === SYMBOLS.Book)
    assert.deepEqual(landed, { files: [project.files.main], method: "renameLanded", newName: "Volume", symbol: SYMBOLS.Book })
  })

  test("a restarted server is found through ls.json and its snapshot used", async () => {
    await hub.close()
    const restarted = await startFakeHub(project.root, snapshotFor(project, " (restarted)"))
    try {
      await tsserver.request("quickinfo", at(project.files.api, API_TS, "getBook"))
      await restarted.synced()
      const answer = await tsserver.request("quickinfo", at(project.files.api, API_TS, "getBook"))
      assert.match(documentationText(answer.body), /from Rust \(restarted\)$/)
    } finally {
      hub = restarted
    }
  })

  test("a query about a generated file rewritten on disk is answered from its new text", async () => {
    const regenerated = `// regenerated\n${API_TS}`
    writeFileSync(project.files.api, regenerated)
    const result = await hub.query(project.files.api, rangeOf(regenerated, "title", 1).start)
    const generated = result.filter((l) => l.file === project.files.api).map((l) => l.start).sort((a, b) => a - b)
    assert.deepEqual(generated, [rangeOf(regenerated, "title", 0).start, rangeOf(regenerated, "title", 1).start])
  })
})

describe("saving what the server asks to save", () => {
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
  // Waits for the plugin's asynchronous write; the test's timeout bounds it.
  async function until(condition) {
    while (!condition()) await pause(20)
  }
  const disk = (file) => readFileSync(file, "utf8")

  let project
  let hub
  let tsserver
  let other
  before(async () => {
    project = makeProject()
    other = path.join(project.root, "app/other.ts")
    writeFileSync(other, "export const other = 1\n")
    hub = await startFakeHub(project.root, snapshotFor(project))
    tsserver = startTsserver(tsserverJs, { probe: project.root, logFile: path.join(project.root, "tsserver.log") })
    tsserver.notify("open", { file: project.files.main })
    tsserver.notify("open", { file: other })
    await hub.synced()
    await hub.editorConnected()
  })
  after(async () => {
    await tsserver.exit()
    await hub.close()
    rmSync(project.root, { recursive: true, force: true })
  })

  // Replaces the whole text of an open buffer, as an editor does without
  // saving; the answered request after it means the server has applied it.
  async function edit(file, before, after) {
    const end = lineOffset(before, before.length)
    tsserver.notify("updateOpen", {
      changedFiles: [{ fileName: file, textChanges: [{ start: { line: 1, offset: 1 }, end, newText: after }] }],
    })
    await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "getBook"))
  }

  test("the named open buffers reach the disk; other buffers and files not open stay as they are", async () => {
    const renamedMain = renamed(MAIN_TS, "getBook", "fetchBook")
    await edit(project.files.main, MAIN_TS, renamedMain)
    await edit(other, "export const other = 1\n", "export const other = 2\n")
    const ghost = path.join(project.root, "app/ghost.ts")
    hub.toEditors(JSON.stringify({ files: [project.files.main, ghost], method: "saveFiles" }))
    await until(() => disk(project.files.main) === renamedMain)
    assert.equal(existsSync(ghost), false)

    // Lines the plugin cannot use change nothing and end nothing: a later
    // request is still served, and a query still answered.
    hub.toEditors(
      "saveFiles",
      "null",
      JSON.stringify({ method: "saveFiles" }),
      JSON.stringify({ files: project.files.main, method: "saveFiles" }),
      JSON.stringify({ files: [7, null, { file: other }, ""], method: "saveFiles" }),
    )
    const again = renamed(renamedMain, "fetchBook", "loadBook")
    await edit(project.files.main, renamedMain, again)
    hub.toEditors(JSON.stringify({ files: [project.files.main], method: "saveFiles" }))
    // The writes of one request wait for those of the previous ones, so once
    // this one is on disk, a wrong write of other.ts would be there too.
    await until(() => disk(project.files.main) === again)
    assert.equal(disk(other), "export const other = 1\n")
    assert.deepEqual(await hub.query(path.join(project.root, "elsewhere.ts"), 0), [])
  })
})

describe("without a language server", () => {
  const cases = [
    ["no ls.json", () => {}],
    [
      "an ls.json whose server is gone",
      (root) => {
        mkdirSync(path.join(root, "target/vantrel"), { recursive: true })
        writeFileSync(path.join(root, "target/vantrel/ls.json"), JSON.stringify({ pid: 1, port: 1, token: "ab", version: "0.0.11" }))
      },
    ],
  ]
  for (const [name, prepare] of cases) {
    test(`${name}: TypeScript's own answers`, async () => {
      const project = makeProject()
      prepare(project.root)
      const logFile = path.join(project.root, "tsserver.log")
      const tsserver = startTsserver(tsserverJs, { probe: project.root, logFile })
      try {
        tsserver.notify("open", { file: project.files.main })
        const info = await tsserver.request("quickinfo", at(project.files.main, MAIN_TS, "getBook", 1))
        assert.equal(documentationText(info.body), "Fetches a book.")
        const definition = await tsserver.request("definition", at(project.files.main, MAIN_TS, "getBook", 1))
        assert.deepEqual(definition.body.map((d) => d.file), [project.files.api])
        const rename = await tsserver.request("rename", at(project.files.main, MAIN_TS, "getBook", 1))
        assert.deepEqual(
          rename.body.locs.map((l) => l.file).sort(),
          [project.files.api, project.files.index, project.files.main].sort(),
        )
        const command = await tsserver.request("vantrel.rename", { ...at(project.files.main, MAIN_TS, "getBook", 1), newName: "x" })
        assert.deepEqual(command.body.edits, [])
        const diagnostics = await tsserver.request("semanticDiagnosticsSync", { file: project.files.main })
        assert.deepEqual(diagnostics.body, [])
      } finally {
        await tsserver.exit()
      }
      const log = readFileSync(logFile, "utf8")
      assert.match(log, /Plugin validation succeeded/)
      assert.doesNotMatch(log, /\[vantrel\] .*failed:/)
      rmSync(project.root, { recursive: true, force: true })
    })
  }
})
