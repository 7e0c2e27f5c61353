/**
 * Schema helpers that generated code calls to turn response bodies into typed
 * values and request bodies into their JSON form.
 */
import { Effect, Schema, SchemaGetter } from "effect"
import { ApiClientError, describeCause } from "./error.js"

/** A schema whose decoding needs no services. */
export type DecodableSchema = Schema.Top & { readonly DecodingServices: never }

/** A schema whose encoding needs no services. */
export type EncodableSchema = Schema.Encoder<unknown, never>

/**
 * Decodes an unknown value (usually a parsed JSON body) with a schema. A value
 * that does not match fails with an "Decode" {@link ApiClientError} that keeps
 * the input as its body.
 */
export const decodeWithSchema = <S extends DecodableSchema>(
  input: unknown,
  schema: S,
): Effect.Effect<S["Type"], ApiClientError> =>
  Schema.decodeUnknownEffect(schema)(input).pipe(
    Effect.mapError(
      (error) =>
        new ApiClientError({
          reason: "Decode",
          message: `response body does not match its schema: ${error.message}`,
          body: input,
          cause: error,
        }),
    ),
  )

/**
 * The encoded, JSON-ready form of a value. A value that the schema cannot
 * encode throws an "Encode" {@link ApiClientError}; the client constructors
 * turn that throw into a failed effect.
 */
export const encodeWithSchema = <S extends EncodableSchema>(value: S["Type"], schema: S): S["Encoded"] => {
  try {
    return Schema.encodeUnknownSync(schema)(value)
  } catch (cause) {
    throw new ApiClientError({
      reason: "Encode",
      message: `request body does not match its schema: ${describeCause(cause)}`,
      cause,
    })
  }
}

/**
 * A Rust integer wider than a number holds exactly (`i64`, `u64`, `i128`,
 * `u128`, `isize`, `usize`), as a `bigint` between `minimum` and `maximum`:
 * what generated code uses for them in a package configured with
 * `wide-integers = "bigint"`. The runtime's JSON reader hands over an
 * integer beyond 2^53 as a bigint with every digit and a smaller one as a
 * number; both decode. A bigint encodes as itself, which the runtime's JSON
 * writer writes as its digits.
 */
export const bigInteger = (minimum: bigint, maximum: bigint) =>
  Schema.Union([Schema.BigInt, Schema.Number.check(Schema.isInt())]).pipe(
    Schema.decodeTo(Schema.BigInt.check(Schema.isBetweenBigInt({ minimum, maximum })), {
      decode: SchemaGetter.transform((n: bigint | number) => BigInt(n)),
      encode: SchemaGetter.transform((n: bigint) => n),
    }),
  )

/** `value` with each own key named in `keys` renamed; other values pass through. */
const withKeysRenamed = (value: unknown, keys: Readonly<Record<string, string>>): unknown => {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return value
  const out: Record<string, unknown> = {}
  for (const [key, inner] of Object.entries(value)) {
    out[Object.prototype.hasOwnProperty.call(keys, key) ? keys[key]! : key] = inner
  }
  return out
}

/**
 * A schema that decodes as `schema` does and encodes as it does, then renames
 * the keys named in `keys`. It is how generated code describes a serde
 * `rename(serialize = "a", deserialize = "b")`: the server writes "a", which
 * the client decodes, and reads "b", which the client sends.
 */
export const renameOnSend = <S extends DecodableSchema & EncodableSchema>(
  schema: S,
  keys: Readonly<Record<string, string>>,
) =>
  Schema.Unknown.pipe(
    Schema.decodeTo(schema, {
      decode: SchemaGetter.passthroughSupertype<S["Encoded"], unknown>(),
      encode: SchemaGetter.transform((encoded: S["Encoded"]) => withKeysRenamed(encoded, keys)),
    }),
  )
