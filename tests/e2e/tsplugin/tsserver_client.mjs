// A TypeScript server child driven over its stdio protocol: requests are
// JSON lines, answers come framed as "Content-Length: N" headers and bodies,
// each response naming its request's seq.
import { spawn } from "node:child_process"

export function startTsserver(tsserverJs, { probe, logFile }) {
  const args = [tsserverJs, "--disableAutomaticTypingAcquisition", "--logVerbosity", "verbose", "--logFile", logFile]
  if (probe) args.push("--pluginProbeLocations", probe)
  const child = spawn(process.execPath, args, { stdio: ["pipe", "pipe", "inherit"] })
  const waiting = new Map()
  let buffered = Buffer.alloc(0)
  let seq = 0
  child.stdout.on("data", (chunk) => {
    buffered = Buffer.concat([buffered, chunk])
    for (;;) {
      const headerEnd = buffered.indexOf("\r\n\r\n")
      if (headerEnd < 0) return
      const match = /Content-Length: (\d+)/.exec(buffered.subarray(0, headerEnd).toString())
      if (!match) throw new Error(`unexpected tsserver output: ${buffered.toString()}`)
      const bodyEnd = headerEnd + 4 + Number(match[1])
      if (buffered.length < bodyEnd) return
      const message = JSON.parse(buffered.subarray(headerEnd + 4, bodyEnd).toString())
      buffered = buffered.subarray(bodyEnd)
      if (message.type === "response" && waiting.has(message.request_seq)) {
        waiting.get(message.request_seq)(message)
        waiting.delete(message.request_seq)
      }
    }
  })
  const exited = new Promise((resolve) => child.on("exit", resolve))
  return {
    // Sends a request and resolves to its response.
    request(command, args) {
      seq += 1
      const answered = new Promise((resolve) => waiting.set(seq, resolve))
      child.stdin.write(`${JSON.stringify({ seq, type: "request", command, arguments: args })}\n`)
      return answered
    },
    // Requests the server answers with no response (open, updateOpen as a
    // notification-like command) still get a seq.
    notify(command, args) {
      seq += 1
      child.stdin.write(`${JSON.stringify({ seq, type: "request", command, arguments: args })}\n`)
    },
    async exit() {
      this.notify("exit")
      await exited
    },
    exited,
  }
}

// One-based line and offset of a UTF-16 position in the text, as tsserver
// counts them.
export function lineOffset(text, position) {
  const before = text.slice(0, position).split("\n")
  return { line: before.length, offset: before[before.length - 1].length + 1 }
}
