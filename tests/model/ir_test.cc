// Stable identifiers, the primitive name table, enumeration names and the
// value semantics of the contract records.
#include "model/ir.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::model {
namespace {

TEST(SymbolIdTest, KnownVectors) {
  // The text is the kind, a colon and the hash as 16 lowercase hex digits.
  EXPECT_EQ(SymbolId::from_parts("abc").str(), "abc:e71fa2190541574b");
  EXPECT_EQ(fnv1a("endpoint"), 0xfb9b5fb7a890a1fcULL);
  // "a","bc" and "ab","c" join to the same letters but give different ids, because a separator is
  // hashed after each part.
  EXPECT_EQ(SymbolId::from_parts("type", {"a", "bc"}).str(), "type:34339fc4382a5f7d");
  EXPECT_EQ(SymbolId::from_parts("type", {"ab", "c"}).str(), "type:e213d5c2564cbf39");
  // The kind alone and the kind with one empty part differ only by that one separator.
  EXPECT_EQ(SymbolId::from_parts("type").str(), "type:a79439ef7bfa9c2d");
  // An empty part still adds its separator.
  EXPECT_EQ(SymbolId::from_parts("type", {""}).str(), "type:bb7a9eefaad76077");
}

TEST(SymbolIdTest, SeparatorKeepsPartBoundariesApart) {
  std::set<SymbolId> ids = {SymbolId::from_parts("type", {"a", "bc"}), SymbolId::from_parts("type", {"ab", "c"}),
                            SymbolId::from_parts("type", {"abc"}), SymbolId::from_parts("type")};
  // All four ids must be distinct. A set with fewer elements would mean a collision between part
  // boundaries.
  EXPECT_EQ(ids.size(), 4u);
}

TEST(SymbolIdTest, AllPartFormsAgree) {
  std::vector<std::string> owned = {"crate", "models", "User", "name"};
  std::vector<std::string_view> views(owned.begin(), owned.end());
  SymbolId expected = SymbolId::from_parts("field", {"crate", "models", "User", "name"});
  EXPECT_EQ(expected.str(), "field:d73bfc925c54af18");
  // from_parts gives the same id for an initializer list, a vector of strings and a vector of
  // string_views.
  EXPECT_EQ(SymbolId::from_parts("field", owned), expected);
  EXPECT_EQ(SymbolId::from_parts("field", views), expected);
  // Hashing the kind once and extending it gives the same id.
  uint64_t hash = fnv1a("field");
  // Folding each part into fnv1a(kind) with symbol_hash_part, then formatting with from_hash,
  // reproduces from_parts.
  for (const std::string& part : owned) hash = symbol_hash_part(hash, part);
  EXPECT_EQ(SymbolId::from_hash("field", hash), expected);
  EXPECT_EQ(expected.kind(), "field");
}

TEST(SymbolIdTest, LeadingZerosArePrinted) {
  // The hash is zero-padded to 16 digits, e.g. 0x1a becomes 000000000000001a.
  EXPECT_EQ(SymbolId::from_hash("k", 0x1a).str(), "k:000000000000001a");
}

TEST(SymbolIdTest, IdsOfAnyLengthCopyCompareAndOrderAsTheirText) {
  // The longest kind made here, an id read back at the longest length held
  // in place and one past it, and one far longer.
  const std::string texts[] = {"error_variant:00000000000000ff", std::string(31, 'a'), std::string(32, 'a'),
                               "kind_from_another_tool:" + std::string(40, 'f'), ""};
  // "error_variant:00000000000000ff" is 13 + 1 + 16 = 30 characters.
  EXPECT_EQ(SymbolId::from_hash("error_variant", 0xff).str(), texts[0]);
  // A 30-character kind gives a 47-character text, longer than any of the fixed texts.
  EXPECT_EQ(SymbolId::from_hash(std::string(30, 'k'), 1).str(), std::string(30, 'k') + ":0000000000000001");
  for (const std::string& text : texts) {
    // The constructor takes any text as it stands, including the empty string and text without a
    // colon.
    SymbolId id(text);
    SymbolId copy = id;
    SymbolId assigned = SymbolId::from_parts("type");
    assigned = copy;
    SymbolId moved = std::move(copy);
    EXPECT_EQ(id.str(), text);
    EXPECT_EQ(assigned, id) << text;
    EXPECT_EQ(moved, id) << text;
    // The hash of an id equals the hash of its text, so ids and their text land in the same
    // buckets.
    EXPECT_EQ(std::hash<SymbolId>{}(moved), std::hash<std::string_view>{}(text)) << text;
    for (const std::string& other : texts) {
      // Three-way comparison must agree with plain string comparison for every pair, including the
      // empty text.
      EXPECT_EQ(id <=> SymbolId(other), text <=> other) << text << " against " << other;
      // Every way of replacing an id held in place or on the heap by one of
      // either kind (the sanitizer build checks that nothing leaks or is
      // freed twice).
      const SymbolId source(other);
      SymbolId copied(text), moved_into(text);
      copied = source;
      moved_into = SymbolId(other);
      EXPECT_EQ(copied.str(), other);
      EXPECT_EQ(moved_into.str(), other);
    }
  }
}

TEST(SymbolIdTest, OrdersAsString) {
  // "endpoint" sorts before "error" because 'n' < 'r' at the second character, whatever the hex
  // digits.
  EXPECT_LT(SymbolId("endpoint:ffffffffffffffff"), SymbolId("error:0000000000000000"));
  // The hex is compared as text, so "0a" < "a0" because '0' < 'a'.
  EXPECT_LT(SymbolId("type:0a"), SymbolId("type:a0"));
}

TEST(OptionalTextTest, BehavesAsAnOptionalString) {
  // A present empty string is distinct from no text: it is truthy and unequal to none.
  OptionalText none, empty{std::string()}, text("docs");
  EXPECT_FALSE(none);
  EXPECT_TRUE(empty);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(empty, "");
  EXPECT_NE(none, empty);
  // OptionalText converts to and from std::optional<std::string>, and an empty optional becomes
  // none.
  EXPECT_EQ(std::optional<std::string>(text), std::optional<std::string>("docs"));
  EXPECT_EQ(OptionalText(std::optional<std::string>()), none);
  // Copies are deep: changing one leaves the other as it was.
  OptionalText copy = text;
  // operator-> gives mutable access to the held string.
  copy->append(" more");
  EXPECT_EQ(text, "docs");
  EXPECT_EQ(copy, "docs more");
  copy = none;
  EXPECT_FALSE(copy);
  copy = text;
  EXPECT_EQ(copy, text);
  EXPECT_EQ(none.value_or("fallback"), "fallback");
}

TEST(PrimitiveTest, RustNames) {
  struct Case {
    std::string_view ident;
    std::optional<Primitive> expected;
  };
  const Case cases[] = {
      {"bool", Primitive::Bool},   {"i8", Primitive::I8},       {"u8", Primitive::U8},
      {"i16", Primitive::I16},     {"u16", Primitive::U16},     {"i32", Primitive::I32},
      {"u32", Primitive::U32},     {"i64", Primitive::I64},     {"u64", Primitive::U64},
      {"i128", Primitive::I128},   {"u128", Primitive::U128},   {"usize", Primitive::Usize},
      {"isize", Primitive::Isize}, {"f32", Primitive::F32},     {"f64", Primitive::F64},
      {"str", Primitive::String},  {"String", Primitive::String},
      {"Str", std::nullopt},       {"char", std::nullopt},      {"Bool", std::nullopt},
      {"string", std::nullopt},    {"", std::nullopt},          {"u256", std::nullopt},
      {"i32 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(primitive_from_rust_name(c.ident), c.expected) << c.ident;
}

TEST(EnumNamesTest, NamesFollowDeclarationOrder) {
  std::vector<std::string_view> primitives;
  for (Primitive p : kPrimitives) primitives.push_back(primitive_name(p));
  EXPECT_EQ(primitives, (std::vector<std::string_view>{"Bool", "I8", "U8", "I16", "U16", "I32", "U32", "I64", "U64",
                                                       "I128", "U128", "Usize", "Isize", "F32", "F64", "String"}));
  // Each enumerator's value equals its index in kPrimitives, so the table can be indexed by the
  // enum.
  for (size_t i = 0; i < kPrimitives.size(); ++i) EXPECT_EQ(static_cast<size_t>(kPrimitives[i]), i);

  std::vector<std::string_view> methods, upper;
  for (HttpMethod m : kHttpMethods) {
    methods.push_back(http_method_name(m));
    upper.push_back(http_method_upper(m));
  }
  // kHttpMethods is in alphabetical order, and http_method_upper gives the same order in capitals.
  EXPECT_EQ(methods, (std::vector<std::string_view>{"Delete", "Get", "Patch", "Post", "Put"}));
  EXPECT_EQ(upper, (std::vector<std::string_view>{"DELETE", "GET", "PATCH", "POST", "PUT"}));

  EXPECT_EQ(external_type_name(ExternalType::DateTimeUtc), "DateTimeUtc");
  EXPECT_EQ(optionality_name(Optionality::OptionalNullable), "OptionalNullable");
  EXPECT_EQ(transport_name(Transport::BinaryDownload), "BinaryDownload");
}

TEST(TypeExprTest, CopyIsDeep) {
  // A four-level tree, map → list → option → named, so the copy has to reach well below the top
  // node.
  TypeExpr original = TypeExpr::map(TypeExpr::primitive(Primitive::String),
                                    TypeExpr::list(TypeExpr::option(TypeExpr::named(SymbolId("type:1"), "User"))));
  TypeExpr copy = original;
  EXPECT_EQ(copy, original);

  // Change the copy deep inside; the original must not see it.
  auto& map = std::get<TypeExpr::Map>(copy.value);
  // Each std::get throws bad_variant_access if the node has another variant, so the walk also
  // checks the shape.
  auto& list = std::get<TypeExpr::List>(map.value->value);
  auto& option = std::get<TypeExpr::Option>(list.inner->value);
  std::get<TypeExpr::Named>(option.inner->value).name = "Account";
  EXPECT_NE(copy, original);
  const auto& original_map = std::get<TypeExpr::Map>(original.value);
  const auto& original_list = std::get<TypeExpr::List>(original_map.value->value);
  const auto& original_option = std::get<TypeExpr::Option>(original_list.inner->value);
  EXPECT_EQ(std::get<TypeExpr::Named>(original_option.inner->value).name, "User");

  // Copy assignment replaces the whole tree.
  copy = original;
  // After assignment the edited name "Account" is gone and the trees compare equal again.
  EXPECT_EQ(copy, original);
}

TEST(TypeExprTest, EqualityDistinguishesVariantsAndPayloads) {
  // Different variants with the same payload are unequal, and so is the same variant with
  // different payloads.
  EXPECT_NE(TypeExpr::option(TypeExpr::primitive(Primitive::U8)), TypeExpr::list(TypeExpr::primitive(Primitive::U8)));
  EXPECT_NE(TypeExpr::list(TypeExpr::primitive(Primitive::U8)), TypeExpr::list(TypeExpr::primitive(Primitive::I8)));
  EXPECT_NE(TypeExpr::primitive(Primitive::Bool), TypeExpr::external(ExternalType::Uuid));
  // A default-built TypeExpr equals the Bool primitive.
  EXPECT_EQ(TypeExpr{}, TypeExpr::primitive(Primitive::Bool));
}

TEST(RecordTest, ContractCopiesCompareEqualAndIndependently) {
  Contract contract;
  TypeDecl decl;
  decl.id = SymbolId::from_parts("type", {"crate", "User"});
  decl.shape = TypeShape{TypeShape::Newtype{TypeExpr::list(TypeExpr::primitive(Primitive::U64))}};
  contract.types.push_back(decl);
  Contract copy = contract;
  EXPECT_EQ(copy, contract);
  EXPECT_TRUE(copy.types[0].same(contract.types[0]));  // a copy shares the record
  // edit() on a record held by two contracts makes a private copy first. The new inner U64
  // replaces list(U64), so the contracts differ.
  std::get<TypeShape::Newtype>(copy.types[0].edit().shape.value).inner = TypeExpr::primitive(Primitive::U64);
  EXPECT_NE(copy, contract);
  EXPECT_FALSE(copy.types[0].same(contract.types[0]));
  EXPECT_EQ(*contract.types[0], decl);  // the original saw nothing of the edit
  // A default Contract starts at schema version 3, the same number EmptyContractLayout expects in
  // the text.
  EXPECT_EQ(contract.schema_version, 3u);
}

TEST(RecordTest, SharedRecordsCompareByValueAndEditInPlaceWhenAlone) {
  TypeDecl decl;
  decl.rust_name = "User";
  Shared<TypeDecl> one(decl);
  Shared<TypeDecl> other(decl);
  // Two Shared made from the same value are separate records that still compare equal by value.
  EXPECT_FALSE(one.same(other));
  EXPECT_EQ(one, other);
  // The address is taken so the next lines can show that edit() on a sole holder changes the
  // record in place.
  const TypeDecl* before = &*one;
  one.edit().rust_name = "Account";  // nobody else holds it: no copy
  EXPECT_EQ(&*one, before);
  EXPECT_NE(one, other);
}

}  // namespace
}  // namespace vantrel::model
