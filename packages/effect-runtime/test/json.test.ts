import assert from "node:assert/strict"
import { describe, test } from "node:test"
import { Schema } from "effect"
import { parseJson, stringifyJson } from "../src/json.js"
import { bigInteger } from "../src/schema.js"

describe("parseJson keeps every digit of an integer", () => {
  const cases: ReadonlyArray<[string, string, unknown]> = [
    ["largest safe integer stays a number", "9007199254740991", 9007199254740991],
    ["2^53 becomes a bigint", "9007199254740992", 9007199254740992n],
    ["u64::MAX", "18446744073709551615", 18446744073709551615n],
    ["i64::MIN", "-9223372036854775808", -9223372036854775808n],
    ["i128 beyond 64 bits", "-170141183460469231731687303715884105728", -170141183460469231731687303715884105728n],
    [
      "nested, beside values that stay as they are",
      '{"id":18446744073709551615,"n":[1,2.5,-0,1e300,12345678901234567890.5],"s":"18446744073709551615","t":true}',
      { id: 18446744073709551615n, n: [1, 2.5, -0, 1e300, 12345678901234567890.5], s: "18446744073709551615", t: true },
    ],
    ["digits inside strings with escapes are left alone", '["\\"12345678901234567890\\"", 12345678901234567890]', [
      '"12345678901234567890"',
      12345678901234567890n,
    ]],
    ["a wide float in exponent form stays a number", "1.8446744073709552e19", 18446744073709552000],
  ]
  for (const [name, text, expected] of cases) test(name, () => assert.deepEqual(parseJson(text), expected))

  test("text that is not JSON stays refused", () => {
    for (const text of [
      "{12345678901234567890: 1}",
      "012345678901234567890",
      "[12345678901234567890,]",
      '"12345678901234567890',
      "123456789012345678901x",
    ]) {
      assert.throws(() => parseJson(text), SyntaxError, text)
    }
  })
})

describe("stringifyJson writes a bigint as its digits", () => {
  const cases: ReadonlyArray<[string, unknown, string | undefined]> = [
    ["bigint alone", 18446744073709551615n, "18446744073709551615"],
    ["negative, nested, several", { a: [-1n, 2n], b: { c: -9223372036854775808n } }, '{"a":[-1,2],"b":{"c":-9223372036854775808}}'],
    ["strings that look like the marker are kept", { s: "\u0000x:1", n: 5n }, '{"s":"\\u0000x:1","n":5}'],
    ["no bigint: JSON.stringify's text", { a: 1, u: undefined, s: "x" }, '{"a":1,"s":"x"}'],
    ["undefined has no text", undefined, undefined],
  ]
  for (const [name, value, expected] of cases) test(name, () => assert.equal(stringifyJson(value), expected))

  test("round trip through both", () => {
    const value = { ids: [0n, 9007199254740993n, -170141183460469231731687303715884105728n], n: 1.5 }
    assert.deepEqual(parseJson(stringifyJson(value)!), { ...value, ids: [0, 9007199254740993n, -170141183460469231731687303715884105728n] })
  })
})

describe("bigInteger", () => {
  const u64 = bigInteger(0n, 18446744073709551615n)
  const decode = Schema.decodeUnknownExit(u64)

  test("decodes safe numbers and bigints within the range to bigints", () => {
    for (const [input, expected] of [
      [0, 0n],
      [9007199254740991, 9007199254740991n],
      [18446744073709551615n, 18446744073709551615n],
    ] as const) {
      const exit = decode(input)
      assert.ok(exit._tag === "Success", String(input))
      assert.equal(exit.value, expected)
    }
  })

  test("refuses fractions, unsafe numbers, values out of range and text", () => {
    for (const input of [1.5, 2 ** 60, -1n, 18446744073709551616n, "1", null]) {
      assert.equal(decode(input)._tag, "Failure", String(input))
    }
  })

  test("encodes a bigint as a bigint, and refuses one out of range", () => {
    assert.equal(Schema.encodeUnknownSync(u64)(5n), 5n)
    assert.throws(() => Schema.encodeUnknownSync(u64)(-1n))
  })
})
