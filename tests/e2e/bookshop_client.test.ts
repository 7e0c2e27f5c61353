// The generated @bookshop/api client against the real bookshop server (built
// with the vantrel crate) on 127.0.0.1: every endpoint, each success kind,
// each declared error by status and tag, query values given and left out,
// path values that need percent-encoding, a catch-all route's value with its
// slashes, an order's event stream to its end, binary covers byte for byte,
// and what a request that fails extraction looks like to the client.
//
// bookshop_server.sh builds and starts the server, generates the client next
// to this file's copy and passes the server's URL in BOOKSHOP_URL.
import assert from "node:assert/strict"
import { describe, test } from "node:test"
import { Effect, Exit, Stream } from "effect"
import { ApiClientError, makeUnaryHttpClient } from "@vantrel/effect-runtime"
import * as api from "../bookshop/target/vantrel/packages/@bookshop/api/index.ts"

const { authors, books, health, orders, pages } = api
const baseUrl = process.env.BOOKSHOP_URL ?? assert.fail("BOOKSHOP_URL is not set")
const config = { baseUrl }
const TIMEOUT = { timeout: 30_000 }

// The sample catalogue the server opens with.
const herbert = "6f1d2c4e-8a3b-4f5d-9e7c-1a2b3c4d5e6f"
const dune = "b00c0000-0000-4000-8000-000000000001"
const messiah = "b00c0000-0000-4000-8000-000000000002"
const children = "b00c0000-0000-4000-8000-000000000003"
const nobody = "00000000-0000-4000-8000-00000000dead"

const run = <A, E>(effect: Effect.Effect<A, E, api.ApiConfig>): Promise<A> =>
  Effect.runPromise(effect.pipe(Effect.provide(api.layer(config))))

/** Runs an effect that must fail and returns its typed error. */
const failure = async <A, E>(effect: Effect.Effect<A, E, api.ApiConfig>): Promise<E> => {
  const exit = await Effect.runPromiseExit(effect.pipe(Effect.provide(api.layer(config))))
  if (Exit.isSuccess(exit)) assert.fail(`expected a failure, got ${JSON.stringify(exit.value)}`)
  const reason = exit.cause.reasons.find((r) => r._tag === "Fail")
  if (reason === undefined || reason._tag !== "Fail") assert.fail(`expected a typed failure, got ${String(exit.cause)}`)
  return reason.error
}

/** Checks that `error` is the declared error class with this tag and these fields. */
const assertDeclared = (error: unknown, tag: string, fields: Record<string, unknown> = {}) => {
  assert.ok(!(error instanceof ApiClientError), `expected the declared error ${tag}, got ${String(error)}`)
  const value = error as Record<string, unknown>
  assert.equal(value._tag, tag)
  for (const [key, expected] of Object.entries(fields)) assert.deepEqual(value[key], expected, key)
}

/** Checks that `error` is the client error of a request the server refused to extract. */
const assertRejected = (error: unknown, status: number, kind: string) => {
  assert.ok(error instanceof ApiClientError, `expected an ApiClientError, got ${String(error)}`)
  assert.equal(error.reason, "Rejected", error.message)
  assert.equal(error.status, status)
  const body = error.body as { error: string; message: string }
  assert.equal(body.error, kind)
  assert.ok(body.message.length > 0)
}

const newBook = (isbn: string, title = "Heretics of Dune"): api.NewBook => ({
  isbn,
  title,
  subtitle: null,
  authorId: herbert,
  genre: { _tag: "science-fiction" },
  price: { amount: "14.50", currency: { _tag: "EUR" } },
  pageCount: 480,
  publishedAt: "1984-04-01T00:00:00Z",
  stock: { "ber-1": 2 },
})

const png = (size: number): Uint8Array => {
  const bytes = new Uint8Array(size)
  bytes.set([0x89, 0x50, 0x4e, 0x47])
  for (let i = 4; i < size; i++) bytes[i] = (i * 7919) % 251
  return bytes
}

describe("JSON endpoints", TIMEOUT, () => {
  test("health answers 200 with its JSON", async () => {
    const up = await run(health.health())
    assert.equal(up.version, "0.1.0")
    assert.equal(typeof up.uptimeSeconds, "number")
  })

  test("listBooks with the query left out, given in part and in full", async () => {
    const all = await run(books.listBooks({}))
    assert.equal(all.total, 3)
    assert.equal(all.nextCursor, undefined)
    // Newest first.
    assert.deepEqual(all.items.map((b) => b.title), ["Children of Dune", "Dune Messiah", "Dune"])
    assert.deepEqual(all.items[2]?.price, { amount: "12.99", currency: { _tag: "EUR" } })

    const inStock = await run(books.listBooks({ q: "DUNE", inStockOnly: true }))
    assert.deepEqual(inStock.items.map((b) => b.id), [messiah, dune])

    const cheap = await run(books.listBooks({ maxPrice: "11", publishedAfter: "1966-01-01T00:00:00Z", authorId: herbert }))
    assert.deepEqual(cheap.items.map((b) => b.id), [messiah])

    const first = await run(books.listBooks({ limit: 2, inStockOnly: false, q: undefined }))
    assert.equal(first.items.length, 2)
    assert.equal(first.nextCursor, "2")
    const second = await run(books.listBooks({ limit: 2, cursor: first.nextCursor }))
    assert.deepEqual(second.items.map((b) => b.id), [dune])
    assert.equal(second.nextCursor, undefined)

    // Characters that mean something in a query string travel as text.
    assert.equal((await run(books.listBooks({ q: "a&b=c?d#e f+g%" }))).total, 0)
  })

  test("listBooks reports its validation errors as InvalidInput (422)", async () => {
    assertDeclared(await failure(books.listBooks({ limit: 0 })), "InvalidInput", { field: "limit" })
    assertDeclared(await failure(books.listBooks({ cursor: "x" })), "InvalidInput", { field: "cursor" })
  })

  test("getBook and getAuthor answer with their JSON or NotFound (404)", async () => {
    const book = await run(books.getBook({ id: dune }))
    assert.equal(book.title, "Dune")
    assert.equal(book.isbn, "9780441013593")
    assert.deepEqual(book.stock, { "ber-1": 3, "lon-2": 2 })
    assert.equal(book.published, "1965-08-01T00:00:00Z")
    assert.equal(book.averageRating, undefined)
    assertDeclared(await failure(books.getBook({ id: nobody })), "NotFound", { resource: "book", id: nobody })

    const author = await run(authors.getAuthor({ id: herbert }))
    assert.equal(author.name, "Frank Herbert")
    assert.deepEqual(author.bookIds, [dune, messiah, children])
    assert.deepEqual(author.publisherData, { imprint: "Ace", series: ["Dune"] })
    assertDeclared(await failure(authors.getAuthor({ id: nobody })), "NotFound", { resource: "author" })
  })

  test("createBook answers 201, or its declared errors", async () => {
    const created = await run(books.createBook({ body: newBook("9780441172665") }))
    assert.equal(created.title, "Heretics of Dune")
    assert.deepEqual(created.price, { amount: "14.50", currency: { _tag: "EUR" } })
    assert.deepEqual(await run(books.getBook({ id: created.id })), created)

    assertDeclared(await failure(books.createBook({ body: newBook("9780441172665") })), "DuplicateIsbn", {
      isbn: "9780441172665",
      existingId: created.id,
    })
    assertDeclared(await failure(books.createBook({ body: { ...newBook("1"), title: "  " } })), "InvalidInput", {
      field: "title",
    })
    assertDeclared(await failure(books.createBook({ body: { ...newBook("2"), authorId: nobody } })), "NotFound", {
      resource: "author",
      id: nobody,
    })
  })

  test("updateBook answers 200 with the changed book; deleteBook answers 204", async () => {
    const created = await run(books.createBook({ body: newBook("9780441102679", "Chapterhouse: Dune") }))
    const patched = await run(
      books.updateBook({ id: created.id, body: { price: { amount: "9.99", currency: { _tag: "GBP" } } } }),
    )
    assert.deepEqual(patched.price, { amount: "9.99", currency: { _tag: "GBP" } })
    assert.equal(patched.title, "Chapterhouse: Dune")
    assertDeclared(await failure(books.updateBook({ id: nobody, body: {} })), "NotFound")

    assert.equal(await run(books.deleteBook({ id: created.id })), undefined)
    assertDeclared(await failure(books.getBook({ id: created.id })), "NotFound")
    assertDeclared(await failure(books.deleteBook({ id: created.id })), "NotFound")
  })
})

describe("orders and their event stream", TIMEOUT, () => {
  const shipping = {
    recipient: "Ada Lovelace",
    street: "12 St James's Square",
    city: "London",
    postalCode: "SW1Y 4JH",
    country: "GB",
  }

  test("placeOrder answers 201, or its declared errors", async () => {
    assertDeclared(await failure(orders.placeOrder({ body: { lines: [], shipping } })), "InvalidInput", {
      field: "lines",
    })
    assertDeclared(
      await failure(orders.placeOrder({ body: { lines: [{ bookId: children, quantity: 1 }], shipping } })),
      "OutOfStock",
      { bookId: children, requested: 1, available: 0 },
    )
    assertDeclared(
      await failure(orders.placeOrder({ body: { lines: [{ bookId: nobody, quantity: 1 }], shipping } })),
      "NotFound",
      { resource: "book" },
    )
    assertDeclared(await failure(orders.getOrder({ id: nobody })), "NotFound", { resource: "order" })
  })

  test("sums that overflow are refused with 422 and the store keeps serving", async () => {
    // The largest Decimal, times two copies; then more copies of one book
    // than a u32 holds, which once wrapped to an order of none for nothing.
    const priciest = await run(
      books.createBook({
        body: { ...newBook("9780441000012"), price: { amount: "79228162514264337593543950335", currency: { _tag: "EUR" } } },
      }),
    )
    const half = 2 ** 31
    for (const lines of [
      [{ bookId: priciest.id, quantity: 2 }],
      [
        { bookId: dune, quantity: half },
        { bookId: dune, quantity: half },
      ],
    ]) {
      assertDeclared(await failure(orders.placeOrder({ body: { lines, shipping } })), "InvalidInput", { field: "lines" })
    }
    // Warehouses whose copies add up past a u32 leave the listing working.
    const stocked = await run(books.createBook({ body: { ...newBook("9780441000029"), stock: { a: 2 ** 32 - 1, b: 1 } } }))
    const listed = await run(books.listBooks({ inStockOnly: true, limit: 100 }))
    assert.ok(listed.items.some((b) => b.id === stocked.id))
    const farAway = await run(books.listBooks({ cursor: "18446744073709551615" }))
    assert.deepEqual(farAway.items, [])
    assert.deepEqual((await run(books.getBook({ id: dune }))).id, dune)
    const order = await run(orders.placeOrder({ body: { lines: [{ bookId: priciest.id, quantity: 1 }], shipping } }))
    assert.deepEqual(order.total, priciest.price)
  })

  test("an order's events arrive one by one and the stream ends when it ships", async () => {
    const order = await run(
      orders.placeOrder({ body: { lines: [{ bookId: dune, quantity: 2 }], shipping, giftNote: "Enjoy" } }),
    )
    assert.deepEqual(order.status, { _tag: "pending" })
    assert.deepEqual(order.total, { amount: "25.98", currency: { _tag: "EUR" } })
    assert.equal((await run(orders.getOrder({ id: order.id }))).giftNote, "Enjoy")

    const events = await run(Stream.runCollect(orders.orderEvents({ id: order.id })))
    assert.deepEqual(
      events.map((e) => (e._tag === "Snapshot" ? `Snapshot ${e.order.status._tag}` : `StatusChanged ${e.status._tag}`)),
      ["Snapshot pending", "StatusChanged paid", "StatusChanged shipped"],
    )
    const shipped = events[2]
    assert.ok(shipped?._tag === "StatusChanged" && shipped.status._tag === "shipped")
    assert.equal(shipped.orderId, order.id)
    assert.equal(shipped.status.carrier, "DHL")

    // A final order's stream is its snapshot alone.
    const again = await run(Stream.runCollect(orders.orderEvents({ id: order.id })))
    assert.equal(again.length, 1)
  })

  test("an event stream of an unknown order fails with NotFound (404)", async () => {
    assertDeclared(await failure(Stream.runCollect(orders.orderEvents({ id: nobody }))), "NotFound")
  })
})

describe("binary covers", TIMEOUT, () => {
  test("a cover over 1 MB goes up and comes back byte for byte", async () => {
    const image = png(1_500_001)
    assert.equal(await run(books.uploadCover({ id: dune, body: image })), undefined)
    assert.deepEqual(await run(books.downloadCover({ id: dune })), image)
    const small = new Blob([png(16)], { type: "image/png" })
    await run(books.uploadCover({ id: messiah, body: small }))
    assert.deepEqual(await run(books.downloadCover({ id: messiah })), png(16))
  })

  test("each declared cover error by status and tag", async () => {
    assertDeclared(await failure(books.downloadCover({ id: children })), "NoCover", { bookId: children })
    assertDeclared(await failure(books.downloadCover({ id: nobody })), "BookNotFound", { bookId: nobody })
    assertDeclared(await failure(books.uploadCover({ id: nobody, body: png(8) })), "BookNotFound")
    // An empty body arrives empty: no magic bytes.
    assertDeclared(await failure(books.uploadCover({ id: children, body: new Uint8Array() })), "UnsupportedImage")
    assertDeclared(await failure(books.uploadCover({ id: children, body: new Uint8Array([1, 2, 3]) })), "UnsupportedImage")
    const tooLarge = 2 * 1024 * 1024 + 1
    assertDeclared(await failure(books.uploadCover({ id: children, body: png(tooLarge) })), "CoverTooLarge", {
      maxBytes: 2 * 1024 * 1024,
      actualBytes: tooLarge,
    })
  })
})

describe("catch-all routes", TIMEOUT, () => {
  test("a catch-all value keeps its slashes and each piece is percent-encoded", async () => {
    for (const [path, title] of [
      ["about", "About the shop"],
      ["help/shipping", "Shipping"],
      ["help/returns & refunds", "Returns & refunds"],
    ]) {
      assert.deepEqual(await run(pages.getPage({ path })), { path, title }, path)
    }
    // "?" and "#" stay inside the value rather than starting a query or a fragment.
    for (const path of ["help/x?y#z", "help/shipping/", "a%2Fb"]) {
      assertDeclared(await failure(pages.getPage({ path })), "PageNotFound", { path })
    }
  })
})

describe("requests the server cannot extract", TIMEOUT, () => {
  test("path values are percent-encoded into one segment", async () => {
    // Were the slash sent as it is, the route would not match (404); the
    // server decodes the whole value and finds no UUID in it.
    assertRejected(await failure(books.getBook({ id: "a b/c?d#e%" })), 400, "invalid-path")
    assertRejected(await failure(orders.getOrder({ id: "ü" })), 400, "invalid-path")
  })

  test("a query value of the wrong type and a body over the limit are rejected", async () => {
    assertRejected(await failure(books.listBooks({ limit: 1.5 })), 400, "invalid-query")
    assertRejected(await failure(books.listBooks({ publishedAfter: "yesterday" })), 400, "invalid-query")
    assertRejected(await failure(books.uploadCover({ id: dune, body: new Uint8Array(8 * 1024 * 1024 + 1) })), 413, "body-too-large")
  })

  test("a JSON body of the wrong shape or type is rejected", async () => {
    const createRaw = (body: unknown) =>
      makeUnaryHttpClient<void, unknown, api.ShopError>(config, {
        method: "POST",
        path: books.createBookRoute.path,
        encode: () => ({ body }),
        decodeSuccess: Effect.succeed,
        decodeError: api.decodeShopError,
      })(void 0)
    const run0 = async (effect: Effect.Effect<unknown, unknown>) => {
      const exit = await Effect.runPromiseExit(effect)
      assert.ok(Exit.isFailure(exit))
      const reason = exit.cause.reasons.find((r) => r._tag === "Fail")
      return reason?._tag === "Fail" ? reason.error : undefined
    }
    // deny_unknown_fields: an extra field is a shape the server refuses.
    assertRejected(await run0(createRaw({ ...newBook("3"), extra: 1 })), 400, "invalid-body")
    assertRejected(await run0(createRaw({ title: "no isbn" })), 400, "invalid-body")
  })

  test("a repeated query key reaches the server as repeated values", async () => {
    // Generated clients send scalars only; an array from a hand-made client
    // repeats the key, and `q: Option<String>` cannot hold two values.
    const listRaw = makeUnaryHttpClient<void, unknown, api.ShopError>(config, {
      method: "GET",
      path: books.listBooksRoute.path,
      encode: () => ({ query: { q: ["dune", "messiah"] } }),
      decodeSuccess: Effect.succeed,
      decodeError: api.decodeShopError,
    })
    const exit = await Effect.runPromiseExit(listRaw(void 0))
    assert.ok(Exit.isFailure(exit))
    const reason = exit.cause.reasons.find((r) => r._tag === "Fail")
    assertRejected(reason?._tag === "Fail" ? reason.error : undefined, 400, "invalid-query")
    const one = makeUnaryHttpClient<void, { total: number }, api.ShopError>(config, {
      method: "GET",
      path: books.listBooksRoute.path,
      encode: () => ({ query: { q: ["messiah"], limit: [undefined] } }),
      decodeSuccess: (input) => Effect.succeed(input as { total: number }),
      decodeError: api.decodeShopError,
    })
    assert.equal((await Effect.runPromise(one(void 0))).total, 1)
  })
})
