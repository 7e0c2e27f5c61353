/**
 * JSON that serde refuses and the generated schemas must refuse too: missing
 * required keys, unknown or misspelt tags and variant names, nulls where a
 * value is required, values of the wrong kind, and arrays of the wrong
 * length.
 *
 * The schema of a type whose names differ per direction (`SplitField` and
 * the like) decodes the names serde writes, while serde reads others; its
 * cases are refused under either set of names.
 */
import type { SchemaName } from "./schemas"

export interface NegativeCase {
  readonly type: SchemaName
  readonly label: string
  readonly json: string
}

const no = (type: SchemaName, label: string, json: unknown): NegativeCase => ({ type, label, json: JSON.stringify(json) })

const primitives = {
  flag: true, tiny: 0, byte: 0, short: 0, ushort: 0, int: 0, uint: 0, long: 0, ulong: 0,
  huge: 0, uhuge: 0, size: 0, isize: 0, single: 0, double: 0, text: "", boxed_text: "",
}
const externals = {
  id: "00000000-0000-0000-0000-000000000000",
  at: "2024-01-01T00:00:00Z",
  price: "1",
  extra: null,
  maybe_extra: null,
}
const formats = { day: "2024-01-01", local: "2024-01-01T00:00:00", link: "https://example.com/", links: [] }
const optionals = { required: "r", nullable: null }
const keyed = { by_id: {}, by_offset: {}, by_uuid: {}, by_role: {}, by_user: {} }
const without = (object: Record<string, unknown>, key: string) =>
  Object.fromEntries(Object.entries(object).filter(([k]) => k !== key))
const generics = {
  users: { items: [], next: null },
  counts: { items: [], next: null },
  nested: { items: [], next: null },
  tree: { value: "v", children: [] },
  either: [],
  tagged: [],
  typed: { id: 0 },
  marked: { marker: null, x: 0 },
  keyed: {},
  labelled: { label: "" },
  items: [],
}
const tupleFields = { pair: [0, ""], unit: null, pairs: [], point: [0, 0], nothing: [], marker: null }

/** Per rule, a name that another rule, or splitting words where serde does not, would give. */
const unitRuleMisses = [
  ["LowerUnits", "UserId"],
  ["UpperUnits", "USER_ID"],
  ["PascalUnits", "userId"],
  ["CamelUnits", "xmlParser"],
  ["SnakeUnits", "xml_parser"],
  ["ScreamingUnits", "XML_PARSER"],
  ["KebabUnits", "xml-parser"],
  ["ScreamingKebabUnits", "XML-PARSER"],
] as const

export const negativeCases: ReadonlyArray<NegativeCase> = [
  // Missing required keys.
  no("Primitives", "missing flag", without(primitives, "flag")),
  no("Primitives", "missing boxed_text", without(primitives, "boxed_text")),
  no("Externals", "missing at", without(externals, "at")),
  no("Externals", "missing extra", without(externals, "extra")),
  no("Optionals", "missing required", without(optionals, "required")),
  no("Strict", "missing a", { b: null }),
  no("Skips", "missing kept", { computed: 0 }),
  no("Keyed", "a word for an integer key", { ...keyed, by_id: { x: "a" } }),
  no("Keyed", "a negative unsigned key", { ...keyed, by_id: { "-1": "a" } }),
  no("Keyed", "a fraction for an integer key", { ...keyed, by_offset: { "1.5": true } }),
  no("Keyed", "a malformed uuid key", { ...keyed, by_uuid: { "not-a-uuid": 1 } }),
  no("Keyed", "a Rust variant name for a renamed enum key", { ...keyed, by_role: { SuperUser: 1 } }),
  no("Keyed", "a malformed key of a uuid newtype", { ...keyed, by_user: { x: 1 } }),
  no("Patch", "wrong type in a patch", { count: "3" }),
  no("CamelFields", "snake_case key instead of camelCase", { user_id2: 1, firstName: "f", x: true, kept_as_is: 0 }),
  no("KebabFields", "missing first-name", { "user-id2": 1, x: true }),
  no("Renamed", "Rust name instead of the renamed key", {
    odd: 1, "content-type": "", "2fa": true, "with space": 0, "ünïcode": "", $dollar: 0, current_name: "", renamed: "",
    "back\\slash": 0, 'quo"te': 0, "line\nbreak\r": 0,
  }),
  no("Renamed", "backslash key without its backslash", {
    "__a--b": 1, "content-type": "", "2fa": true, "with space": 0, "ünïcode": "", $dollar: 0, current_name: "", renamed: "",
    backslash: 0, 'quo"te': 0, "line\nbreak\r": 0,
  }),
  no("EscapedTags", "tag without its backslash", { _tag: "backslash", n: 0 }),
  no("Shape", "circle without radius", { _tag: "circle" }),
  no("Shape", "labeled without labelText", { _tag: "labeled", colour: null }),
  no("Document", "missing owner", { contact: null, tags: [], status: { _tag: "Active" }, shapes: [], byName: {} }),
  no("WireError", "NotFound without id", { _tag: "NotFound", kind: "k" }),
  no("RuledError", "BAD_INPUT without detail_text", { _tag: "BAD_INPUT" }),
  no("LowerFields", "UPPERCASE keys", { USER_ID2: 1, FIRST_NAME: "f", X: true }),
  no("UpperFields", "snake_case keys", { user_id2: 1, first_name: "f", x: true }),
  no("ScreamingKebabFields", "SCREAMING_SNAKE_CASE keys", { USER_ID2: 1, FIRST_NAME: "f", X: true }),
  no("SerdeLowerFields", "lower-cased key", { username: 1 }),
  no("TupleFields", "missing unit", without(tupleFields, "unit")),
  no("Activity", "newtype payload nested under its variant", { type: "Resized", Resized: { fullWidth: 1, fullHeight: 2 } }),
  no("Activity", "newtype payload without a key of its struct", { type: "Resized", fullWidth: 1 }),
  no("Notice", "struct variant key without its rule", { kind: "plain-text", body_text: "b" }),
  no("Command", "newtype payload without its struct's rule", { Resize: { full_width: 1, full_height: 2 } }),
  no("Command", "struct variant without y", { Move: { x: 1 } }),
  no("Frame", "struct variant without y", { t: "Cursor", c: { x: 1 } }),
  no("Frame", "newtype variant without content", { t: "Data" }),
  no("Frame", "newtype payload beside the tag", { t: "Sized", fullWidth: 1, fullHeight: 2 }),
  no("Loose", "struct variant without size", { name: "n" }),
  no("SplitField", "no name under either direction's key", { plain: 1 }),
  // Wrong or missing tags and variant names.
  no("Status", "unknown tag", { _tag: "Unknown" }),
  no("Status", "tag in the wrong case", { _tag: "active" }),
  no("Status", "missing tag", {}),
  no("Status", "numeric tag", { _tag: 1 }),
  no("Status", "bare string instead of an object", "Active"),
  no("Shape", "Rust variant name instead of the wire name", { _tag: "Circle", radius: 1 }),
  no("Shape", "missing tag", { radius: 1 }),
  no("Shape", "Rust name of a renamed variant", { _tag: "Point" }),
  no("SnakeVariants", "PascalCase tag", { _tag: "XMLParser" }),
  no("KebabVariants", "snake_case tag", { _tag: "x_m_l_parser" }),
  no("CamelVariants", "PascalCase tag", { _tag: "UserId2" }),
  no("ScreamingVariants", "snake_case tag", { _tag: "user_id2" }),
  no("WireError", "unknown tag", { _tag: "Nope" }),
  no("WireError", "Rust name of a renamed variant", { _tag: "Removed", at: "2020-01-01T00:00:00Z" }),
  no("RuledError", "Rust variant name", { _tag: "BadInput", detail_text: "d" }),
  no("Role", "Rust variant name", "Admin"),
  no("Role", "camelCase instead of snake_case", "superUser"),
  no("Access", "Rust name of a renamed variant", "ReadOnly"),
  ...unitRuleMisses.map(([type, name]) => no(type, `${name} under another rule`, name)),
  no("SplitRole", "Rust name of a variant named per direction", "Both"),
  no("Command", "bare name of a newtype variant", "Text"),
  no("Command", "Rust name of a renamed unit variant", "Stop"),
  no("Command", "object without a variant", {}),
  no("Command", "object with two variants", { Text: "a", Pair: [1, "b"] }),
  no("Command", "Rust name in a newtype's bare-string payload", { Grant: "Admin" }),
  no("Activity", "missing tag", { percent: 1, note: null }),
  no("Activity", "tag in the wrong case", { type: "progress", percent: 1, note: null }),
  no("Activity", "bare string for a unit variant", "Started"),
  no("Notice", "Rust variant name", { kind: "PlainText", bodyText: "b" }),
  no("Notice", "snake_case tag under kebab-case", { kind: "read_receipt" }),
  no("Frame", "missing tag", { c: "d" }),
  no("Frame", "externally tagged form", { Data: "d" }),
  no("Frame", "content for a unit variant", { t: "Heartbeat", c: 5 }),
  // Null where a value is required.
  no("Primitives", "null bool", { ...primitives, flag: null }),
  no("Primitives", "null integer", { ...primitives, int: null }),
  no("Primitives", "null string", { ...primitives, text: null }),
  no("Optionals", "null required string", { ...optionals, required: null }),
  no("Optionals", "null defaulted integer", { ...optionals, defaulted: null }),
  no("Optionals", "null defaulted list", { ...optionals, defaulted_list: null }),
  no("Externals", "null uuid", { ...externals, id: null }),
  no("Externals", "null datetime", { ...externals, at: null }),
  no("Externals", "null decimal", { ...externals, price: null }),
  no("UserId", "null newtype", null),
  no("Email", "null transparent", null),
  no("Tags", "null list newtype", null),
  no("Tags", "null list element", ["a", null]),
  no("Shape", "null radius", { _tag: "circle", radius: null }),
  no("WireError", "null field of an error", { _tag: "NotFound", id: null, kind: "k" }),
  no("Document", "null nested struct", { owner: externals.id, contact: null, tags: [], status: null, shapes: [], byName: {} }),
  no("Command", "null newtype payload", { Text: null }),
  no("Command", "null for a struct variant without fields", { Empty: null }),
  no("Nothing", "null for an empty tuple struct", null),
  no("SplitField", "null name under either direction's key", {
    ser_name: null, de_name: null, other: 1, only_de: 1, plain: 2,
  }),
  no("SplitRule", "null id under either direction's key", {
    userId: null, user_id: null, firstName: "f", first_name: "f", kept: 0,
  }),
  // Values of the wrong kind.
  no("Primitives", "string for a number", { ...primitives, int: "1" }),
  no("Primitives", "number for a bool", { ...primitives, flag: 1 }),
  no("Primitives", "number for a string", { ...primitives, text: 1 }),
  no("Externals", "number for a uuid", { ...externals, id: 1 }),
  no("Tags", "object for a list", {}),
  no("Loose", "bool, which no variant holds", true),
  no("Loose", "tuple variant with a string", [1, "2"]),
  no("Point", "object with index keys", { 0: 1, 1: 2 }),
  no("Nothing", "object for an empty tuple struct", {}),
  no("Marker", "empty object for a unit struct", {}),
  no("Marker", "empty array for a unit struct", []),
  no("TupleFields", "number for unit", { ...tupleFields, unit: 0 }),
  no("OneTuple", "bare element for a tuple of one", { single: true }),
  // Arrays of the wrong length.
  no("Command", "tuple variant one short", { Pair: [1] }),
  no("Frame", "tuple variant one short", { t: "Span", c: [1] }),
  no("Loose", "tuple variant one long", [1, 2, 3]),
  no("Point", "one short", [1]),
  no("Point", "one long", [1, 2, 3]),
  no("Triple", "optional last element left out", ["a", true]),
  no("Nothing", "element in an empty tuple struct", [0]),
  no("TupleFields", "tuple field one short", { ...tupleFields, pair: [0] }),
  no("TupleFields", "tuple element of a list one short", { ...tupleFields, pairs: [["a"]] }),
  no("OneTuple", "empty array for a tuple of one", { single: [] }),
  // Values that only the Rust type rules out.
  no("Primitives", "fraction for an integer", { ...primitives, int: 1.5 }),
  no("Primitives", "u8 out of range", { ...primitives, byte: 256 }),
  no("Primitives", "negative unsigned", { ...primitives, uint: -1 }),
  no("Primitives", "i32 out of range", { ...primitives, int: 2 ** 40 }),
  no("Primitives", "i8 below its range", { ...primitives, tiny: -129 }),
  no("Primitives", "fraction for a u64", { ...primitives, ulong: 0.5 }),
  no("Primitives", "negative usize", { ...primitives, size: -1 }),
  no("Externals", "malformed uuid", { ...externals, id: "not-a-uuid" }),
  no("Externals", "malformed datetime", { ...externals, at: "yesterday" }),
  no("Externals", "malformed decimal", { ...externals, price: "abc" }),
  no("Externals", "datetime without an offset", { ...externals, at: "2024-01-01T00:00:00" }),
  no("Externals", "date for a datetime", { ...externals, at: "2024-01-01" }),
  no("Externals", "unix time for a datetime", { ...externals, at: "1704067200" }),
  no("Externals", "empty decimal", { ...externals, price: "" }),
  no("Externals", "decimal of a sign alone", { ...externals, price: "-" }),
  no("Externals", "decimal with two points", { ...externals, price: "1.2.3" }),
  no("Externals", "decimal with spaces", { ...externals, price: " 1" }),
  no("Externals", "hexadecimal decimal", { ...externals, price: "0x10" }),
  no("Formats", "malformed date", { ...formats, day: "yesterday" }),
  no("Formats", "date without its day", { ...formats, day: "2024-01" }),
  no("Formats", "date with a time", { ...formats, day: "2024-01-01T00:00:00" }),
  no("Formats", "local time with an offset", { ...formats, local: "2024-01-01T00:00:00Z" }),
  no("Formats", "local time without a time", { ...formats, local: "2024-01-01" }),
  no("Formats", "relative URL", { ...formats, link: "/relative" }),
  no("Formats", "URL without a scheme", { ...formats, link: "example.com" }),
  no("Formats", "URL whose scheme starts with a digit", { ...formats, link: "1http://x" }),
  no("Formats", "number for a URL", { ...formats, link: 1 }),
  no("Formats", "relative URL in a list", { ...formats, links: ["https://a.example/", "b"] }),
  no("Measure", "null float", { value: null }),
  no("Strict", "unknown key with deny_unknown_fields", { a: 1, b: null, c: 2 }),
  // Recursion checks every level.
  no("Comment", "a reply without replies", { text: "t", role: "admin", replies: [{ text: "u", role: "admin" }] }),
  no("Expr", "a nested unknown op", { op: "neg", inner: { op: "mul", left: 1 } }),
  no("Folder", "a nested file without a name", { name: "f", files: [{ name: "g", inside: { name: "h", files: [{}] } }] }),
  // Each use of a generic type checks its own argument.
  no("Generics", "an element outside its argument's range", { ...generics, counts: { items: [256], next: null } }),
  no("Generics", "a page of pages holding a number", { ...generics, nested: { items: [{ items: [1], next: null }], next: null } }),
  no("Generics", "a nested tree value of another type", { ...generics, tree: { value: "v", children: [{ value: 1, children: [] }] } }),
  no("Generics", "the other parameter's type in a variant", { ...generics, either: [{ Left: "x" }] }),
  no("Generics", "an inlined generic field of the wrong type", { ...generics, tagged: [{ kind: "Wrapped", inner: 5, count: 1 }] }),
  no("Generics", "a marker that is not null", { ...generics, marked: { marker: 1, x: 0 } }),
  no("Generics", "a generic key outside its argument's range", { ...generics, keyed: { "-1": true } }),
  // Flattened fields are required where their struct requires them.
  no("Flattened", "a flattened struct's field missing", { id: 1, owner: "c0ffee00-0000-4000-8000-000000000001" }),
  no("Flattened", "a flattened field of the wrong type", {
    id: 1,
    owner: "c0ffee00-0000-4000-8000-000000000001",
    createdAt: "now",
  }),
  no("Flattened", "a type argument's format through two flattens", { id: 1, owner: "nobody", createdAt: 1 }),
  no("FlatEvent", "a variant's flattened field missing", { kind: "Created", name: "n" }),
]
