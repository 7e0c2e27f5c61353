/**
 * JSON that serde reads but never writes: the aliases of variants. serde
 * reads an alias as the variant it names and writes that variant's own name
 * back; the schema must decode the alias to the same value.
 */
import type { SchemaName } from "./schemas"

export interface AliasCase {
  readonly type: SchemaName
  readonly label: string
  readonly json: string
}

const alias = (type: SchemaName, label: string, json: unknown): AliasCase => ({ type, label, json: JSON.stringify(json) })

export const aliasCases: ReadonlyArray<AliasCase> = [
  alias("Access", "alias of a variant under its Rust name", "administrator"),
  alias("Access", "first alias of a renamed variant", "ro"),
  alias("Access", "second alias of a renamed variant", "viewer"),
]

/**
 * Other spellings of a value that serde reads and writes in its own form (a
 * braced or URN uuid, upper-case hex): the schema decodes them too, though
 * not to serde's form, since it keeps the string it was given.
 */
export interface SpellingCase {
  readonly type: SchemaName
  readonly label: string
  readonly json: string
}

const externals = { id: "", at: "2024-01-01T00:00:00Z", price: "1", extra: null, maybe_extra: null }
const uuid = (label: string, id: string): SpellingCase => ({
  type: "Externals",
  label,
  json: JSON.stringify({ ...externals, id }),
})

const formats = { day: "2024-01-01", local: "2024-01-01T00:00:00", link: "https://example.com/", links: [] }
const spelled = (type: "Externals" | "Formats", label: string, fields: Record<string, unknown>): SpellingCase => ({
  type,
  label,
  json: JSON.stringify({ ...(type === "Externals" ? { ...externals, id: "67e55044-10b1-426f-9247-bb680e5fe0c8" } : formats), ...fields }),
})

export const spellingCases: ReadonlyArray<SpellingCase> = [
  uuid("uuid without hyphens", "67e5504410b1426f9247bb680e5fe0c8"),
  uuid("braced uuid", "{67e55044-10b1-426f-9247-bb680e5fe0c8}"),
  uuid("uuid as a URN", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"),
  uuid("upper-case uuid", "67E55044-10B1-426F-9247-BB680E5FE0C8"),
  // chrono's relaxed RFC 3339: a space for the "T", spaces between the parts,
  // "UTC", an offset without its colon, digits beyond nanoseconds.
  spelled("Externals", "datetime with a space for T", { at: "2024-01-01 00:00:00Z" }),
  spelled("Externals", "datetime with spaces between its parts", { at: " 2024 - 01 - 01T 00 : 00 : 00 Z " }),
  spelled("Externals", "datetime in UTC by name", { at: "2024-01-01T00:00:00 UTC" }),
  spelled("Externals", "datetime with an offset without a colon", { at: "2024-01-01T00:00:00+0100" }),
  spelled("Externals", "datetime with single-digit parts", { at: "2024-1-1T0:0:0Z" }),
  spelled("Externals", "datetime with more than nine fraction digits", { at: "2024-01-01T00:00:00.1234567891Z" }),
  spelled("Externals", "datetime with a signed five-digit year", { at: "+12024-01-01T00:00:00Z" }),
  // rust_decimal reads a sign, "_" between digits, no digit before or after
  // the point, and scientific notation.
  spelled("Externals", "decimal with a plus sign", { price: "+1.5" }),
  spelled("Externals", "decimal with underscores", { price: "1_000.5" }),
  spelled("Externals", "decimal without a leading digit", { price: "-.5" }),
  spelled("Externals", "decimal ending in its point", { price: "5." }),
  spelled("Externals", "decimal in scientific notation", { price: "1.5E-3" }),
  spelled("Formats", "date with single-digit parts", { day: "2024-1-1" }),
  spelled("Formats", "date after a space", { day: " 2024-01-01" }),
  spelled("Formats", "local time with a fraction", { local: "2024-01-01T00:00:00.5" }),
  spelled("Formats", "URL after spaces", { link: "  https://example.com" }),
  spelled("Formats", "URL with an upper-case scheme", { link: "HTTP://X" }),
  spelled("Formats", "URL with a rare scheme", { link: "x+y.z-w:foo" }),
]
