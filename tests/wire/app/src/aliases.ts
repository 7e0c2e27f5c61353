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
