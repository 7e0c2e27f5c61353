// @vantrel/typescript-plugin: the TypeScript server's side of the vantrel
// language server.
//
// The TypeScript server loads plugins with require(), so this module is
// CommonJS whatever the host project uses. It exports the factory the server
// calls once per plugin entry: init({ typescript }) returns a decorator whose
// create(info) wraps the project's language service (lib/decorate.js) and
// ties the project to the language server announced in target/vantrel/ls.json
// (lib/project_link.js, lib/hub_client.js). With no server running the
// wrapped service gives exactly TypeScript's own answers.
"use strict"

const { appRenameLocations, decorate, renamedItem } = require("./lib/decorate")
const { ProjectLink } = require("./lib/project_link")
const { RenameTracker } = require("./lib/rename_tracker")

const PREFIX = "[vantrel] "
const RENAME_COMMAND = "vantrel.rename"

// The plugin state of each project, for the rename command, which the
// session (shared by all projects) receives.
const projects = new WeakMap()
const sessionsWithCommand = new WeakSet()

function isIdentifier(ts, text) {
  if (typeof text !== "string" || text.length === 0) return false
  if (!ts.isIdentifierStart(text.codePointAt(0), ts.ScriptTarget.Latest)) return false
  for (let i = 0; i < text.length; ) {
    const c = text.codePointAt(i)
    if (!ts.isIdentifierPart(c, ts.ScriptTarget.Latest)) return false
    i += c > 0xffff ? 2 : 1
  }
  return true
}

// "vantrel.rename" {file, line, offset} or {file, position}, and "newName":
// renames an item whose declaration is generated in the application files
// and answers their edits ({fileName, textChanges} with one-based line and
// offset, like TypeScript's code edits). Once the editor has applied them,
// the language server hears "renameLanded" and renames the Rust side.
function renameCommand(ts, projectService, request) {
  const args = request.arguments || {}
  const refuse = (message) => ({ response: { edits: [], symbol: null, message }, responseRequired: true })
  if (typeof args.file !== "string") return refuse("no file")
  if (!isIdentifier(ts, args.newName)) return refuse(`\`${args.newName}\` is not a valid identifier`)
  const file = ts.server.toNormalizedPath(args.file)
  const project = projectService.getDefaultProjectForFile(file, false)
  const state = project && projects.get(project)
  const info = project && project.getScriptInfo(file)
  if (!state || !info) return refuse("the file belongs to no project with the plugin")
  const position = Number.isInteger(args.position) ? args.position : info.lineOffsetToPosition(args.line, args.offset)
  const index = state.link.snapshot()
  if (!index) return refuse("no vantrel language server is connected")
  const mark = renamedItem(index, state.inner, file, position)
  if (!mark) return refuse("not a generated API item")
  const locations = appRenameLocations(index, state.inner, mark, false, false, {})
  state.tracker.expect(mark.symbol, locations, args.newName)
  const byFile = new Map()
  for (const l of locations) {
    const target = project.getScriptInfo(l.fileName)
    if (!target) continue
    if (!byFile.has(l.fileName)) byFile.set(l.fileName, [])
    byFile.get(l.fileName).push({
      start: target.positionToLineOffset(l.textSpan.start),
      end: target.positionToLineOffset(l.textSpan.start + l.textSpan.length),
      newText: (l.prefixText || "") + args.newName + (l.suffixText || ""),
    })
  }
  const edits = [...byFile].map(([fileName, textChanges]) => ({ fileName, textChanges }))
  return { response: { edits, symbol: mark.symbol }, responseRequired: true }
}

function init(modules) {
  const ts = modules.typescript
  return {
    create(info) {
      const logger = info.project.projectService.logger
      const log = (text) => {
        try {
          logger.info(PREFIX + text)
        } catch {
          // a logger that fails cannot be told about it
        }
      }
      try {
        const inner = info.languageService
        const link = new ProjectLink(info.project, inner, log)
        const tracker = new RenameTracker(info.languageServiceHost, (m) => link.send(m), log)
        const service = decorate(inner, link, tracker, log)
        projects.set(info.project, { inner, link, tracker })
        const session = info.session
        if (session && typeof session.addProtocolHandler === "function" && !sessionsWithCommand.has(session)) {
          sessionsWithCommand.add(session)
          session.addProtocolHandler(RENAME_COMMAND, (request) => {
            try {
              return renameCommand(ts, info.project.projectService, request)
            } catch (error) {
              log(`${RENAME_COMMAND} failed: ${error.stack || error}`)
              return { response: { edits: [], symbol: null, message: String(error.message || error) }, responseRequired: true }
            }
          })
        }
        link.poke()
        return service
      } catch (error) {
        log(`not enabled for ${info.project.getProjectName()}: ${error.stack || error}`)
        return info.languageService
      }
    },
  }
}

module.exports = init
