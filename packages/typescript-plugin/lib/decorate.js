// The language-service decorator: TypeScript's own answers, extended with
// what the vantrel language server's snapshot knows about generated items.
//
// Every extension starts from TypeScript's answer and falls back to it
// unchanged when anything goes wrong, so without a running language server
// (no snapshot) the service behaves exactly as before.
"use strict"

const { isGenerated, markAt, markCovering } = require("./snapshot")

const KIND_BY_MARK = {
  Endpoint: "function",
  Type: "type",
  Error: "class",
  ErrorVariant: "class",
  EnumVariant: "enum member",
  Field: "property",
  FieldKey: "property",
  Param: "parameter",
}

// The item under the position: a mark of a generated file, or, in any other
// file, the mark at the declaration TypeScript's definition leads to.
// `definitions` may pass definitions already computed for the position. The
// answer is the mark with `declaration`: TypeScript's name of the generated
// file and the position of the item's name there.
function resolveMark(index, inner, fileName, position, definitions) {
  if (isGenerated(index, fileName)) {
    const mark = markAt(index, fileName, position)
    return mark && { ...mark, declaration: { fileName, position: mark.start } }
  }
  const defs = definitions !== undefined ? definitions : inner.getDefinitionAtPosition(fileName, position)
  for (const def of defs || []) {
    if (!isGenerated(index, def.fileName)) continue
    const mark = markCovering(index, def.fileName, def.textSpan.start, def.textSpan.start + def.textSpan.length)
    if (mark !== null) return { ...mark, declaration: { fileName: def.fileName, position: def.textSpan.start } }
  }
  return null
}

function identifierAt(inner, fileName, position) {
  const program = inner.getProgram()
  const source = program && program.getSourceFile(fileName)
  if (!source) return null
  const match = /[\p{ID_Continue}$\u200c\u200d]*/uy
  let start = position
  while (start > 0 && /[\p{ID_Continue}$]/u.test(source.text[start - 1])) start--
  match.lastIndex = start
  return match.exec(source.text)[0]
}

// The generated item a rename at the position is about, or null. A local
// alias of an import (`getBook as load`) resolves to the generated item too,
// but renaming it is a rename of the alias only, so the name under the
// cursor must be the item's own name.
function renamedItem(index, inner, fileName, position) {
  const mark = resolveMark(index, inner, fileName, position)
  if (!mark) return null
  const { fileName: declFile, position: declPosition } = mark.declaration
  const own = identifierAt(inner, declFile, declPosition)
  return own && own === identifierAt(inner, fileName, position) ? mark : null
}

// The application locations of a rename of a generated item. They are
// TypeScript's locations for renaming the declaration itself, without the
// aliases TypeScript adds to keep other names stable (`getBook as
// fetchBook` in an import, `{ fetchBook as getBook }` in the package's
// re-exports): the item itself is renamed, in Rust, and regenerated under the
// new name, so every use takes the new name.
function appRenameLocations(index, inner, mark, findInStrings, findInComments, preferences) {
  const { fileName, position } = mark.declaration
  const options = { ...(preferences && typeof preferences === "object" ? preferences : {}), providePrefixAndSuffixTextForRename: false }
  const locations = inner.findRenameLocations(fileName, position, !!findInStrings, !!findInComments, options) || []
  return locations.filter((l) => !isGenerated(index, l.fileName))
}

function rustDefinition(mark, name) {
  return {
    fileName: mark.target.file,
    textSpan: { start: mark.target.start, length: mark.target.end - mark.target.start },
    kind: KIND_BY_MARK[mark.kind] || "",
    name,
    containerKind: "",
    containerName: "",
    isLocal: false,
    isAmbient: false,
    unverified: false,
    failedAliasResolution: false,
  }
}

function withRust(definitions, mark) {
  const list = definitions ? [...definitions] : []
  if (!mark || !mark.target) return definitions
  const name = list.length > 0 && list[0].name ? list[0].name : mark.symbol
  const rust = rustDefinition(mark, name)
  const duplicate = list.some(
    (d) => d.fileName === rust.fileName && d.textSpan.start === rust.textSpan.start && d.textSpan.length === rust.textSpan.length,
  )
  if (!duplicate) list.push(rust)
  return list
}

// `link` gives the snapshot and the server connection, `tracker` follows
// renames, `log` writes to the TypeScript server's log.
function decorate(inner, link, tracker, log) {
  const service = Object.create(null)
  for (const key of Object.keys(inner)) {
    const value = inner[key]
    service[key] = typeof value === "function" ? value.bind(inner) : value
  }

  // Runs an extension of TypeScript's answer; on failure the answer stays.
  function extend(what, base, extension) {
    try {
      return extension(base)
    } catch (error) {
      log(`${what} failed: ${error.stack || error}`)
      return base
    }
  }

  // Every request re-checks the announcement file and any pending rename.
  function touch() {
    try {
      link.poke()
      tracker.check()
    } catch (error) {
      log(`background check failed: ${error.stack || error}`)
    }
  }

  service.getQuickInfoAtPosition = (fileName, position, ...rest) => {
    touch()
    const base = inner.getQuickInfoAtPosition(fileName, position, ...rest)
    return extend("quick info", base, (info) => {
      const index = link.snapshot()
      if (!info || !index) return info
      const mark = resolveMark(index, inner, fileName, position)
      if (!mark || !mark.hover) return info
      const documentation = [...(info.documentation || [])]
      if (documentation.length > 0) documentation.push({ kind: "lineBreak", text: "\n\n" })
      documentation.push({ kind: "text", text: mark.hover })
      return { ...info, documentation }
    })
  }

  service.getDefinitionAtPosition = (fileName, position, ...rest) => {
    touch()
    const base = inner.getDefinitionAtPosition(fileName, position, ...rest)
    return extend("definition", base, (definitions) => {
      const index = link.snapshot()
      if (!index) return definitions
      return withRust(definitions, resolveMark(index, inner, fileName, position, definitions))
    })
  }

  service.getDefinitionAndBoundSpan = (fileName, position, ...rest) => {
    touch()
    const base = inner.getDefinitionAndBoundSpan(fileName, position, ...rest)
    return extend("definition", base, (answer) => {
      const index = link.snapshot()
      if (!index) return answer
      const mark = resolveMark(index, inner, fileName, position, answer ? answer.definitions : undefined)
      if (!mark || !mark.target) return answer
      if (answer) return { ...answer, definitions: withRust(answer.definitions, mark) }
      if (!isGenerated(index, fileName)) return answer
      return {
        definitions: withRust([], mark),
        textSpan: { start: mark.start, length: mark.end - mark.start },
      }
    })
  }

  // Renaming an item whose declaration is generated edits the application
  // only: the generated package is rewritten by the server once the Rust
  // side is renamed, and a hand edit there would be overwritten anyway.
  service.findRenameLocations = (fileName, position, ...rest) => {
    touch()
    const base = inner.findRenameLocations(fileName, position, ...rest)
    return extend("rename", base, (locations) => {
      const index = link.snapshot()
      if (!locations || !index) return locations
      const mark = renamedItem(index, inner, fileName, position)
      if (!mark) return locations
      const app = appRenameLocations(index, inner, mark, ...rest)
      tracker.expect(mark.symbol, app, null)
      return app
    })
  }

  for (const name of ["getSemanticDiagnostics", "getSyntacticDiagnostics", "getSuggestionDiagnostics"]) {
    const original = inner[name]
    if (typeof original !== "function") continue
    service[name] = (...args) => {
      touch()
      return original.apply(inner, args)
    }
  }

  service.dispose = () => {
    try {
      tracker.clear()
      link.dispose()
    } catch (error) {
      log(`dispose failed: ${error.stack || error}`)
    }
    return inner.dispose()
  }

  return service
}

module.exports = { decorate, resolveMark, renamedItem, appRenameLocations }
