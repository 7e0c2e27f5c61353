// Notices when a rename of a generated item has landed in the application's
// files, and then tells the language server ("renameLanded").
//
// TypeScript's rename request carries no new name: the editor asks for the
// locations, asks the user, and applies the edits itself. So when the plugin
// hands out the locations of a generated item it remembers them with the
// files' texts, and each later request compares the files' current texts:
// once every file reads exactly as the old text with each location replaced
// by one same new identifier, the rename has landed and the server renames
// the Rust side. A file that changes in any other way ends the wait, so an
// abandoned rename is never reported. The `vantrel.rename` command knows the
// new name up front and waits the same way, for the edits it returned.
"use strict"

const IDENTIFIER = /[\p{ID_Start}$_][\p{ID_Continue}$\u200c\u200d]*/uy

function textOf(host, file) {
  const snapshot = host.getScriptSnapshot(file)
  return snapshot ? snapshot.getText(0, snapshot.getLength()) : null
}

// The text with every location replaced by the name (with the location's
// prefix and suffix texts, which the editor inserts around it).
function replaced(text, locations, name) {
  let result = text
  const descending = [...locations].sort((a, b) => b.textSpan.start - a.textSpan.start)
  for (const l of descending) {
    const replacement = (l.prefixText || "") + name + (l.suffixText || "")
    result = result.slice(0, l.textSpan.start) + replacement + result.slice(l.textSpan.start + l.textSpan.length)
  }
  return result
}

// The identifier the first location of the file now holds.
function nameIn(text, locations) {
  const first = locations.reduce((a, b) => (b.textSpan.start < a.textSpan.start ? b : a))
  IDENTIFIER.lastIndex = first.textSpan.start + (first.prefixText || "").length
  const match = IDENTIFIER.exec(text)
  return match ? match[0] : null
}

class RenameTracker {
  // `host` is the project's language-service host (current file texts and
  // versions); `send` writes a message to the language server.
  constructor(host, send, log) {
    this.host = host
    this.send = send
    this.log = log
    this.pending = null
    this.timer = null
  }

  // Remembers the application locations of a rename of `symbol`. `newName`
  // is known when the rename came through the plugin's own command.
  expect(symbol, locations, newName) {
    const files = new Map()
    for (const l of locations) {
      if (!files.has(l.fileName)) files.set(l.fileName, { locations: [], text: null, version: null })
      files.get(l.fileName).locations.push(l)
    }
    for (const [file, entry] of files) {
      entry.text = textOf(this.host, file)
      entry.version = this.host.getScriptVersion(file)
      if (entry.text === null) {
        this.log(`rename of ${symbol}: cannot read ${file}; not following it`)
        this.clear()
        return
      }
    }
    if (files.size === 0) {
      this.clear()
      return
    }
    const [firstFile, first] = files.entries().next().value
    const oldName = first.text.slice(first.locations[0].textSpan.start, first.locations[0].textSpan.start + first.locations[0].textSpan.length)
    this.pending = { symbol, files, newName: newName || null, oldName, firstFile }
    // Requests usually follow an edit (diagnostics, quick info); the timer
    // covers an editor that applies the rename and then stays silent.
    if (this.timer === null) {
      this.timer = setInterval(() => this.check(), 1000)
      this.timer.unref()
    }
  }

  clear() {
    this.pending = null
    if (this.timer !== null) clearInterval(this.timer)
    this.timer = null
  }

  check() {
    const pending = this.pending
    if (pending === null) return
    try {
      let name = pending.newName
      for (const [file, entry] of pending.files) {
        if (this.host.getScriptVersion(file) === entry.version) return // not edited yet
        const text = textOf(this.host, file)
        if (text === null) return this.clear()
        const found = name || nameIn(text, entry.locations)
        if (found === null || found === pending.oldName || replaced(entry.text, entry.locations, found) !== text) {
          this.log(`${file} changed otherwise than by the rename of ${pending.symbol}; not following it`)
          return this.clear()
        }
        name = found
      }
      const files = [...pending.files.keys()].sort()
      this.clear()
      this.log(`rename of ${pending.symbol} to ${name} landed in ${files.length} file(s)`)
      this.send({ method: "renameLanded", symbol: pending.symbol, newName: name, files })
    } catch (error) {
      this.log(`following a rename failed: ${error.stack || error}`)
      this.clear()
    }
  }
}

module.exports = { RenameTracker, replaced }
