// One TypeScript project's tie to the language server: finds the nearest
// target/vantrel/ls.json above the project's directory and attaches the
// project to that file's hub client.
"use strict"

const path = require("node:path")
const { findAnnouncement } = require("./hub_client")
const pool = require("./pool")

class ProjectLink {
  // `languageService` is TypeScript's own (undecorated) service.
  constructor(project, languageService, log) {
    this.project = project
    this.languageService = languageService
    this.log = log
    this.lsJson = null
    this.client = null
    this.looking = false
    this.disposed = false
  }

  directory() {
    const name = this.project.getProjectName()
    // A configured project is named by its tsconfig.json; the others by an
    // internal name, and their current directory is what counts.
    return path.isAbsolute(name) && name.endsWith(".json") ? path.dirname(name) : this.project.getCurrentDirectory()
  }

  // Looks for the announcement file again, without waiting for the answer:
  // a few stat calls, so it can run on every request, which is how a server
  // started after the project (or moved to another workspace) is found.
  poke() {
    if (this.looking || this.disposed) return
    this.looking = true
    findAnnouncement(this.directory())
      .then((found) => {
        if (this.disposed) return
        if (found !== this.lsJson) {
          if (this.lsJson !== null) pool.detach(this.lsJson, this)
          this.lsJson = found
          this.client = found !== null ? pool.attach(found, this, this.log) : null
          if (found !== null) this.log(`using ${found}`)
        } else if (this.client !== null && !this.client.connected()) {
          // Without a connection, ls.json may name a server started since
          // (the watcher notices too, but only about once a second).
          this.client.refresh()
        }
      })
      .catch((error) => this.log(`looking for ls.json failed: ${error.stack || error}`))
      .finally(() => {
        this.looking = false
      })
  }

  dispose() {
    this.disposed = true
    if (this.lsJson !== null) pool.detach(this.lsJson, this)
    this.lsJson = null
    this.client = null
  }

  snapshot() {
    return this.client !== null ? this.client.snapshot() : null
  }

  send(message) {
    return this.client !== null && this.client.send(message)
  }

  // The text of the editor's buffer when the TypeScript server holds the file
  // open, else null.
  openText(file) {
    const info = this.project.projectService.getScriptInfo(file)
    if (!info || !info.isScriptOpen()) return null
    const snapshot = info.getSnapshot()
    return snapshot.getText(0, snapshot.getLength())
  }

  // TypeScript's own rename locations of what lies at the position, when the
  // file belongs to this project; prefix and suffix texts are not asked for,
  // since the server replaces each location by the new name alone.
  renameLocations(file, position) {
    // The server asks right after rewriting generated files, and the
    // position is in the new text: a file the editor does not hold open is
    // read again first rather than waiting for the file watcher.
    const info = this.project.getScriptInfo(file)
    if (info && !info.isScriptOpen() && info.reloadFromFile()) this.project.updateGraph()
    const program = this.languageService.getProgram()
    if (!program || !program.getSourceFile(file)) return []
    const locations =
      this.languageService.findRenameLocations(file, position, false, false, {
        providePrefixAndSuffixTextForRename: false,
      }) || []
    return locations.map((l) => ({ file: l.fileName, start: l.textSpan.start, length: l.textSpan.length }))
  }
}

module.exports = { ProjectLink }
