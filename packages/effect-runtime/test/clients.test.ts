import assert from "node:assert/strict"
import { describe, test } from "node:test"
import { setTimeout as sleep } from "node:timers/promises"
import { Effect, Exit, Fiber, Stream } from "effect"
import {
  ApiClientError,
  type FetchClientConfig,
  makeBinaryDownloadClient,
  makeSseClient,
  makeUnaryHttpClient,
} from "@vantrel/effect-runtime"
import { ApiConfig, events, files, layer, type User, users } from "./fixtures/acme-kitchen/index.js"
import { closedPortUrl, sendJson, whenAbandoned, withServer } from "./loopback.js"

const TIMEOUT = { timeout: 10_000 }

const run = <A, E>(effect: Effect.Effect<A, E, ApiConfig>, config: FetchClientConfig): Promise<A> =>
  Effect.runPromise(effect.pipe(Effect.provide(layer(config))))

/** Runs an effect that must fail and returns its error. */
const failure = async <A, E>(effect: Effect.Effect<A, E, ApiConfig>, config: FetchClientConfig): Promise<E> => {
  const exit = await Effect.runPromiseExit(effect.pipe(Effect.provide(layer(config))))
  if (Exit.isSuccess(exit)) assert.fail(`expected a failure, got ${JSON.stringify(exit.value)}`)
  const error = exit.cause.reasons.find((reason) => reason._tag === "Fail")
  if (error === undefined || error._tag !== "Fail") assert.fail(`expected a typed failure, got ${String(exit.cause)}`)
  return error.error
}

const clientError = (error: unknown): ApiClientError => {
  assert.ok(error instanceof ApiClientError, `expected an ApiClientError, got ${String(error)}`)
  return error
}

const alice = { id: 7, name: "Alice" }

const page = { items: [alice], meta: { total: 1 }, "content-type": null }

describe("unary JSON endpoints", TIMEOUT, () => {
  test("fills the path, sends headers and decodes the 2xx body", () =>
    withServer(
      (_, response) => sendJson(response, 200, alice),
      async (server) => {
        let calls = 0
        const user = await run(users.getUser({ id: 7 }), {
          baseUrl: `${server.baseUrl}/`,
          headers: async () => {
            calls++
            return { authorization: `Bearer t${calls}`, "x-skip": undefined }
          },
        })
        assert.deepEqual(user, alice)
        const [request] = server.received
        assert.equal(request?.method, "GET")
        assert.equal(request?.url, "/users/7")
        assert.equal(request?.headers.authorization, "Bearer t1")
        assert.equal(request?.headers.accept, "application/json")
        assert.equal(request?.headers["x-skip"], undefined)
        assert.equal(request?.body.length, 0)
      },
    ))

  test("sends only the defined query entries", () =>
    withServer(
      (_, response) => sendJson(response, 200, page),
      async (server) => {
        const config = { baseUrl: server.baseUrl, headers: { "x-team": "blue" } }
        assert.deepEqual(await run(users.listUsers({ page: 2, "sort-by": "name" }), config), page)
        await run(users.listUsers({ "sort-by": "a b&c" }), config)
        assert.deepEqual(
          server.received.map((request) => request.url),
          ["/users?page=2&sort-by=name", "/users?sort-by=a%20b%26c"],
        )
        assert.equal(server.received[0]?.headers["x-team"], "blue")
      },
    ))

  test("encodes a JSON body with its content type", () =>
    withServer(
      (request, response) => sendJson(response, 201, [{ ...alice, name: JSON.parse(request.body.toString()).name }]),
      async (server) => {
        const created = await run(users.createUser({ body: { id: 8, name: "Bob" } }), { baseUrl: server.baseUrl })
        assert.deepEqual(created, [{ id: 7, name: "Bob" }])
        const [request] = server.received
        assert.equal(request?.method, "POST")
        assert.equal(request?.headers["content-type"], "application/json")
        assert.deepEqual(JSON.parse(request?.body.toString() ?? ""), { id: 8, name: "Bob" })
      },
    ))

  test("an empty 2xx body decodes as undefined", () =>
    withServer(
      (request, response) => {
        response.writeHead(request.method === "DELETE" ? 204 : 200)
        response.end()
      },
      async (server) => {
        const seen: Array<unknown> = []
        const probe = makeUnaryHttpClient<void, string, never>(
          { baseUrl: server.baseUrl },
          {
            method: "GET",
            path: "/ping",
            decodeSuccess: (input) => {
              seen.push(input)
              return Effect.succeed("decoded")
            },
          },
        )
        assert.equal(await Effect.runPromise(probe(void 0)), "decoded")
        assert.deepEqual(seen, [undefined])
        assert.equal(await run(users.deleteUser({ "user-id": "u 1" }), { baseUrl: server.baseUrl }), undefined)
        assert.equal(await run(events.ping(), { baseUrl: server.baseUrl }), undefined)
        assert.deepEqual(
          server.received.map((request) => `${request.method} ${request.url}`),
          ["GET /ping", "DELETE /users/u%201", "PATCH /ping"],
        )
      },
    ))

  test("uses the configured fetch", () =>
    withServer(
      (_, response) => sendJson(response, 200, alice),
      async (server) => {
        const urls: Array<string> = []
        const fetch: typeof globalThis.fetch = (input, init) => {
          urls.push(String(input))
          return globalThis.fetch(input, init)
        }
        await run(users.getUser({ id: 1 }), { baseUrl: server.baseUrl, fetch })
        assert.deepEqual(urls, [`${server.baseUrl}/users/1`])
      },
    ))

  test("URI-encodes placeholders and keeps a catch-all's slashes", () =>
    withServer(
      (_, response) => sendJson(response, 200, null),
      async (server) => {
        const client = makeUnaryHttpClient<{ readonly owner: string; readonly path: string }, unknown, never>(
          { baseUrl: server.baseUrl },
          {
            method: "GET",
            path: "/repos/:owner/files/{*path}",
            encode: (args) => ({ path: { owner: args.owner, "*path": args.path } }),
            decodeSuccess: Effect.succeed,
          },
        )
        await Effect.runPromise(client({ owner: "a/b", path: "docs/read me.md" }))
        assert.equal(server.received[0]?.url, "/repos/a%2Fb/files/docs/read%20me.md")
      },
    ))
})

describe("declared errors and failure reasons", TIMEOUT, () => {
  const statusServer = (status: number, body: string, type = "application/json") =>
    (_: unknown, response: import("node:http").ServerResponse) => {
      response.writeHead(status, { "content-type": type })
      response.end(body)
    }

  const reasons: ReadonlyArray<{
    name: string
    status: number
    body: string
    type?: string
    reason: ApiClientError["reason"]
    expectedBody: unknown
  }> = [
    { name: "undeclared status", status: 500, body: '{"oops":1}', reason: "UnexpectedStatus", expectedBody: { oops: 1 } },
    { name: "undeclared status with text", status: 502, body: "Bad gateway", type: "text/plain", reason: "UnexpectedStatus", expectedBody: "Bad gateway" },
    { name: "undeclared status without body", status: 418, body: "", reason: "UnexpectedStatus", expectedBody: undefined },
    { name: "declared status, body of another shape", status: 404, body: '{"_tag":"Gone"}', reason: "Decode", expectedBody: { _tag: "Gone" } },
    { name: "declared status, body not JSON", status: 404, body: "no such user", type: "text/plain", reason: "Decode", expectedBody: "no such user" },
    { name: "2xx body of another shape", status: 200, body: '{"id":"seven"}', reason: "Decode", expectedBody: { id: "seven" } },
    { name: "2xx body not JSON", status: 200, body: "{oops", reason: "Decode", expectedBody: "{oops" },
    // The refusal of a request the server could not read (a content type it
    // does not take, here), even at a status the endpoint declares.
    { name: "refusal to read the request", status: 415, body: '{"error":"unsupported-media-type","message":"json only"}', reason: "Rejected", expectedBody: { error: "unsupported-media-type", message: "json only" } },
    { name: "refusal at a declared status", status: 404, body: '{"error":"invalid-path","message":"x"}', reason: "Rejected", expectedBody: { error: "invalid-path", message: "x" } },
    { name: "5xx shaped like a refusal", status: 500, body: '{"error":"e","message":"m"}', reason: "UnexpectedStatus", expectedBody: { error: "e", message: "m" } },
  ]
  for (const { name, status, body, type, reason, expectedBody } of reasons) {
    test(`${name} fails with ${reason}`, () =>
      withServer(statusServer(status, body, type), async (server) => {
        const error = clientError(await failure(users.getUser({ id: 1 }), { baseUrl: server.baseUrl }))
        assert.equal(error._tag, "ApiClientError")
        assert.equal(error.reason, reason)
        assert.equal(error.status, status)
        assert.deepEqual(error.body, expectedBody)
        assert.ok(error.message.length > 0)
      }))
  }

  test("a body the schema cannot encode fails with Encode before any request", () =>
    withServer(statusServer(201, "{}"), async (server) => {
      const bad = { id: 1, name: 42 } as unknown as User
      const error = clientError(await failure(users.createUser({ body: bad }), { baseUrl: server.baseUrl }))
      assert.equal(error.reason, "Encode")
      assert.equal(error.status, undefined)
      assert.equal(server.received.length, 0)
    }))

  test("a missing path value and a body JSON cannot write fail with Encode", () =>
    withServer(statusServer(200, "{}"), async (server) => {
      const missing = clientError(
        await failure(users.getUser({} as { readonly id: number }), { baseUrl: server.baseUrl }),
      )
      assert.equal(missing.reason, "Encode")
      assert.match(missing.message, /path parameter "id"/)
      const cyclic: Record<string, unknown> = {}
      cyclic.self = cyclic
      const post = makeUnaryHttpClient<void, unknown, never>(
        { baseUrl: server.baseUrl },
        { method: "POST", path: "/x", encode: () => ({ body: cyclic }), decodeSuccess: Effect.succeed },
      )
      const error = clientError((await Effect.runPromise(Effect.flip(post(void 0)))) as unknown)
      assert.equal(error.reason, "Encode")
      assert.equal(server.received.length, 0)
    }))

  test("an unreachable server fails with Transport", async () => {
    const error = clientError(await failure(users.getUser({ id: 1 }), { baseUrl: await closedPortUrl() }))
    assert.equal(error.reason, "Transport")
    assert.equal(error.status, undefined)
  })

  test("a failing fetch or headers function fails with Transport", async () => {
    const fetch: typeof globalThis.fetch = () => Promise.reject(new TypeError("offline"))
    const viaFetch = clientError(await failure(events.ping(), { baseUrl: "http://127.0.0.1:9", fetch }))
    assert.equal(viaFetch.reason, "Transport")
    assert.match(viaFetch.message, /offline/)
    const headers = () => {
      throw new Error("no token")
    }
    const viaHeaders = clientError(await failure(events.ping(), { baseUrl: "http://127.0.0.1:9", fetch, headers }))
    assert.equal(viaHeaders.reason, "Transport")
    assert.match(viaHeaders.message, /no token/)
  })

  test("a connection cut mid-body fails with Transport", () =>
    withServer(
      (_, response) => {
        response.writeHead(200, { "content-type": "application/json", "content-length": "100" })
        response.write('{"id":')
        setTimeout(() => response.destroy(), 20)
      },
      async (server) => {
        const error = clientError(await failure(users.getUser({ id: 1 }), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "Transport")
      },
    ))
})

describe("binary transports", TIMEOUT, () => {
  const payload = Uint8Array.from([0, 1, 2, 0xff, 0xfe, 0x80, 10, 13])

  test("uploads raw bytes and blobs", () =>
    withServer(
      (request, response) => sendJson(response, 200, request.body.length),
      async (server) => {
        const config = { baseUrl: server.baseUrl }
        assert.equal(await run(files.upload({ name: "a b.bin", body: payload }), config), 8)
        await run(files.upload({ name: "b", body: payload.buffer }), config)
        await run(files.upload({ name: "c", body: new Blob([payload], { type: "image/png" }) }), config)
        // A view into a larger buffer sends only its own bytes.
        const shared = Buffer.concat([Buffer.from("head"), Buffer.from(payload), Buffer.from("tail")])
        await run(files.upload({ name: "d", body: shared.subarray(4, 12) }), config)
        await run(files.upload({ name: "e", body: new DataView(shared.buffer, shared.byteOffset + 4, 8) as never }), config)
        const [first, second, third, fourth, fifth] = server.received
        assert.equal(first?.method, "PUT")
        assert.equal(first?.url, "/files/a%20b.bin")
        assert.equal(first?.headers["content-type"], "application/octet-stream")
        assert.deepEqual(new Uint8Array(first?.body ?? []), payload)
        assert.deepEqual(new Uint8Array(second?.body ?? []), payload)
        assert.equal(third?.headers["content-type"], "image/png")
        assert.deepEqual(new Uint8Array(third?.body ?? []), payload)
        assert.deepEqual(new Uint8Array(fourth?.body ?? []), payload)
        assert.deepEqual(new Uint8Array(fifth?.body ?? []), payload)
      },
    ))

  test("a binary body of the wrong kind fails with Encode", () =>
    withServer(
      (_, response) => sendJson(response, 200, 0),
      async (server) => {
        const body = "text" as unknown as Uint8Array
        const error = clientError(await failure(files.upload({ name: "x", body }), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "Encode")
        assert.equal(server.received.length, 0)
      },
    ))

  // Downloads and declared errors are answered by the real bookshop server
  // (tests/e2e); a 5xx is what it cannot be made to send.
  test("an undeclared status of a download fails with UnexpectedStatus", () =>
    withServer(
      (_, response) => sendJson(response, 503, { retry: true }),
      async (server) => {
        const error = clientError(await failure(files.download({ name: "broken" }), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "UnexpectedStatus")
        assert.equal(error.status, 503)
        assert.deepEqual(error.body, { retry: true })
      },
    ))

  test("an empty download is an empty array", () =>
    withServer(
      (_, response) => {
        response.writeHead(200)
        response.end()
      },
      async (server) => {
        const download = makeBinaryDownloadClient<void, never>({ baseUrl: server.baseUrl }, { method: "GET", path: "/f" })
        assert.deepEqual(await Effect.runPromise(download(void 0)), new Uint8Array())
      },
    ))
})

const collect = <A, E>(stream: Stream.Stream<A, E, ApiConfig>, config: FetchClientConfig) =>
  run(Stream.runCollect(stream), config)

describe("server-sent events", TIMEOUT, () => {
  test("parses events written in pieces into decoded items", () =>
    withServer(
      async (_, response) => {
        response.writeHead(200, { "content-type": "text/event-stream" })
        const pieces = [
          ": hello\n",
          "retry: 1000\n\n",
          'data: {"_tag":"joined",',
          '"user":{"id":1,"name":"one"}}\r\n\r',
          '\nevent: update\nid: 2\ndata: {"_tag":"joined",\ndata: "user":{"id":2,"name":"two \u00e9"}}\n\n',
          'data: {"_tag":"left"}\n\n',
          'data: {"_tag":"left"}\n',
        ]
        for (const piece of pieces) {
          response.write(piece)
          await sleep(5)
        }
        response.end()
      },
      async (server) => {
        const items = await collect(events.streamEvents(), { baseUrl: server.baseUrl })
        // The last event is never terminated, so it is not one.
        assert.deepEqual(items, [
          { _tag: "joined", user: { id: 1, name: "one" } },
          { _tag: "joined", user: { id: 2, name: "two \u00e9" } },
          { _tag: "left" },
        ])
        assert.equal(server.received[0]?.headers.accept, "text/event-stream")
      },
    ))

  test("an undeclared status of an event stream fails with UnexpectedStatus", () =>
    withServer(
      (_, response) => sendJson(response, 500, { boom: true }),
      async (server) => {
        const error = clientError(await failure(Stream.runCollect(events.streamEvents()), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "UnexpectedStatus")
        assert.equal(error.status, 500)
        assert.deepEqual(error.body, { boom: true })
      },
    ))

  test("an item that does not decode fails the stream with Decode", () =>
    withServer(
      (_, response) => {
        response.writeHead(200, { "content-type": "text/event-stream" })
        response.end('data: {"_tag":"left"}\n\ndata: not json\n\n')
      },
      async (server) => {
        const seen: Array<unknown> = []
        const stream = events.streamEvents().pipe(Stream.tap((item) => Effect.sync(() => seen.push(item))))
        const error = clientError(await failure(Stream.runCollect(stream), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "Decode")
        assert.equal(error.body, "not json")
        assert.deepEqual(seen, [{ _tag: "left" }])
      },
    ))

  test("text data that is not JSON reaches the decoder as a string", () =>
    withServer(
      (_, response) => {
        response.writeHead(200, { "content-type": "text/event-stream" })
        response.end("data: plain text\n\ndata: 42\n\n")
      },
      async (server) => {
        const stream = makeSseClient<void, unknown, never>(
          { baseUrl: server.baseUrl },
          { method: "GET", path: "/plain", decodeSuccess: Effect.succeed },
        )(void 0)
        assert.deepEqual(await Effect.runPromise(Stream.runCollect(stream)), ["plain text", 42])
      },
    ))

  test("an unreachable server fails the stream with Transport", async () => {
    const error = clientError(await failure(Stream.runCollect(events.streamEvents()), { baseUrl: await closedPortUrl() }))
    assert.equal(error.reason, "Transport")
  })

  test("a connection cut mid-stream fails with Transport after the items before it", () =>
    withServer(
      (_, response) => {
        response.writeHead(200, { "content-type": "text/event-stream" })
        response.write('data: {"_tag":"left"}\n\n')
        setTimeout(() => response.socket?.destroy(), 20)
      },
      async (server) => {
        const seen: Array<unknown> = []
        const stream = events.streamEvents().pipe(Stream.tap((item) => Effect.sync(() => seen.push(item))))
        const error = clientError(await failure(Stream.runCollect(stream), { baseUrl: server.baseUrl }))
        assert.equal(error.reason, "Transport")
        assert.deepEqual(seen, [{ _tag: "left" }])
      },
    ))
})

describe("interruption aborts the request", TIMEOUT, () => {
  test("a unary call waiting for its response", async () => {
    let abandoned: Promise<boolean> | undefined
    let arrived!: () => void
    const requestArrived = new Promise<void>((resolve) => (arrived = resolve))
    await withServer(
      (_, response) => {
        abandoned = whenAbandoned(response)
        arrived()
      },
      async (server) => {
        const fiber = Effect.runFork(users.getUser({ id: 1 }).pipe(Effect.provide(layer({ baseUrl: server.baseUrl }))))
        await requestArrived
        const exit = await Effect.runPromise(Fiber.interrupt(fiber).pipe(Effect.andThen(Fiber.await(fiber))))
        assert.ok(Exit.isFailure(exit) && exit.cause.reasons.every((reason) => reason._tag === "Interrupt"))
        assert.equal(await abandoned, true)
      },
    )
  })

  test("a download reading its body", async () => {
    let abandoned: Promise<boolean> | undefined
    let arrived!: () => void
    const headersSent = new Promise<void>((resolve) => (arrived = resolve))
    await withServer(
      (_, response) => {
        abandoned = whenAbandoned(response)
        response.writeHead(200, { "content-length": "1000000" })
        response.write(Buffer.alloc(10))
        arrived()
      },
      async (server) => {
        const fiber = Effect.runFork(files.download({ name: "big" }).pipe(Effect.provide(layer({ baseUrl: server.baseUrl }))))
        await headersSent
        await sleep(20)
        await Effect.runPromise(Fiber.interrupt(fiber))
        assert.equal(await abandoned, true)
      },
    )
  })

  test("an event stream that the consumer stops reading", async () => {
    let abandoned: Promise<boolean> | undefined
    await withServer(
      (_, response) => {
        abandoned = whenAbandoned(response)
        response.writeHead(200, { "content-type": "text/event-stream" })
        let seq = 0
        const timer = setInterval(() => {
          seq++
          response.write(`data: {"_tag":"joined","user":{"id":${seq},"name":"tick"}}\n\n`)
        }, 5)
        response.on("close", () => clearInterval(timer))
      },
      async (server) => {
        const items = await collect(events.streamEvents().pipe(Stream.take(2)), { baseUrl: server.baseUrl })
        assert.deepEqual(items.map((item) => (item._tag === "joined" ? item.user.id : null)), [1, 2])
        assert.equal(await abandoned, true)
      },
    )
  })
})
