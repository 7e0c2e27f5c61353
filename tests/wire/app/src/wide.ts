/**
 * Integers wider than a JavaScript number, both ways a package can take
 * them. `@wire/api` has numbers: a value within 2^53 must round-trip and one
 * beyond must be refused, never rounded. `@wire/big` is the same crate
 * generated with `wide-integers = "bigint"`: every value serde writes must
 * come back, through the runtime's JSON reader and writer, as serde's own
 * text, and what serde refuses (out of range, fractions, text) the schema
 * refuses too.
 */
import * as big from "@wire/big"

/** Field values of `WideInts` that serde refuses, each beside valid others. */
const base = { long: 0, ulong: 0, huge: 0, uhuge: 0, size: 0, signed_size: 0, ids: [], by_id: {}, maybe: null }
const withField = (label: string, field: string, text: string) => ({
  label,
  // Written by hand, since JSON.stringify cannot write digits beyond 2^53.
  json: JSON.stringify({ ...base, [field]: "@" }).replace('"@"', text),
})

export const wideNegativeCases: ReadonlyArray<{ readonly label: string; readonly json: string }> = [
  withField("u64 beyond its range", "ulong", "18446744073709551616"),
  withField("negative u64", "ulong", "-1"),
  withField("i64 below its range", "long", "-9223372036854775809"),
  withField("i64 above its range", "long", "9223372036854775808"),
  withField("u128 beyond its range", "uhuge", "340282366920938463463374607431768211456"),
  withField("i128 below its range", "huge", "-170141183460469231731687303715884105729"),
  withField("usize beyond 64 bits", "size", "18446744073709551616"),
  withField("fraction for an i64", "long", "1.5"),
  withField("string for a u64", "ulong", '"5"'),
  withField("u64 beyond its range in a list", "ids", "[1, 18446744073709551616]"),
  withField("negative u64 key", "by_id", '{"-1": 0}'),
  withField("i64 value beyond its range in a map", "by_id", '{"1": 9223372036854775808}'),
]

export const bigSchema = big.WideInts
