/**
 * JSON reading and writing that keep every digit of an integer.
 *
 * serde_json writes a Rust `u64` or `i128` as its digits, however large;
 * `JSON.parse` rounds an integer beyond 2^53 to the nearest double without a
 * word. The reader here hands such an integer over as a `bigint` (every
 * other value exactly as `JSON.parse` gives it), so that a schema can refuse
 * it or take it whole, never a rounded number. The writer writes a `bigint`
 * as its digits, where `JSON.stringify` would throw.
 */

// A JSON string (skipped whole, so that digits inside it are left alone) or
// a JSON number as the grammar spells it; the third group tells an integer
// (neither fraction nor exponent) from other numbers.
const token = /"(?:[^"\\]|\\.)*"|-?(?:0|[1-9][0-9]*)((?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)/g

// An integer beyond 2^53 has at least 16 digits; a text without a run of 16
// digits takes the fast path.
const mayHoldWideInteger = /[0-9]{16}/

/**
 * A prefix no JSON text holds by chance: a NUL, which a JSON string can
 * only spell escaped, then random digits.
 */
const makeMarker = (): string => `\u0000${Math.random().toString(36).slice(2)}:`

/** `JSON.stringify` of the marker, as it stands inside the written text (without its closing quote). */
const markerInText = (marker: string): string => JSON.stringify(marker).slice(0, -1)

/**
 * Parses JSON text as `JSON.parse` does, except that an integer a number
 * cannot hold exactly becomes a `bigint`. Throws a SyntaxError on text that
 * is not JSON.
 */
export const parseJson = (text: string): unknown => {
  if (!mayHoldWideInteger.test(text)) return JSON.parse(text)
  const marker = makeMarker()
  const quoted = markerInText(marker)
  let marked = false
  // Each wide integer is swapped for a string that carries its digits, then
  // turned back into a bigint once the structure is parsed. A string stands
  // wherever a number may, so the text stays JSON exactly when it was.
  const replaced = text.replace(token, (match: string, rest: string | undefined) => {
    if (match.startsWith('"') || (rest !== undefined && rest !== "") || Number.isSafeInteger(Number(match))) return match
    marked = true
    return `${quoted}${match}"`
  })
  if (!marked) return JSON.parse(text)
  return JSON.parse(replaced, (key: string, value: unknown) => {
    // An integer where a key belongs is not JSON; the swap must not make it so.
    if (key.startsWith(marker)) throw new SyntaxError("a number cannot be an object key in JSON")
    return typeof value === "string" && value.startsWith(marker) ? BigInt(value.slice(marker.length)) : value
  })
}

/**
 * Writes a value as `JSON.stringify` does, except that a `bigint` is written
 * as its digits. Undefined when the value has no JSON text.
 */
export const stringifyJson = (value: unknown): string | undefined => {
  let marker: string | undefined
  const text = JSON.stringify(value, (_key: string, inner: unknown) => {
    if (typeof inner !== "bigint") return inner
    marker ??= makeMarker()
    return `${marker}${inner.toString()}`
  })
  if (marker === undefined || text === undefined) return text
  const quoted = markerInText(marker)
  // A replacer can return only JSON values, so each bigint went out as a
  // marked string; its digits take the whole string's place.
  return text.split(quoted).reduce((out, piece, i) => {
    if (i === 0) return piece
    const close = piece.indexOf('"')
    return out + piece.slice(0, close) + piece.slice(close + 1)
  }, "")
}
