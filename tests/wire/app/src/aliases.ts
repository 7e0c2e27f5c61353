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

export const spellingCases: ReadonlyArray<SpellingCase> = [
  uuid("uuid without hyphens", "67e5504410b1426f9247bb680e5fe0c8"),
  uuid("braced uuid", "{67e55044-10b1-426f-9247-bb680e5fe0c8}"),
  uuid("uuid as a URN", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"),
  uuid("upper-case uuid", "67E55044-10B1-426F-9247-BB680E5FE0C8"),
]
