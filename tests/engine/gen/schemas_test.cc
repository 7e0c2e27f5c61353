// Schema lowering: property keys, type and schema translations, declaration
// order and recursion, declaration items (golden worked examples, marks
// included), and the error-as-type check.
#include "engine/gen/schemas.h"

#include <gtest/gtest.h>

#include "engine/gen/contracts.h"
#include "engine/gen/golden.h"

namespace vantrel::engine::gen {
namespace {

using namespace testing;
using model::Optionality;
using model::Primitive;
using model::TypeExpr;

/// The items printed into one file (no header), with their marks described.
std::string print_with_marks(const std::string& file, const std::vector<Item>& items) {
  // All items go through one Printer, so mark offsets count from the start of the combined text;
  // the marks are then described against that same text under the given file name and appended
  // after a separator line for golden comparison.
  Printer p;
  for (const auto& item : items) p.item(item);
  auto marks = finish_marks(file, p.out, p.marks);
  return p.out + "---- marks\n" + describe_marks(marks, {{file, p.out}});
}

// Prints at depth 0 on a fresh Printer, so expected schema text here has no leading indent.
std::string print_expr(const Expr& e) {
  Printer p;
  p.expr(e, 0);
  return p.out;
}

TEST(ObjectKey, BareIdentifiersElseQuoted) {
  struct Case {
    std::string name, key;
  };
  // A bare key needs ASCII letters, digits, _ or $ and no leading digit; anything else, including
  // the empty name and non-ASCII letters, is quoted with the same escapes as strings.
  for (const auto& c : std::vector<Case>{{"id", "id"},
                                         {"_x$1", "_x$1"},
                                         {"$", "$"},
                                         {"user-id", "\"user-id\""},
                                         {"2fa", "\"2fa\""},
                                         {"", "\"\""},
                                         {"a b", "\"a b\""},
                                         {"a/b@c`", "\"a/b@c`\""},
                                         {"héllo", "\"héllo\""},
                                         {"say\"x\\", "\"say\\\"x\\\\\""},
                                         // Escaped, or the key would name another property or
                                         // not be valid TypeScript at all.
                                         {"back\\slash", "\"back\\\\slash\""},
                                         {"line\nbreak\r", "\"line\\nbreak\\r\""}}) {
    EXPECT_EQ(object_key(c.name), c.key) << c.name;
  }
}

TEST(TypeTranslation, TsTypeAndSchemaForEveryShape) {
  model::Contract contract;
  // An empty contract is enough here, since these shapes need no declarations; lowering still
  // collects diagnostics, checked empty at the end.
  TsLowering lowering(contract);
  struct Case {
    TypeExpr ty;
    std::string ts, schema;
  };
  std::vector<Case> cases;
  cases.push_back({prim(Primitive::Bool), "boolean", "Schema.Boolean"});
  cases.push_back({prim(Primitive::String), "string", "Schema.String"});
  // Integers are checked against their Rust type's range; those wider than
  // a number holds exactly must be safe integers.
  cases.push_back({prim(Primitive::U8), "number", "Schema.Int.check(Schema.isBetween({ minimum: 0, maximum: 255 }))"});
  cases.push_back({prim(Primitive::I32), "number",
                   "Schema.Int.check(Schema.isBetween({ minimum: -2147483648, maximum: 2147483647 }))"});
  // U64 keeps only the lower bound and I128 has no bound at all, while U8 and I32 are checked at
  // both ends.
  cases.push_back({prim(Primitive::U64), "number", "Schema.Int.check(Schema.isGreaterThanOrEqualTo(0))"});
  cases.push_back({prim(Primitive::I128), "number", "Schema.Int"});
  cases.push_back({prim(Primitive::F32), "number", "Schema.Number"});
  // A JSON value is unchecked on both sides, while the Uuid pattern accepts 32 bare hex digits,
  // the hyphenated form with an optional urn:uuid: prefix, or the braced hyphenated form.
  cases.push_back({TypeExpr::external(model::ExternalType::JsonValue), "unknown", "Schema.Unknown"});
  cases.push_back({TypeExpr::external(model::ExternalType::Uuid), "string",
                   "Schema.String.check(Schema.isPattern(/^(?:[0-9A-Fa-f]{32}|(?:urn:uuid:)?[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]"
                   "{4}){3}-[0-9A-Fa-f]{12}|\\{[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\})$/))"});
  // Text serde parses: a pattern of the spellings its parser takes.
  const std::string date = R"(\s*[+-]?\d+\s*-\s*\d+\s*-\s*\d+)";
  // The date and time pieces are shared, so the three date-time patterns differ only in their
  // endings: a required zone, nothing, or no time part at all.
  const std::string time = R"([\sTt]+\d+\s*:\s*\d+(?:\s*:\s*\d+(?:[.,]\d*)?)?)";
  auto pattern = [](const std::string& regex) { return "Schema.String.check(Schema.isPattern(/" + regex + "/))"; };
  cases.push_back({TypeExpr::external(model::ExternalType::DateTimeUtc), "string",
                   pattern("^" + date + time + R"(\s*(?:[Zz]|[Uu][Tt][Cc]|[+-]\s*\d+(?:\s*:?\s*\d+)?)\s*$)")});
  cases.push_back({TypeExpr::external(model::ExternalType::NaiveDateTime), "string", pattern("^" + date + time + R"(\s*$)")});
  cases.push_back({TypeExpr::external(model::ExternalType::NaiveDate), "string", pattern("^" + date + R"(\s*$)")});
  cases.push_back({TypeExpr::external(model::ExternalType::Decimal), "string",
                   pattern(R"(^[+-]?(?=[._]*[0-9])[0-9_]*(?:\.[0-9_]*)?(?:[eE][+-]?[0-9]+)?$)")});
  // A Decimal travels as a string checked by a pattern, but DecimalNumber as a plain number.
  cases.push_back({TypeExpr::external(model::ExternalType::DecimalNumber), "number", "Schema.Number"});
  cases.push_back({TypeExpr::external(model::ExternalType::Url), "string",
                   pattern(R"(^[\x00-\x20]*[A-Za-z][A-Za-z0-9+.\-\t\n\r]*:)")});
  // A named type refers to its schema constant by the same name as its TypeScript type.
  cases.push_back({named("type", "User"), "User", "User"});
  cases.push_back({TypeExpr::option(prim(Primitive::String)), "string | null", "Schema.NullOr(Schema.String)"});
  cases.push_back({TypeExpr::list(named("type", "User")), "ReadonlyArray<User>", "Schema.Array(User)"});
  // Map keys are always string in TypeScript; an integer key's schema is a string of decimal
  // digits with no leading zeros, and the value type is translated recursively.
  cases.push_back({TypeExpr::map(prim(Primitive::U32), TypeExpr::list(prim(Primitive::Bool))),
                   "Readonly<Record<string, ReadonlyArray<boolean>>>",
                   "Schema.Record(Schema.String.check(Schema.isPattern(/^(?:0|[1-9][0-9]*)$/)), "
                   "Schema.Array(Schema.Boolean))"});
  for (const auto& c : cases) {
    EndpointImports imports;
    EXPECT_EQ(lowering.ts_type(c.ty, imports), c.ts);
    EXPECT_EQ(print_expr(lowering.schema_expr(c.ty)), c.schema);
  }
  EXPECT_TRUE(lowering.diagnostics().empty());
}

TEST(TypeTranslation, WideIntegersAsBigintsWhereThePackageSaysSo) {
  model::Contract contract;
  // The third argument turns on bigints for wide integers; the runtime names come from the same
  // contract.
  TsLowering lowering(contract, RuntimeNames::for_contract(contract), true);
  struct Case {
    TypeExpr ty;
    std::string ts, schema;
    bool imports_big_integer;
  };
  const Case cases[] = {
      {prim(Primitive::U64), "bigint", "bigInteger(0n, 18446744073709551615n)", true},
      {prim(Primitive::I64), "bigint", "bigInteger(-9223372036854775808n, 9223372036854775807n)", true},
      {prim(Primitive::Usize), "bigint", "bigInteger(0n, 18446744073709551615n)", true},
      {prim(Primitive::I128), "bigint",
       "bigInteger(-170141183460469231731687303715884105728n, 170141183460469231731687303715884105727n)", true},
      {prim(Primitive::U128), "bigint", "bigInteger(0n, 340282366920938463463374607431768211455n)", true},
      // Narrower integers, floats and keys are as in any package.
      {prim(Primitive::U32), "number", "Schema.Int.check(Schema.isBetween({ minimum: 0, maximum: 4294967295 }))", false},
      {prim(Primitive::F64), "number", "Schema.Number", false},
      {TypeExpr::map(prim(Primitive::U64), prim(Primitive::Bool)), "Readonly<Record<string, boolean>>",
       "Schema.Record(Schema.String.check(Schema.isPattern(/^(?:0|[1-9][0-9]*)$/)), Schema.Boolean)", false},
      {TypeExpr::option(TypeExpr::list(prim(Primitive::I64))), "ReadonlyArray<bigint> | null",
       "Schema.NullOr(Schema.Array(bigInteger(-9223372036854775808n, 9223372036854775807n)))", true},
  };
  for (const Case& c : cases) {
    EndpointImports imports;
    EXPECT_EQ(lowering.ts_type(c.ty, imports), c.ts);
    EXPECT_EQ(print_expr(lowering.schema_expr_imported(c.ty, imports)), c.schema);
    // The import is recorded as a runtime value name, found at most once since count is compared
    // with 1.
    EXPECT_EQ(imports.runtime_values.count("bigInteger") == 1, c.imports_big_integer) << c.ts;
  }
}

TEST(TypeTranslation, ImportsRecordedByTsTypeAndSchemaExprImported) {
  model::Contract contract;
  TsLowering lowering(contract);
  auto map = TypeExpr::map(named("type", "Key"), TypeExpr::option(named("type", "Value")));

  EndpointImports from_ts;
  lowering.ts_type(map, from_ts);
  // ts_type ignores the key type, so only the value's name is imported.
  EXPECT_EQ(from_ts.schemas, (NameSet{"Value"}));
  EXPECT_TRUE(from_ts.compat.empty());

  EndpointImports from_schema;
  lowering.schema_expr_imported(map, from_schema);
  // schema_expr_imported records every named type it refers to, key included, and adds Schema to
  // compat because the output uses Schema.Record.
  EXPECT_EQ(from_schema.schemas, (NameSet{"Key", "Value"}));
  EXPECT_EQ(from_schema.compat, (NameSet{"Schema"}));

  // A bare named reference needs no Schema helper, so compat stays empty.
  EndpointImports bare;
  lowering.schema_expr_imported(named("type", "User"), bare);
  EXPECT_EQ(bare.schemas, (NameSet{"User"}));
  EXPECT_TRUE(bare.compat.empty());

  NameSet collected;
  // collect_named looks through list, map and option and picks up both the key and the value
  // names.
  collect_named(TypeExpr::list(map), collected);
  EXPECT_EQ(collected, (NameSet{"Key", "Value"}));
}

TEST(ErrorAsType, ReportedPerSchemaBuiltNotPerInterface) {
  model::Contract contract;
  contract.errors.push_back(error_decl("UserError", {error_variant("UserError", "NotFound", 404)}));
  contract.types.push_back(struct_decl("Holder", {field("Holder", "err", named("error", "UserError"))}));
  TsLowering lowering(contract);
  std::vector<Item> items;
  // Building the holder's interface and schema gives one diagnostic, not two, so the interface
  // side reports nothing.
  lowering.type_items(contract.types[0], items);
  ASSERT_EQ(lowering.diagnostics().size(), 1u);
  const auto& d = lowering.diagnostics()[0];
  EXPECT_EQ(d.code, "error-as-type");
  EXPECT_EQ(d.severity, model::Severity::Error);
  EXPECT_EQ(d.message, "API error `UserError` is used as a field type; declare a separate Api enum instead");
  // The diagnostic carries no source span.
  EXPECT_FALSE(d.span.has_value());
  // Every schema built for such a reference reports again.
  lowering.schema_expr(named("error", "UserError"));
  EXPECT_EQ(lowering.diagnostics().size(), 2u);
}

// Reduces declarations to their TypeScript names so orders compare as plain strings.
std::vector<std::string> names_of(const std::vector<const model::TypeDecl*>& decls) {
  std::vector<std::string> names;
  for (const auto* d : decls) names.push_back(d->ts_name);
  return names;
}

TEST(TopoSort, DependenciesFirstAndCyclesReferredToLazily) {
  {
    model::Contract c;
    c.types.push_back(struct_decl("A", {field("A", "b", TypeExpr::list(named("type", "B")))}));
    c.types.push_back(struct_decl("B", {field("B", "n", prim(Primitive::U8))}));
    c.types.push_back(newtype_decl("C", TypeExpr::map(named("type", "A"), named("error", "E"))));
    TsLowering lowering(c);
    // B comes first because A's list refers to it, then A and the newtype C that refers to A; the
    // error reference in C's map is not a type and adds no ordering edge.
    EXPECT_EQ(names_of(lowering.topo_sorted_types()), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(lowering.diagnostics().empty());
  }
  {
    // Cycles: a type reached again comes after those that refer back to it,
    // which refer to it lazily until its constant is defined.
    model::Contract c;
    c.types.push_back(struct_decl("Node", {field("Node", "next", TypeExpr::option(named("type", "Node")))}));
    c.types.push_back(enum_decl("X", {enum_variant("X", "Y", "y", {field("X::Y", "z", named("type", "Z"))})}));
    c.types.push_back(struct_decl("Z", {field("Z", "x", named("type", "X"))}));
    TsLowering lowering(c);
    std::vector<const model::TypeDecl*> order = lowering.topo_sorted_types();
    // Node refers only to itself; reaching X leads to Z, which refers back to X, so Z is placed
    // before X and must refer to X lazily.
    EXPECT_EQ(names_of(order), (std::vector<std::string>{"Node", "Z", "X"}));
    EXPECT_TRUE(lowering.diagnostics().empty());
    std::string printed;
    // type_items is called in sorted order on one lowering, which tracks which constants are
    // already defined and so decides which references must be lazy.
    for (const model::TypeDecl* decl : order) {
      std::vector<Item> items;
      lowering.type_items(*decl, items);
      Printer p;
      for (const auto& item : items) p.item(item);
      printed += p.out;
    }
    // A self-reference is wrapped in Schema.suspend with an explicit Codec type, and the suspended
    // schema still sits inside NullOr for the option.
    EXPECT_NE(printed.find("next: Schema.NullOr(Schema.suspend((): Schema.Codec<Node, unknown> => Node)),"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("x: Schema.suspend((): Schema.Codec<X, unknown> => X),"), std::string::npos) << printed;
    // Z is already defined when X's fields are built, so X refers to it directly.
    EXPECT_NE(printed.find("z: Z,"), std::string::npos) << printed;
    // Past schemas.ts every type is defined.
    EXPECT_EQ(print_expr(lowering.schema_expr(named("type", "Node"))), "Node");
  }
}

// A struct with a U64 id, a nullable string and a doc comment; the golden file fixes both the
// printed text and where its marks land.
TEST(TypeItems, WorkedStructExample) {
  model::Contract c;
  c.types.push_back(struct_decl("User",
                                {field("User", "id", prim(Primitive::U64)),
                                 field("User", "nickname", prim(Primitive::String), Optionality::Nullable)},
                                "A user of the system."));
  TsLowering lowering(c);
  std::vector<Item> items;
  lowering.type_items(c.types[0], items);
  expect_golden("struct-user.ts", print_with_marks("schemas.ts", items));
}

// An enum whose two variants each carry one f64 field, compared against its golden file with
// marks.
TEST(TypeItems, WorkedEnumExample) {
  model::Contract c;
  c.types.push_back(enum_decl("Shape", {enum_variant("Shape", "Circle", "circle",
                                                     {field("Shape::Circle", "radius", prim(Primitive::F64))}),
                                        enum_variant("Shape", "Square", "square",
                                                     {field("Shape::Square", "side", prim(Primitive::F64))})}));
  TsLowering lowering(c);
  std::vector<Item> items;
  lowering.type_items(c.types[0], items);
  expect_golden("enum-shape.ts", print_with_marks("schemas.ts", items));
}

TEST(TypeItems, OptionalityKeysUnitEnumsNewtypesAndEmptyStructs) {
  model::Contract c;
  // Covers an optional field with a two-line doc, an optional nullable field, a key that needs
  // quoting, and a map with integer keys.
  c.types.push_back(struct_decl(
      "Opts", {field("Opts", "a", prim(Primitive::String), Optionality::Optional, "First line.\nSecond line."),
               field("Opts", "b", prim(Primitive::String), Optionality::OptionalNullable),
               field("Opts", "content-type", TypeExpr::map(prim(Primitive::I32), prim(Primitive::U64)))}));
  c.types.push_back(enum_decl("Level", {enum_variant("Level", "Low", "low"), enum_variant("Level", "High", "high")}));
  c.types.push_back(newtype_decl("UserId", TypeExpr::external(model::ExternalType::Uuid)));
  c.types.push_back(struct_decl("Empty", {}));
  // Ends with a unit-variant enum, a newtype over a Uuid, a struct with no fields and an enum with
  // no variants, all printed in sorted order.
  c.types.push_back(enum_decl("Never", {}));
  TsLowering lowering(c);
  std::vector<Item> items;
  for (const auto* decl : lowering.topo_sorted_types()) lowering.type_items(*decl, items);
  expect_golden("types-misc.ts", print_with_marks("schemas.ts", items));
  EXPECT_TRUE(lowering.diagnostics().empty());
}

TEST(TypeItems, GenericDeclarationsAndTheirUses) {
  // A generic declaration is one interface and one schema function; each use
  // passes the schemas of its arguments. Tree refers to itself, so its
  // reference is lazy and typed at its own arguments.
  model::Contract c;
  model::TypeDecl page = struct_decl(
      "Page", {field("Page", "items", TypeExpr::list(TypeExpr::param("T"))),
               field("Page", "next", TypeExpr::param("Cursor"), Optionality::Optional)});
  page.type_params = {"T", "Cursor"};
  model::TypeDecl tree = struct_decl(
      "Tree", {field("Tree", "value", TypeExpr::param("T")),
               field("Tree", "children", TypeExpr::list(TypeExpr::named(id("type", "Tree"), "Tree",
                                                                         {TypeExpr::param("T")})))});
  tree.type_params = {"T"};
  model::EnumVariant left = enum_variant("Either", "Left", "Left");
  left.kind = model::VariantKind::Newtype;
  left.elements = {TypeExpr::param("L")};
  model::TypeDecl either = enum_decl(
      "Either", {left, enum_variant("Either", "Right", "Right", {field("Either::Right", "value", TypeExpr::param("R"))})});
  // Either uses the external representation, and its Left variant is a newtype over the parameter
  // L.
  std::get<model::TypeShape::Enum>(either.shape.value).repr = model::EnumRepr::external();
  either.type_params = {"L", "R"};
  // Uses instantiates Page with a named type and a primitive, and Tree with a nested generic, so
  // each argument's schema is passed at the use site.
  c.types = {page, tree, either, struct_decl("User", {field("User", "id", prim(Primitive::U8))}),
             struct_decl("Uses", {field("Uses", "users",
                                        TypeExpr::named(id("type", "Page"), "Page",
                                                        {named("type", "User"), prim(Primitive::String)})),
                                  field("Uses", "trees",
                                        TypeExpr::named(id("type", "Tree"), "Tree",
                                                        {TypeExpr::named(id("type", "Either"), "Either",
                                                                         {prim(Primitive::Bool), named("type", "User")})}))})};
  TsLowering lowering(c);
  std::vector<Item> items;
  for (const auto* decl : lowering.topo_sorted_types()) lowering.type_items(*decl, items);
  expect_golden("types-generic.ts", print_with_marks("schemas.ts", items));
  EXPECT_TRUE(lowering.diagnostics().empty());
}

TEST(ErrorItems, WorkedErrorExampleAndFieldVariants) {
  model::Contract c;
  c.errors.push_back(
      error_decl("UserError", {error_variant("UserError", "NotFound", 404), error_variant("UserError", "Conflict", 409)}));
  c.errors.push_back(error_decl(
      "ItemError", {error_variant("ItemError", "Gone", 409, {field("ItemError::Gone", "id", prim(Primitive::String))}),
                    error_variant("ItemError", "Missing", 404), error_variant("ItemError", "Lost", 404)}));
  c.errors.push_back(error_decl("NoVariants", {}));
  TsLowering lowering(c);
  std::vector<Item> items;
  for (const auto& e : c.errors) lowering.error_items(e, items);
  expect_golden("errors.ts", print_with_marks("errors.ts", items));
  EXPECT_TRUE(lowering.diagnostics().empty());
}

}  // namespace
}  // namespace vantrel::engine::gen
