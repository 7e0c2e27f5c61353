// The connection to a running `vantrel lsp`, announced in
// target/vantrel/ls.json as {pid, port, token, version}.
//
// One client serves every TypeScript project of this server process that
// finds the same announcement file, so the language server sees one plugin
// session per TypeScript server and its queries reach whichever project has
// the queried file. Next to it the client holds an editor session: the
// server asks editor sessions, never plugin sessions, to save the files a
// rename changed, and it is this TypeScript server that holds the app's
// buffers. Everything here is asynchronous: the TypeScript server's requests
// only read the last snapshot kept in memory.
"use strict"

const fs = require("node:fs")
const net = require("node:net")
const path = require("node:path")
const { indexSnapshot } = require("./snapshot")

// A snapshot of a big workspace is a few megabytes; a line far beyond that
// means the other side is not the language server, so the connection ends
// instead of the buffer growing without bound.
const MAX_LINE = 256 * 1024 * 1024

class HubClient {
  // `lsJson` is the announcement file; `handlers` answers the server's
  // requests: `renameLocations(file, position)` returns locations, and
  // `saveFiles(files)` saves those of the (absolute) files held open.
  constructor(lsJson, log, handlers) {
    this.lsJson = lsJson
    this.root = path.dirname(path.dirname(path.dirname(lsJson)))
    this.log = log
    this.handlers = handlers
    this.announcement = null // the ls.json text the current connection came from
    this.socket = null // the plugin session
    this.editorSocket = null // the editor session, which only hears saveFiles
    this.index = null
    this.refreshing = false
    this.refreshAgain = false
    this.closed = false
    this.watching = false
    this.lastLanded = null
  }

  // Starts watching the announcement file, so that a restarted server (a new
  // port and token) is found even when nobody asks TypeScript anything, and
  // connects when it is there.
  start() {
    try {
      fs.watchFile(this.lsJson, { interval: 1000, persistent: false }, () => {
        try {
          this.refresh()
        } catch (error) {
          this.log(`refresh failed: ${error.stack || error}`)
        }
      })
      this.watching = true
    } catch (error) {
      this.log(`cannot watch ${this.lsJson}: ${error.message}`)
    }
    this.refresh()
  }

  // Drops the connection and stops watching.
  stop() {
    this.closed = true
    if (this.watching) fs.unwatchFile(this.lsJson)
    this.disconnect()
  }

  snapshot() {
    return this.socket !== null ? this.index : null
  }

  connected() {
    return this.socket !== null
  }

  // Re-reads ls.json and (re)connects when its text changed. Calls that come
  // while a read is running are folded into one more read after it.
  refresh() {
    if (this.closed) return
    if (this.refreshing) {
      this.refreshAgain = true
      return
    }
    this.refreshing = true
    fs.promises
      .readFile(this.lsJson, "utf8")
      .then(
        (text) => this.announced(text),
        (error) => {
          if (error.code !== "ENOENT") this.log(`cannot read ${this.lsJson}: ${error.message}`)
          if (this.announcement !== null) this.log(`language server gone (${this.lsJson} removed)`)
          this.announcement = null
          this.disconnect()
        },
      )
      .catch((error) => this.log(`refresh failed: ${error.stack || error}`))
      .finally(() => {
        this.refreshing = false
        if (this.refreshAgain) {
          this.refreshAgain = false
          this.refresh()
        }
      })
  }

  announced(text) {
    if (this.closed || text === this.announcement) return
    this.announcement = text
    this.disconnect()
    let info
    try {
      info = JSON.parse(text)
    } catch (error) {
      // The server writes the file whole; a half-written one is read again
      // on its next change.
      this.log(`${this.lsJson} is not valid JSON: ${error.message}`)
      return
    }
    if (!info || !Number.isInteger(info.port) || typeof info.token !== "string") {
      this.log(`${this.lsJson} lacks a port or a token`)
      return
    }
    this.connect(info)
  }

  connect(info) {
    this.socket = this.open(info, { method: "hello", token: info.token }, (line) => this.received(line))
    this.editorSocket = this.open(info, { kind: "editor", method: "hello", token: info.token }, (line) =>
      this.receivedAsEditor(line),
    )
  }

  // Opens one session: the hello, then each line the server sends to
  // `onLine` while the socket is still one of this client's.
  open(info, hello, onLine) {
    const socket = net.createConnection({ host: "127.0.0.1", port: info.port })
    const current = () => socket === this.socket || socket === this.editorSocket
    const plugin = hello.kind === undefined
    let buffered = ""
    socket.setEncoding("utf8")
    socket.on("connect", () => {
      if (plugin) {
        this.log(`connected to the vantrel language server (pid ${info.pid}, port ${info.port}, version ${info.version})`)
      }
      socket.write(JSON.stringify(hello) + "\n", (error) => {
        if (error) this.log(`write failed: ${error.message}`)
      })
    })
    socket.on("data", (chunk) => {
      // An exception thrown from here would end the TypeScript server.
      try {
        buffered += chunk
        let newline
        while ((newline = buffered.indexOf("\n")) >= 0) {
          const line = buffered.slice(0, newline)
          buffered = buffered.slice(newline + 1)
          onLine(line)
          if (!current()) return
        }
        if (buffered.length > MAX_LINE) {
          this.log("a line from the language server exceeds the size limit; disconnecting")
          this.disconnect()
        }
      } catch (error) {
        this.log(`reading from the language server failed: ${error.stack || error}`)
        this.disconnect()
      }
    })
    socket.on("error", (error) => this.log(`connection to port ${info.port}: ${error.message}`))
    socket.on("close", () => {
      if (socket === this.editorSocket) this.editorSocket = null
      if (socket !== this.socket) return
      this.log("the language server closed the connection")
      this.socket = null
      this.index = null
    })
    return socket
  }

  disconnect() {
    const sockets = [this.socket, this.editorSocket]
    this.socket = null
    this.editorSocket = null
    this.index = null
    for (const socket of sockets) if (socket !== null) socket.destroy()
  }

  send(message) {
    // Every project that holds the renamed files follows the rename and
    // reports it; the server hears it once. (A second rename to the same
    // name of the same item cannot happen: the item's id changes with its
    // name.)
    if (message.method === "renameLanded") {
      const key = JSON.stringify([message.symbol, message.newName, message.files])
      if (key === this.lastLanded) return true
      this.lastLanded = key
    }
    const socket = this.socket
    if (socket === null || socket.destroyed) {
      this.log(`not connected; dropped ${message.method || "reply"}`)
      return false
    }
    socket.write(JSON.stringify(message) + "\n", (error) => {
      if (error) this.log(`write failed: ${error.message}`)
    })
    return true
  }

  // The JSON object a line from the server holds, or null for a blank line,
  // one that is not JSON (logged) or a value that is not an object.
  parsed(line) {
    if (line.trim() === "") return null
    let message
    try {
      message = JSON.parse(line)
    } catch (error) {
      this.log(`ignored a line that is not JSON: ${error.message}`)
      return null
    }
    return message !== null && typeof message === "object" ? message : null
  }

  received(line) {
    const message = this.parsed(line)
    if (message === null) return
    if (message.method === "snapshot") {
      this.index = indexSnapshot(message, this.root)
      this.resolveAliases(this.index)
    } else if (message.method === "query") {
      this.answer(message)
    }
  }

  // The editor session's lines: {"method": "saveFiles", "files": [...]}
  // after a rename changed files the editor holds open. Anything else, and
  // any entry of "files" that is not a path, is ignored.
  receivedAsEditor(line) {
    const message = this.parsed(line)
    if (message === null || message.method !== "saveFiles") return
    if (!Array.isArray(message.files)) {
      this.log("ignored a saveFiles without a list of files")
      return
    }
    const files = message.files.filter((file) => typeof file === "string" && file !== "")
    this.handlers.saveFiles([...new Set(files.map((file) => path.resolve(this.root, file)))])
  }

  // The server waits for every query (a few seconds at most), so each one
  // gets a reply, an empty list when it cannot be answered.
  answer(query) {
    let result = []
    try {
      if (query.kind === "renameLocations" && typeof query.file === "string" && Number.isInteger(query.position)) {
        result = this.handlers.renameLocations(path.resolve(this.root, query.file), query.position)
      } else {
        this.log(`unknown query ${JSON.stringify(query.kind)}`)
      }
    } catch (error) {
      this.log(`query ${query.id} failed: ${error.stack || error}`)
      result = []
    }
    if (Number.isInteger(query.id)) this.send({ id: query.id, result })
  }

  // TypeScript names files by their real paths; when a generated directory is
  // reached through a symbolic link, lookups translate the real spelling.
  resolveAliases(index) {
    for (const dir of index.generatedDirs) {
      fs.promises.realpath(dir).then(
        (real) => {
          if (real !== dir && this.index === index) index.aliases.push({ from: real, to: dir })
        },
        () => {},
      )
    }
  }
}

// Looks for target/vantrel/ls.json in the directory and each of its
// ancestors; resolves to the nearest one, or null.
async function findAnnouncement(start) {
  let dir = path.resolve(start)
  for (;;) {
    const candidate = path.join(dir, "target", "vantrel", "ls.json")
    try {
      const stat = await fs.promises.stat(candidate)
      if (stat.isFile()) return candidate
    } catch {
      // not here; try the parent
    }
    const parent = path.dirname(dir)
    if (parent === dir) return null
    dir = parent
  }
}

module.exports = { HubClient, findAnnouncement }
