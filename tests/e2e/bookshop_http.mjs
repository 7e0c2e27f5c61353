// Requests to the bookshop that its generated client cannot make, for
// bookshop_server.sh, over plain sockets and fetch (no dependencies).
//
//   node bookshop_http.mjs limits URL     bodies over the server's limits are
//                                         answered 413, and it goes on serving
//   node bookshop_http.mjs snapshot URL   prints what the catalogue holds now,
//                                         to compare across a restart
import assert from "node:assert/strict"
import net from "node:net"

const [command, baseUrl] = process.argv.slice(2)
if (baseUrl === undefined) throw new Error("usage: bookshop_http.mjs limits|snapshot URL")
const dune = "b00c0000-0000-4000-8000-000000000001"

/** Sends `head` (and nothing more) on a new connection; the status line of the answer. */
const statusOf = (head) =>
  new Promise((resolve, reject) => {
    const { hostname, port } = new URL(baseUrl)
    const socket = net.connect(Number(port), hostname)
    let answer = ""
    socket.setTimeout(10_000, () => socket.destroy(new Error(`no answer to ${head.split("\r\n")[0]}`)))
    socket.on("connect", () => socket.write(head))
    socket.on("data", (chunk) => {
      answer += chunk.toString("latin1")
      if (answer.includes("\r\n")) {
        socket.destroy()
        resolve(answer.split("\r\n")[0])
      }
    })
    socket.on("error", reject)
    socket.on("close", () => reject(new Error(`connection closed without an answer to ${head.split("\r\n")[0]}`)))
  })

const getJson = async (path) => {
  const response = await fetch(new URL(path, baseUrl))
  assert.equal(response.status, 200, path)
  return response.json()
}

if (command === "limits") {
  // Declared lengths past the server's hard limit are refused before a byte
  // of the body is read, whatever the route (with a body extractor or not).
  for (const [method, path, type] of [
    ["POST", "/api/v1/books", "application/json"],
    ["PUT", `/api/v1/books/${dune}/cover`, "image/png"],
    ["GET", "/health", "application/json"],
  ]) {
    const head = `${method} ${path} HTTP/1.1\r\nhost: bookshop\r\ncontent-type: ${type}\r\ncontent-length: ${64 * 1024 * 1024}\r\n\r\n`
    assert.match(await statusOf(head), /^HTTP\/1\.1 413 /, `${method} ${path}`)
  }
  // A JSON body over the crate's limit gets the crate's own 413.
  const big = await fetch(new URL("/api/v1/books", baseUrl), {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: `"${"x".repeat(9 * 1024 * 1024)}"`,
  })
  assert.equal(big.status, 413)
  assert.equal((await big.json()).error, "body-too-large")
  // And then everything still works.
  assert.equal((await getJson(`/api/v1/books/${dune}`)).title, "Dune")
  assert.equal((await getJson("/api/v1/pages/about")).title, "About the shop")
  console.log("limits: ok")
} else if (command === "snapshot") {
  const listing = await getJson("/api/v1/books?limit=100")
  const books = await Promise.all(listing.items.map((b) => getJson(`/api/v1/books/${b.id}`)))
  const author = await getJson("/api/v1/authors/6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f")
  console.log(JSON.stringify({ listing, books, author }, null, 1))
} else {
  throw new Error(`unknown command ${command}`)
}
