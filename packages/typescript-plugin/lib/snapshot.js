// The language server's snapshot, indexed for lookups by file and offset.
//
// A snapshot line lists every mark of the generated packages: the range of
// generated text that declares a contract item, its hover text and the Rust
// declaration it comes from. Offsets are UTF-16 code units, the unit of
// TypeScript's own positions, so they are used as they are.
"use strict"

const path = require("node:path")

// Paths in the snapshot are absolute as the server wrote them; a relative one
// is taken from the workspace root (the directory holding target/vantrel).
function absolute(root, file) {
  return path.resolve(root, String(file))
}

function validMark(mark) {
  return (
    mark !== null &&
    typeof mark === "object" &&
    typeof mark.file === "string" &&
    typeof mark.symbol === "string" &&
    Number.isInteger(mark.start) &&
    Number.isInteger(mark.end) &&
    mark.start <= mark.end
  )
}

function validTarget(target) {
  return (
    target !== null &&
    typeof target === "object" &&
    typeof target.file === "string" &&
    Number.isInteger(target.start) &&
    Number.isInteger(target.end) &&
    target.start <= target.end
  )
}

// Builds the lookup structure of one snapshot message. Marks that do not have
// the expected shape are left out rather than failing the whole snapshot.
function indexSnapshot(message, root) {
  const generatedDirs = Array.isArray(message.generatedDirs)
    ? message.generatedDirs.filter((d) => typeof d === "string").map((d) => absolute(root, d))
    : []
  const byFile = new Map()
  for (const raw of Array.isArray(message.marks) ? message.marks : []) {
    if (!validMark(raw)) continue
    const mark = {
      file: absolute(root, raw.file),
      start: raw.start,
      end: raw.end,
      kind: typeof raw.kind === "string" ? raw.kind : "",
      symbol: raw.symbol,
      hover: typeof raw.hover === "string" && raw.hover.length > 0 ? raw.hover : null,
      target: validTarget(raw.target)
        ? { file: absolute(root, raw.target.file), start: raw.target.start, end: raw.target.end }
        : null,
    }
    if (!byFile.has(mark.file)) byFile.set(mark.file, [])
    byFile.get(mark.file).push(mark)
  }
  return {
    generation: Number.isInteger(message.generation) ? message.generation : 0,
    generatedDirs,
    byFile,
    // A generated file may reach TypeScript through another spelling of its
    // directory (a symlinked workspace); `aliases` maps such spellings back.
    aliases: [],
  }
}

// The snapshot's spelling of a TypeScript file name.
function canonical(index, fileName) {
  for (const { from, to } of index.aliases) {
    if (fileName.startsWith(from + "/")) return to + fileName.slice(from.length)
  }
  return fileName
}

function isGenerated(index, fileName) {
  const file = canonical(index, fileName)
  return index.generatedDirs.some((dir) => file === dir || file.startsWith(dir.endsWith("/") ? dir : dir + "/"))
}

// The innermost mark of the file that contains the span (both ends
// inclusive, so a cursor just after a name still finds it); the earlier one
// when two are equally short.
function markCovering(index, fileName, start, end) {
  const marks = index.byFile.get(canonical(index, fileName))
  if (!marks) return null
  let best = null
  for (const mark of marks) {
    if (mark.start > start || end > mark.end) continue
    if (best === null || mark.end - mark.start < best.end - best.start) best = mark
  }
  return best
}

function markAt(index, fileName, position) {
  return markCovering(index, fileName, position, position)
}

module.exports = { indexSnapshot, isGenerated, markAt, markCovering, canonical }
