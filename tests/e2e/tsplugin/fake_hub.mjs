// A stand-in for the language server's plugin hub: announces itself in
// ROOT/target/vantrel/ls.json, accepts plugin connections on 127.0.0.1,
// checks the hello's token, sends the snapshot, and records what the plugin
// sends; queries are sent on demand and resolve to the plugin's reply. As in
// the real hub, a hello of kind "editor" opens an editor session, which gets
// no snapshot and no queries, only the lines sent with toEditors().
import { randomBytes } from "node:crypto"
import { mkdirSync, writeFileSync } from "node:fs"
import net from "node:net"
import path from "node:path"

export async function startFakeHub(root, snapshot) {
  const token = randomBytes(8).toString("hex")
  const hellos = []
  const received = []
  const waiters = []
  const replies = new Map()
  let session = null
  const editors = []
  let nextId = 0
  let greetedNow
  const firstHello = new Promise((resolve) => (greetedNow = resolve))
  let editorGreeted
  const firstEditor = new Promise((resolve) => (editorGreeted = resolve))

  function deliver() {
    for (let i = waiters.length - 1; i >= 0; i--) {
      const found = received.find(waiters[i].predicate)
      if (found) {
        waiters[i].resolve(found)
        waiters.splice(i, 1)
      }
    }
  }

  const sockets = new Set()
  const server = net.createServer((socket) => {
    sockets.add(socket)
    socket.on("close", () => sockets.delete(socket))
    let buffered = ""
    let greeted = false
    socket.setEncoding("utf8")
    socket.on("error", () => {})
    socket.on("data", (chunk) => {
      buffered += chunk
      let newline
      while ((newline = buffered.indexOf("\n")) >= 0) {
        const message = JSON.parse(buffered.slice(0, newline))
        buffered = buffered.slice(newline + 1)
        if (!greeted) {
          if (message.method !== "hello" || message.token !== token) {
            socket.destroy()
            return
          }
          greeted = true
          hellos.push(message)
          if (message.kind === "editor") {
            editors.push(socket)
            editorGreeted()
            continue
          }
          session = socket
          greetedNow()
          if (snapshot) socket.write(`${JSON.stringify(snapshot)}\n`)
          continue
        }
        if (Number.isInteger(message.id) && replies.has(message.id)) {
          replies.get(message.id)(message.result)
          replies.delete(message.id)
          continue
        }
        received.push(message)
        deliver()
      }
    })
  })
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve))
  const { port } = server.address()
  const dir = path.join(root, "target", "vantrel")
  mkdirSync(dir, { recursive: true })
  writeFileSync(path.join(dir, "ls.json"), JSON.stringify({ pid: process.pid, port, token, version: "0.0.11" }))

  const hub = {
    port,
    token,
    hellos,
    received,
    // Resolves once a plugin has said hello.
    connected() {
      return firstHello
    },
    // Resolves once an editor session has said hello.
    editorConnected() {
      return firstEditor
    },
    // Writes each line, as it is, to every editor session.
    toEditors(...lines) {
      for (const socket of editors) socket.write(lines.map((line) => `${line}\n`).join(""))
    },
    // Sends a query to the latest session; resolves to the reply's result.
    query(file, position) {
      const id = nextId++
      const answered = new Promise((resolve) => replies.set(id, resolve))
      session.write(`${JSON.stringify({ file, id, kind: "renameLocations", method: "query", position })}\n`)
      return answered
    },
    // A query answered proves that everything sent before it (the snapshot)
    // has been read by the plugin.
    async synced() {
      await hub.connected()
      await hub.query(path.join(root, "nowhere.ts"), 0)
    },
    // Resolves to the first message the plugin sent that matches.
    waitFor(predicate) {
      const found = received.find(predicate)
      if (found) return Promise.resolve(found)
      return new Promise((resolve) => waiters.push({ predicate, resolve }))
    },
    async close() {
      for (const socket of sockets) socket.destroy()
      await new Promise((resolve) => server.close(resolve))
    },
  }
  return hub
}
