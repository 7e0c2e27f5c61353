// `vantrel lsp` as a child spoken to over stdio: header-framed JSON-RPC,
// requests resolved by id, the server's own requests answered with null
// unless a handler is given, notifications recorded.
import { spawn } from "node:child_process"

export function startLsp(binary, cwd, env) {
  const child = spawn(binary, ["lsp"], { cwd, env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "pipe"] })
  let stderr = ""
  child.stderr.on("data", (chunk) => (stderr += chunk))
  const waiting = new Map()
  const notifications = []
  const serverRequests = []
  const handlers = new Map()
  let buffered = Buffer.alloc(0)
  let nextId = 1
  const write = (message) => {
    const body = Buffer.from(JSON.stringify({ jsonrpc: "2.0", ...message }))
    child.stdin.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]))
  }
  child.stdout.on("data", (chunk) => {
    buffered = Buffer.concat([buffered, chunk])
    for (;;) {
      const headerEnd = buffered.indexOf("\r\n\r\n")
      if (headerEnd < 0) return
      const length = Number(/Content-Length: (\d+)/i.exec(buffered.subarray(0, headerEnd).toString())[1])
      if (buffered.length < headerEnd + 4 + length) return
      const message = JSON.parse(buffered.subarray(headerEnd + 4, headerEnd + 4 + length).toString())
      buffered = buffered.subarray(headerEnd + 4 + length)
      if (message.method && message.id !== undefined) {
        serverRequests.push(message)
        const handler = handlers.get(message.method)
        write({ id: message.id, result: handler ? handler(message.params) : null })
      } else if (message.method) {
        notifications.push(message)
      } else if (waiting.has(message.id)) {
        waiting.get(message.id)(message)
        waiting.delete(message.id)
      }
    }
  })
  const exited = new Promise((resolve) => child.on("exit", resolve))
  return {
    notifications,
    serverRequests,
    stderr: () => stderr,
    handle(method, handler) {
      handlers.set(method, handler)
    },
    request(method, params) {
      const id = nextId++
      const answered = new Promise((resolve) => waiting.set(id, resolve))
      write({ id, method, params })
      return answered
    },
    notify(method, params) {
      write({ method, params })
    },
    async shutdown() {
      await this.request("shutdown", null)
      this.notify("exit", null)
      await exited
    },
    exited,
  }
}
