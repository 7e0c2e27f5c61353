/**
 * Values built in TypeScript from the generated types, which the client
 * encodes and the Rust program must accept. Unless a case says otherwise,
 * serde must answer with exactly the JSON the client sent; where serde fills
 * in defaults or leaves out skipped keys, the case states serde's answer.
 */
import * as api from "@wire/api"
import type { SchemaName, TypeOf } from "./schemas"

export interface ValueCase {
  readonly type: SchemaName
  readonly label: string
  readonly value: unknown
  readonly expected?: unknown
}

const value = <K extends SchemaName>(type: K, label: string, v: TypeOf<K>): ValueCase => ({ type, label, value: v })

const answered = <K extends SchemaName>(type: K, label: string, v: TypeOf<K>, expected: unknown): ValueCase => ({
  type,
  label,
  value: v,
  expected,
})

/**
 * A value of a type named per direction: the client sends the names serde
 * reads, and serde answers with the names it writes, which are the value's.
 */
const split = <K extends SchemaName>(type: K, label: string, v: TypeOf<K>): ValueCase => answered(type, label, v, v)

/** One value case per labelled value of the type K. */
const values = <K extends SchemaName>(type: K, table: ReadonlyArray<readonly [label: string, value: TypeOf<K>]>) =>
  table.map(([label, v]) => value(type, label, v))

type UnitRule =
  | "LowerUnits"
  | "UpperUnits"
  | "PascalUnits"
  | "CamelUnits"
  | "SnakeUnits"
  | "ScreamingUnits"
  | "KebabUnits"
  | "ScreamingKebabUnits"

/** What each rule makes of the variants UserId, XMLParser and V2Name. */
const unitRules = {
  LowerUnits: ["userid", "xmlparser", "v2name"],
  UpperUnits: ["USERID", "XMLPARSER", "V2NAME"],
  PascalUnits: ["UserId", "XMLParser", "V2Name"],
  CamelUnits: ["userId", "xMLParser", "v2Name"],
  SnakeUnits: ["user_id", "x_m_l_parser", "v2_name"],
  ScreamingUnits: ["USER_ID", "X_M_L_PARSER", "V2_NAME"],
  KebabUnits: ["user-id", "x-m-l-parser", "v2-name"],
  ScreamingKebabUnits: ["USER-ID", "X-M-L-PARSER", "V2-NAME"],
} satisfies { readonly [K in UnitRule]: ReadonlyArray<TypeOf<K>> }

const extent: api.Extent = { fullWidth: 3, fullHeight: 0 }

const primitives: api.Primitives = {
  flag: true,
  tiny: -128,
  byte: 255,
  short: -32768,
  ushort: 65535,
  int: -2147483648,
  uint: 4294967295,
  long: -9007199254740991,
  ulong: 9007199254740991,
  huge: 9007199254740991,
  uhuge: 0,
  size: 42,
  isize: -42,
  single: 0.5,
  double: Math.PI,
  text: "line\nbreak \"quoted\" \\ \u0000 \u{1F980} \u2028",
  boxed_text: "",
}

const externals: api.Externals = {
  id: "c0ffee00-0000-4000-8000-000000000001",
  at: "2024-01-01T00:00:00Z",
  price: "1234.5600",
  extra: { list: [1, 2.5, null, true, "s"], nested: { deep: {} } },
  maybe_extra: null,
}

const formats: api.Formats = {
  day: "2024-02-29",
  local: "2024-02-29T12:00:00.250",
  link: "https://example.com/path?q=1",
  links: ["mailto:ada@example.com"],
}

const optionalsFull: api.Optionals = {
  required: "r",
  nullable: "n",
  defaulted: 1,
  custom_default: 2,
  defaulted_list: ["a", "b"],
  defaulted_option: "o",
  skipped: "s",
  skipped_without_default: 0,
  skipped_full_path: ["t"],
}

const shapes: ReadonlyArray<api.Shape> = [
  { _tag: "circle", radius: 0.25 },
  { _tag: "rounded_rect", width: 1, height: 2, corner_radius: null },
  { _tag: "dot" },
  { _tag: "labeled", labelText: "l", fontSize: 9, colour: "blue", note: "n" },
]

export const valueCases: ReadonlyArray<ValueCase> = [
  value("Primitives", "bounds and escapes", primitives),
  value("Primitives", "f32 value exact in binary", { ...primitives, single: -1024.125 }),
  value("Primitives", "f32 value not exact in binary", { ...primitives, single: 0.1 }),
  value("Primitives", "f32 value with more digits than f32 holds", { ...primitives, single: 16777217 }),
  value("Measure", "fraction", { value: 0.1 }),
  value("Measure", "smallest subnormal", { value: 5e-324 }),
  value("Measure", "NaN", { value: Number.NaN }),
  value("UserId", "uuid", "00000000-0000-0000-0000-000000000000"),
  value("Email", "transparent", "x@y.z"),
  value("Tags", "list newtype", ["", "b"]),
  value("Externals", "utc instant", externals),
  answered("Externals", "offset instant is normalised to UTC", { ...externals, at: "2024-01-01T01:30:00+01:30" }, {
    ...externals,
    at: "2024-01-01T00:00:00Z",
  }),
  value("Formats", "a date, a local time and URLs", formats),
  answered("Formats", "URLs are written in the url crate's normal form", { ...formats, link: "HTTPS://Example.COM" }, {
    ...formats,
    link: "https://example.com/",
  }),
  value("Externals", "scalar json value", { ...externals, extra: "text", maybe_extra: [] }),
  value("Containers", "filled", {
    list: [1, -1],
    boxed: externals,
    hash: { a: 1, "": 2, "10": 3 },
    btree: { k: ["x", null] },
    nested_option: 3,
    option_list: [null, 4],
    list_of_lists: [[], ["y"]],
    map_of_maps: { o: { i: false } },
    ids: ["c0ffee00-0000-4000-8000-000000000002"],
    boxed_list: ["e@x"],
  }),
  value("Containers", "empty", {
    list: [],
    boxed: externals,
    hash: {},
    btree: {},
    nested_option: null,
    option_list: null,
    list_of_lists: [],
    map_of_maps: {},
    ids: [],
    boxed_list: [],
  }),
  value("Optionals", "every key", optionalsFull),
  answered("Optionals", "only required keys", { required: "r", nullable: null }, {
    required: "r",
    nullable: null,
    defaulted: 0,
    custom_default: 7,
    defaulted_list: [],
    defaulted_option: null,
  }),
  answered(
    "Optionals",
    "explicit nulls",
    { ...optionalsFull, defaulted_option: null, skipped: null, skipped_without_default: null, skipped_full_path: null },
    { required: "r", nullable: "n", defaulted: 1, custom_default: 2, defaulted_list: ["a", "b"], defaulted_option: null },
  ),
  value("Strict", "known keys only", { a: 1, b: "x" }),
  value("Keyed", "keys of every kind", {
    by_id: { "0": "a", "4294967295": "b" },
    by_offset: { "-12": true },
    by_uuid: { "00000000-0000-0000-0000-000000000001": 1 },
    by_role: { read_only: 2 },
    by_user: { "00000000-0000-0000-0000-000000000002": 3 },
  }),
  answered("Patch", "an empty patch", {}, { name: null, count: 0 }),
  answered("Patch", "one field of a patch", { count: 3 }, { name: null, count: 3 }),
  value("Patch", "every field of a patch", { name: "n", count: 1, tags: ["t"] }),
  answered("Skips", "only what must be sent", { kept: 1 }, { kept: 1, computed: 0 }),
  answered("Skips", "a value serde never reads back", { kept: 1, computed: 9, secret: "s" }, { kept: 1, computed: 0 }),
  value("Renamed", "non-identifier keys", {
    "__a--b": 1,
    "content-type": "text/plain",
    "2fa": false,
    "with space": 0,
    "ünïcode": "ä",
    $dollar: 255,
    current_name: "c",
    renamed: "r",
    "back\\slash": 1,
    'quo"te': 2,
    "line\nbreak\r": 3,
  }),
  value("EscapedTags", "quote", { _tag: 'quo"te' }),
  value("EscapedTags", "backslash", { _tag: "back\\slash", n: 0 }),
  value("EscapedTags", "line break", { _tag: "line\nbreak" }),
  value("CamelFields", "camelCase", { userId2: 1, firstName: "f", x: false, kept_as_is: 0 }),
  value("PascalFields", "PascalCase", { UserId2: 1, FirstName: "f", X: false }),
  value("SnakeFields", "snake_case", { user_id2: 1, first_name: "f", x: false }),
  value("KebabFields", "kebab-case", { "user-id2": 1, "first-name": "f", x: false }),
  value("ScreamingFields", "SCREAMING_SNAKE_CASE", { USER_ID2: 1, FIRST_NAME: "f", X: false }),
  value("Status", "unit variant", { _tag: "Suspended" }),
  value("Status", "renamed unit variant", { _tag: "gone" }),
  ...shapes.map((s) => value("Shape", `variant ${s._tag}`, s)),
  answered("Shape", "variant labeled without defaulted and skipped keys", { _tag: "labeled", labelText: "", colour: null }, {
    _tag: "labeled",
    labelText: "",
    fontSize: 0,
    colour: null,
  }),
  value("CamelVariants", "camelCase", { _tag: "v2Name", some_field: 1 }),
  value("PascalVariants", "PascalCase", { _tag: "XMLParser" }),
  value("SnakeVariants", "snake_case", { _tag: "x_m_l_parser" }),
  value("KebabVariants", "kebab-case", { _tag: "user-id2" }),
  value("ScreamingVariants", "SCREAMING_SNAKE_CASE", { _tag: "V2_NAME", some_field: 0 }),
  ...values("Role", [["unit variant", "admin"], ["two words", "super_user"], ["last variant", "read_only"]]),
  ...values("Access", [["variant under its Rust name", "Admin"], ["renamed variant", "read-only"]]),
  ...Object.entries(unitRules).flatMap(([type, names]) =>
    names.map((name): ValueCase => ({ type: type as UnitRule, label: name, value: name })),
  ),
  value("LowerFields", "lowercase", { user_id2: 1, first_name: "f", x: false }),
  value("UpperFields", "UPPERCASE", { USER_ID2: 1, FIRST_NAME: "f", X: false }),
  value("ScreamingKebabFields", "SCREAMING-KEBAB-CASE", { "USER-ID2": 1, "FIRST-NAME": "f", X: false }),
  value("SerdeLowerFields", "lowercase keeps capitals", { userName: 1 }),
  ...values("Command", [
    ["renamed unit variant", "quit"],
    ["newtype of a string", { Text: "t" }],
    ["newtype of a struct", { Resize: extent }],
    ["newtype of a bare-string enum", { Grant: "read_only" }],
    ["tuple variant", { Pair: [-1, ""] }],
    ["struct variant", { Move: { x: 1, y: -2 } }],
    ["struct variant without fields", { Empty: {} }],
  ]),
  ...values("Activity", [
    ["unit variant", { type: "Started" }],
    ["struct variant", { type: "Progress", percent: 255, note: null }],
    ["newtype of a struct beside the tag", { type: "Resized", ...extent }],
  ]),
  ...values("Notice", [
    ["unit variant", { kind: "read-receipt" }],
    ["struct variant with its own rule", { kind: "plain-text", bodyText: "" }],
    ["newtype of a struct beside the tag", { kind: "sized", ...extent }],
  ]),
  ...values("Frame", [
    ["unit variant without content", { t: "Heartbeat" }],
    ["newtype of a string", { t: "Data", c: "d" }],
    ["newtype of a struct", { t: "Sized", c: extent }],
    ["tuple variant", { t: "Span", c: [1, 4294967295] }],
    ["struct variant", { t: "Cursor", c: { x: 0, y: -1 } }],
  ]),
  ...values("Loose", [
    ["struct variant", { name: "", size: 1 }],
    ["newtype of an integer", -5],
    ["newtype of a string that reads as a number", "5"],
    ["tuple variant", [2, -2]],
    ["unit variant as null", null],
  ]),
  value("Point", "pair", [-2147483648, 2147483647]),
  ...values("Triple", [["null last element", ["", false, null]], ["every element", ["t", true, 255]]]),
  value("Nothing", "empty array", []),
  value("Marker", "null", null),
  value("TupleFields", "tuples and unit", {
    pair: [1, "p"],
    unit: null,
    pairs: [["a", 1], ["", null]],
    point: [0, -1],
    nothing: [],
    marker: null,
  }),
  value("OneTuple", "array of one", { single: [false] }),
  value("Comment", "a reply of a reply", {
    text: "t",
    role: "admin",
    replies: [{ text: "u", role: "read_only", replies: [{ text: "v", role: "super_user", replies: [] }] }],
  }),
  value("Expr", "nested through boxes", {
    op: "neg",
    inner: { op: "add", left: { op: "num", value: 1 }, right: { op: "num", value: -1 } },
  }),
  value("Generics", "each generic type at its arguments", {
    users: { items: ["c0ffee00-0000-4000-8000-000000000005"], next: "n" },
    counts: { items: [0, 255], next: null },
    nested: { items: [{ items: [true, false], next: null }], next: "m" },
    tree: { value: "root", children: [{ value: "leaf", children: [{ value: "", children: [] }] }] },
    either: [{ Left: 255 }, { Right: { value: "r" } }],
    tagged: [{ kind: "Wrapped", inner: "super_user", count: 0 }, { kind: "Empty" }],
    typed: { id: 4294967295 },
    marked: { marker: null, x: 255 },
    keyed: { "0": true, "65535": false },
    labelled: { label: "l" },
    items: [-128, 0, 127],
  }),
  value("Flattened", "flattened fields and the rest of the keys", {
    id: 3,
    owner: "c0ffee00-0000-4000-8000-000000000006",
    createdAt: 4294967295,
    updatedBy: null,
    note: "kept",
    nested: { deep: [1, null, "x"] },
  }),
  value("FlatEvent", "a variant with a flattened struct", { kind: "Created", name: "n", createdAt: 0, updatedBy: "u" }),
  value("Folder", "each holding the other", {
    name: "f",
    files: [{ name: "g", inside: { name: "g", files: [{ name: "h", inside: null }] } }],
  }),
  // serde keeps one of each set element and writes an ordered set sorted.
  answered(
    "Sequences",
    "duplicates and order as the sets keep them",
    { set: ["x", "x"], ordered: [2, 1, 2], queue: [3, 3], linked: [true] },
    { set: ["x"], ordered: [1, 2], queue: [3, 3], linked: [true] },
  ),
  split("SplitField", "names per direction", { ser_name: "n", other: 1, plain: 2 }),
  split("SplitRule", "rule per direction", { userId: 1, firstName: "f", kept: 0 }),
  split("SplitRole", "variant name per direction", "ser_variant"),
  value("Document", "nested references", {
    owner: "c0ffee00-0000-4000-8000-000000000003",
    contact: null,
    tags: [],
    status: { _tag: "Active" },
    shapes,
    byName: { only: optionalsFull },
    strict: { a: 0, b: null },
  }),
  value("WireError", "data variant", new api.NotFound({ id: "c0ffee00-0000-4000-8000-000000000004", kind: "k" })),
  value("WireError", "unit variant", new api.Conflict({})),
  value("WireError", "renamed variant", new api.Gone({ at: "2000-01-01T00:00:00Z" })),
  answered("WireError", "variant without its defaulted key", new api.InvalidInput({ fieldName: "f", reason: null }), {
    _tag: "InvalidInput",
    fieldName: "f",
    reason: null,
    hints: [],
  }),
  value("RuledError", "SCREAMING_SNAKE_CASE variant", new api.BAD_INPUT({ detail_text: "d" })),
  value("RuledError", "per-variant PascalCase fields", new api.UNAVAILABLE({ RetryAfter: 5 })),
]
