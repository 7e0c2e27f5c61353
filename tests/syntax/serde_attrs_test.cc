// Serde attribute reading, the position rules and field wire shapes.
#include "syntax/serde_attrs.h"

#include <functional>

#include <gtest/gtest.h>

#include "parse_util.h"

namespace vantrel::syntax {
namespace {

using model::Optionality;
using testing::Snippet;

// read hands the attributes of the snippet's one item to SerdeAttrs::from_attrs, which yields
// either the merged attributes or the first error.
base::Result<SerdeAttrs, SynError> read(const Snippet& s) { return SerdeAttrs::from_attrs(s.item().attrs()); }

// Each case puts the attribute text before "struct S;" and inspects the result: a key given again,
// in the same attribute or a later one, replaces the earlier value, while aliases collect in
// source order; a raw string keeps its backslash, and a trailing comma is accepted.
TEST(SerdeAttrs, MergesEveryAttributeInOrder) {
  struct Case {
    std::string attrs;
    std::function<void(const SerdeAttrs&)> check;
  };
  const Case cases[] = {
      {"", [](const SerdeAttrs& a) { EXPECT_EQ(a, SerdeAttrs{}); }},
      {"#[serde()]", [](const SerdeAttrs& a) { EXPECT_EQ(a, SerdeAttrs{}); }},
      {"#[serde(rename = \"id\", rename = \"key\")]", [](const SerdeAttrs& a) { EXPECT_EQ(a.rename, "key"); }},
      {"#[serde(rename = \"id\")]\n#[serde(rename = r\"k\\ey\")]",
       [](const SerdeAttrs& a) { EXPECT_EQ(a.rename, "k\\ey"); }},
      {"#[serde(alias = \"a\")]\n#[serde(alias = \"b\",)]",
       [](const SerdeAttrs& a) { EXPECT_EQ(a.aliases, (std::vector<std::string>{"a", "b"})); }},
      {"#[serde(tag = \"_tag\", rename_all = \"camelCase\", rename_all_fields = \"kebab-case\")]",
       [](const SerdeAttrs& a) {
         EXPECT_EQ(a.tag, "_tag");
         EXPECT_EQ(a.rename_all, RenameRule::CamelCase);
         EXPECT_EQ(a.rename_all_fields, RenameRule::KebabCase);
       }},
      {"#[serde(transparent, deny_unknown_fields)]",
       [](const SerdeAttrs& a) {
         EXPECT_TRUE(a.transparent);
         EXPECT_TRUE(a.deny_unknown_fields);
         // Neither flag turns on use_default; the next two cases show that default sets it both
         // bare and with a function path.
         EXPECT_FALSE(a.use_default);
       }},
      {"#[serde(default)]", [](const SerdeAttrs& a) { EXPECT_TRUE(a.use_default); }},
      {"#[serde(default = \"make_default\")]", [](const SerdeAttrs& a) { EXPECT_TRUE(a.use_default); }},
      {"#[serde(skip_serializing_if = \"Vec::is_empty\")]",
       [](const SerdeAttrs& a) { EXPECT_EQ(a.skip_serializing_if, "Vec::is_empty"); }},
      {"#[serde(skip, skip_serializing, skip_deserializing)]",
       [](const SerdeAttrs& a) {
         EXPECT_TRUE(a.skip && a.skip_serializing && a.skip_deserializing);
         EXPECT_TRUE(a.has_skip());
       }},
      {"#[derive(Serialize)]\n/// doc\n#[other(flatten)]\n#[serde(rename = \"x\")]",
       [](const SerdeAttrs& a) {
         // Attributes other than #[serde], doc comments included, are passed over, and a plain
         // rename fills both the writing name rename and the reading name rename_de.
         EXPECT_EQ(a.rename, "x");
         EXPECT_EQ(a.rename_de, "x");
       }},
      // Names and rules for writing and for reading apart; either side may
      // be missing, and the plain form sets both.
      {"#[serde(rename(serialize = \"a\", deserialize = \"b\"))]",
       [](const SerdeAttrs& a) {
         EXPECT_EQ(a.rename, "a");
         EXPECT_EQ(a.rename_de, "b");
       }},
      {"#[serde(rename(deserialize = \"b\"))]",
       [](const SerdeAttrs& a) {
         // With only the deserialize side given, the writing name stays unset rather than copying
         // the reading one.
         EXPECT_EQ(a.rename, std::nullopt);
         EXPECT_EQ(a.rename_de, "b");
       }},
      {"#[serde(rename_all(serialize = \"lowercase\", deserialize = \"SCREAMING-KEBAB-CASE\"), rename_all_fields = "
       "\"UPPERCASE\")]",
       [](const SerdeAttrs& a) {
         // rename_all keeps its two sides apart, while the plain rename_all_fields fills both of
         // its sides with the same rule.
         EXPECT_EQ(a.rename_all, RenameRule::LowerCase);
         EXPECT_EQ(a.rename_all_de, RenameRule::ScreamingKebabCase);
         EXPECT_EQ(a.rename_all_fields, RenameRule::UpperCase);
         EXPECT_EQ(a.rename_all_fields_de, RenameRule::UpperCase);
       }},
      {"#[serde(tag = \"t\", content = \"c\")]",
       [](const SerdeAttrs& a) {
         EXPECT_EQ(a.tag, "t");
         EXPECT_EQ(a.content, "c");
       }},
      {"#[serde(untagged)]", [](const SerdeAttrs& a) { EXPECT_TRUE(a.untagged); }},
  };
  for (const Case& c : cases) {
    // The attributes are read from the item after them, so a bare struct is appended.
    Snippet s(c.attrs + "\nstruct S;");
    auto attrs = read(s);
    // gtest builds a streamed message only when the assertion fails, so error() is reached only
    // for a failed result.
    ASSERT_TRUE(attrs.ok()) << c.attrs << ": " << attrs.error().message;
    c.check(*attrs);
  }
}

// kWith covers the three custom-serializer keys and kUnsupported the other unknown keys, including
// a path such as serde::rename and a capitalised Rename; each case gives the message and the text
// whose source range the error must carry.
TEST(SerdeAttrs, RefusesUnsupportedEntriesWithRanges) {
  const std::string kWith =
      "custom serde serializers are not supported by vantrel unless an explicit API wire-shape override is added; "
      "use a representable API DTO or newtype instead";
  const std::string kUnsupported = "unsupported serde attribute for vantrel API types";
  struct Case {
    std::string attrs;
    std::string message;
    std::string at;
    // Which occurrence of at in the snippet supplies the range, counting from zero; the ",," case
    // uses 1 because the error points at the second comma, the first being an accepted trailing
    // separator.
    size_t nth = 0;
  };
  // The reported range is the whole entry for a refused key, the quoted literal for an unknown
  // rule, and the offending token for parse errors, such as the closing ')' where '=' is missing.
  const Case cases[] = {
      {"#[serde(rename(serialise = \"a\"))]", "expected `serialize` or `deserialize`", "serialise"},
      {"#[serde(rename(serialize = \"a\" deserialize = \"b\"))]", "expected `,`", "deserialize"},
      {"#[serde(rename_all = \"Lower_Case\")]", "unsupported serde rename_all rule `Lower_Case`", "\"Lower_Case\""},
      {"#[serde(rename_all(deserialize = \"camelcase\"))]", "unsupported serde rename_all rule `camelcase`",
       "\"camelcase\""},
      {"#[serde(with = \"x\")]", kWith, "with = \"x\""},
      {"#[serde(serialize_with = \"x\")]", kWith, "serialize_with = \"x\""},
      {"#[serde(deserialize_with = \"x\")]", kWith, "deserialize_with = \"x\""},
      {"#[serde(bound = \"T: Api\")]", kUnsupported, "bound = \"T: Api\""},
      {"#[serde(serde::rename = \"x\")]", kUnsupported, "serde::rename = \"x\""},
      {"#[serde(Rename = \"x\")]", kUnsupported, "Rename = \"x\""},
      // The first failure ends reading, across attributes too.
      {"#[serde(rename = \"a\")]\n#[serde(untagged, flatten, skip, with = \"m\")]", kWith, "with = \"m\""},
      // The parser's own messages.
      {"#[serde(rename)]", "unexpected end of input, expected `=`", ")"},
      {"#[serde(rename = 1)]", "expected string literal", "1"},
      {"#[serde(rename = b\"x\")]", "expected string literal", "b\"x\""},
      {"#[serde(alias)]", "unexpected end of input, expected `=`", ")"},
      {"#[serde(tag \"x\")]", "expected `=`", "\"x\""},
      {"#[serde(default = make_default)]", "expected string literal", "make_default"},
      {"#[serde(rename = \"a\" alias = \"b\")]", "expected `,`", "alias"},
      {"#[serde(transparent = \"yes\")]", "expected `,`", "="},
      {"#[serde(, rename = \"a\")]", "expected identifier", ","},
      {"#[serde(rename = \"a\",,)]", "expected identifier", ",", 1},
      {"#[serde]", "expected attribute arguments in parentheses: #[serde(...)]", "serde"},
      {"#[serde = \"x\"]", "expected parentheses: #[serde(...)]", "="},
  };
  for (const Case& c : cases) {
    Snippet s(c.attrs + "\nstruct S;");
    auto attrs = read(s);
    ASSERT_FALSE(attrs.ok()) << c.attrs;
    EXPECT_EQ(attrs.error().message, c.message) << c.attrs;
    // range_of looks the text up in the same snippet, so the comparison is against real source
    // offsets.
    EXPECT_EQ(attrs.error().range, s.range_of(c.at, c.nth)) << c.attrs;
  }
}

using Validator = base::Result<base::Unit, SynError> (*)(const SerdeAttrs&, std::string_view, Range);

// Builds a default SerdeAttrs and lets the lambda set fields on it, so each case names only what
// differs from the defaults.
SerdeAttrs with(std::function<void(SerdeAttrs&)> set) {
  SerdeAttrs a;
  set(a);
  return a;
}

// Each validate_* function checks one position, a field, an enum variant, an enum, a struct or a
// newtype, and reports the first rule broken, with the label starting the message and the range
// passed in; sets with several offending entries pin that order, so tag_and_rename_all on a field
// reports tag, and transparent_default_deny reports default on a variant and a newtype but
// transparent on an enum.
TEST(SerdePositions, FirstBrokenRuleWinsWithTheLabel) {
  // Builds attributes with only the tag set, for the cases that vary the tag's value.
  const auto tag = [](std::string t) { return with([t](SerdeAttrs& a) { a.tag = t; }); };
  const SerdeAttrs none;
  const SerdeAttrs renamed = with([](SerdeAttrs& a) {
    a.rename = "x";
    a.aliases = {"y"};
  });
  const SerdeAttrs rename_all = with([](SerdeAttrs& a) { a.rename_all = RenameRule::SnakeCase; });
  const SerdeAttrs rename_all_fields = with([](SerdeAttrs& a) { a.rename_all_fields = RenameRule::SnakeCase; });
  const SerdeAttrs transparent = with([](SerdeAttrs& a) { a.transparent = true; });
  const SerdeAttrs deny = with([](SerdeAttrs& a) { a.deny_unknown_fields = true; });
  const SerdeAttrs dflt = with([](SerdeAttrs& a) { a.use_default = true; });
  const SerdeAttrs skip_if = with([](SerdeAttrs& a) { a.skip_serializing_if = "Option::is_none"; });
  const SerdeAttrs tag_and_rename_all = with([](SerdeAttrs& a) {
    a.tag = "x";
    a.rename_all = RenameRule::CamelCase;
  });
  const SerdeAttrs transparent_default_deny = with([](SerdeAttrs& a) {
    a.transparent = true;
    a.use_default = true;
    a.deny_unknown_fields = true;
  });
  const SerdeAttrs flat = with([](SerdeAttrs& a) { a.flatten = true; });
  const SerdeAttrs flat_default = with([](SerdeAttrs& a) {
    a.flatten = true;
    a.use_default = true;
  });
  // "_tag" is a tag the enum check accepts, so on an enum this set fails on default alone.
  const SerdeAttrs tagged_default = with([](SerdeAttrs& a) {
    a.tag = "_tag";
    a.use_default = true;
  });

  struct Case {
    const char* name;
    // A plain function pointer with the signature the validate_* functions share, so all of them
    // fit one table.
    Validator validate;
    SerdeAttrs attrs;
    std::string_view label;
    std::string message;  ///< empty: accepted
  };
  const Case cases[] = {
      {"field none", validate_field, none, "Api", ""},
      {"field rename", validate_field, renamed, "Api", ""},
      {"field default", validate_field, dflt, "Api", ""},
      {"field skip_if", validate_field, skip_if, "Api", ""},
      {"field tag", validate_field, tag_and_rename_all, "Api", "Api fields cannot use serde tag"},
      {"field rename_all", validate_field, rename_all, "ApiError", "ApiError fields cannot use serde rename_all attributes"},
      {"field rename_all_fields", validate_field, rename_all_fields, "Api", "Api fields cannot use serde rename_all attributes"},
      {"field transparent", validate_field, transparent, "Api", "Api fields cannot use serde transparent"},
      {"field deny", validate_field, deny, "Api", "Api fields cannot use serde deny_unknown_fields"},
      {"field flatten", validate_field, flat, "Api", ""},
      {"field flatten default", validate_field, flat_default, "Api",
       "Api fields cannot combine serde flatten with rename, alias, default or skip"},
      {"variant flatten", validate_enum_variant, flat, "Api", "Api supports serde flatten only on named fields"},
      {"struct flatten", validate_struct_container, flat, "Api", "Api supports serde flatten only on named fields"},

      {"variant none", validate_enum_variant, renamed, "Api", ""},
      {"variant rename_all", validate_enum_variant, rename_all, "Api", ""},
      {"variant tag", validate_enum_variant, tag("_tag"), "Api", "Api supports serde tag only on enum containers"},
      {"variant rename_all_fields", validate_enum_variant, rename_all_fields, "ApiError",
       "ApiError supports serde rename_all_fields only on enum containers"},
      {"variant default", validate_enum_variant, transparent_default_deny, "Api",
       "Api supports serde default only on fields"},
      {"variant transparent", validate_enum_variant, transparent, "Api", "Api enum variants cannot use serde transparent"},
      {"variant deny", validate_enum_variant, deny, "Api", "Api enum variants cannot use serde deny_unknown_fields"},

      {"enum tagged", validate_enum_container, tag("_tag"), "Api", ""},
      {"enum transparent", validate_enum_container, transparent_default_deny, "Api",
       "Api enums cannot use serde transparent"},
      {"enum default", validate_enum_container, tagged_default, "Api", "Api supports serde default only on fields"},
      {"enum deny", validate_enum_container, deny, "Api",
       "Api enums cannot use serde deny_unknown_fields; put it on payload DTOs with generated struct shapes instead"},
      {"enum untagged", validate_enum_container, none, "ApiError",
       "ApiError enums must use #[serde(tag = \"_tag\")] so Rust JSON and generated TypeScript schemas share the "
       "same discriminator"},
      {"enum other tag", validate_enum_container, tag("type"), "ApiError",
       "ApiError enums support only #[serde(tag = \"_tag\")] because generated TypeScript schemas use _tag "
       "discriminators; found tag `type`"},

      {"struct plain", validate_struct_container, rename_all, "Api", ""},
      {"struct transparent", validate_struct_container, transparent, "Api", ""},
      {"struct deny", validate_struct_container, deny, "Api", ""},
      {"struct tag", validate_struct_container, tag("_tag"), "Api", "Api supports serde tag only on enums"},
      {"struct rename_all_fields", validate_struct_container, rename_all_fields, "Api",
       "Api supports serde rename_all_fields only on enum containers with struct variants"},
      {"struct default", validate_struct_container, dflt, "Api", ""},
      {"struct skip", validate_struct_container, with([](SerdeAttrs& a) { a.skip = true; }), "Api",
       "Api supports serde skip attributes only on fields"},

      {"newtype plain", validate_newtype_container, renamed, "Api", ""},
      {"newtype transparent", validate_newtype_container, transparent, "Api", ""},
      {"newtype tag", validate_newtype_container, tag_and_rename_all, "Api", "Api supports serde tag only on enums"},
      {"newtype default", validate_newtype_container, transparent_default_deny, "Api",
       "Api supports serde default only on fields"},
      {"newtype rename_all", validate_newtype_container, rename_all_fields, "Api",
       "Api newtypes cannot use serde rename_all attributes"},
      {"newtype deny", validate_newtype_container, deny, "Api",
       "Api newtypes cannot use serde deny_unknown_fields because their wire shape is the inner value"},
  };
  // One range is used for every call, and a failure must carry it unchanged, which the SynError
  // comparison checks.
  const Range at{3, 9};
  for (const Case& c : cases) {
    auto result = c.validate(c.attrs, c.label, at);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().message;
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error(), (SynError{c.message, at})) << c.name;
    }
  }
}

// validate_transparent_field accepts an all-default set and refuses each listed attribute set
// alone, with the same message and the range given.
TEST(SerdePositions, TransparentFieldCarriesNothing) {
  const std::string message =
      "Api serde transparent fields must not carry serde field-shape attributes because the exported wire shape is "
      "the inner value";
  EXPECT_TRUE(validate_transparent_field(SerdeAttrs{}, "Api", {}).ok());
  const std::function<void(SerdeAttrs&)> setters[] = {
      [](SerdeAttrs& a) { a.rename = "x"; },
      [](SerdeAttrs& a) { a.tag = "x"; },
      [](SerdeAttrs& a) { a.rename_all = RenameRule::CamelCase; },
      [](SerdeAttrs& a) { a.rename_all_fields = RenameRule::CamelCase; },
      [](SerdeAttrs& a) { a.transparent = true; },
      [](SerdeAttrs& a) { a.deny_unknown_fields = true; },
      [](SerdeAttrs& a) { a.use_default = true; },
      [](SerdeAttrs& a) { a.skip_serializing_if = "Option::is_none"; },
      [](SerdeAttrs& a) { a.skip = true; },
      [](SerdeAttrs& a) { a.aliases.push_back("x"); },
  };
  // The setters are unnamed lambdas, so the index is streamed to tell a failing one apart.
  for (size_t i = 0; i < std::size(setters); ++i) {
    auto result = validate_transparent_field(with(setters[i]), "Api", {5, 6});
    ASSERT_FALSE(result.ok()) << i;
    EXPECT_EQ(result.error(), (SynError{message, {5, 6}})) << i;
  }
}

// FieldWireShape::from_type reduces a field's type and attributes to the type put on the wire and
// its optionality. Option is unwrapped once only when written as Option or std::option::Option
// with one type argument, so bare Option, a lifetime argument, two arguments or a reference stay
// Required with the type unchanged; an Option field becomes OptionalNullable with default or with
// skip_serializing_if, whatever the predicate, and a non-Option field becomes Optional with
// default or skip_deserializing.
TEST(FieldWireShape, FollowsTheOptionalityTable) {
  struct Case {
    std::string field;
    std::string wire_type;
    Optionality optionality;
  };
  const Case cases[] = {
      {"#[serde(skip_serializing_if = \"Option::is_none\")] f: Option<String>", "String",
       Optionality::OptionalNullable},
      {"#[serde(default, skip_serializing_if = \"Option::is_none\")] f: Option<u8>", "u8",
       Optionality::OptionalNullable},
      {"#[serde(default)] f: Option<String>", "String", Optionality::OptionalNullable},
      {"#[serde(default)] f: u32", "u32", Optionality::Optional},
      {"f: Option<String>", "String", Optionality::Nullable},
      {"f: std::option::Option<Vec<u8>>", "Vec<u8>", Optionality::Nullable},
      {"f: String", "String", Optionality::Required},
      {"f: Option", "Option", Optionality::Required},
      {"f: Option<'a>", "Option<'a>", Optionality::Required},
      {"f: Option<A, B>", "Option<A, B>", Optionality::Required},
      {"f: &Option<u8>", "&Option<u8>", Optionality::Required},
      {"f: Option<Option<u8>>", "Option<u8>", Optionality::Nullable},
      // Left out when written and read as the default when missing.
      {"#[serde(default, skip_serializing_if = \"Vec::is_empty\")] f: Vec<u8>", "Vec<u8>", Optionality::Optional},
      {"#[serde(skip_serializing_if = \"Option::is_some\")] f: Option<u8>", "u8", Optionality::OptionalNullable},
      {"#[serde(default, skip_serializing)] f: u8", "u8", Optionality::Optional},
      {"#[serde(skip_deserializing)] f: u8", "u8", Optionality::Optional},
  };
  for (const Case& c : cases) {
    // Wrapped in a struct so the field can be read back through StructItem::fields.
    Snippet s("struct S { " + c.field + " }");
    auto fields = rustsyn::StructItem(s.item().node()).fields();
    ASSERT_EQ(fields.list.size(), 1u) << c.field;
    const rustsyn::Field& field = fields.list[0];
    auto attrs = SerdeAttrs::from_attrs(field.attrs);
    ASSERT_TRUE(attrs.ok()) << c.field;
    auto shape = FieldWireShape::from_type(field.ty, *attrs);
    ASSERT_TRUE(shape.ok()) << c.field << ": " << shape.error().message;
    // Compared as source text, so the wire type is the span written in the field, spacing
    // included, as "Option<A, B>" shows.
    EXPECT_EQ(shape->ty.node().text(), c.wire_type) << c.field;
    EXPECT_EQ(shape->optionality, c.optionality) << c.field;
  }
}

TEST(FieldWireShape, SkipsAndContainerDefault) {
  // Returns the shape with the range of the type name "Label", the span a refusal must carry;
  // container_default stands for a #[serde(default)] on the struct.
  auto shape_of = [](const std::string& field, bool container_default) {
    Snippet s("struct S { " + field + " }");
    const rustsyn::Field f = rustsyn::StructItem(s.item().node()).fields().list.at(0);
    auto attrs = SerdeAttrs::from_attrs(f.attrs);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void, and this lambda returns a value.
    EXPECT_TRUE(attrs.ok()) << field;
    return std::make_pair(FieldWireShape::from_type(f.ty, *attrs, container_default), s.range_of("Label"));
  };
  auto skipped = shape_of("#[serde(skip)] name: Label", false).first;
  ASSERT_TRUE(skipped.ok());
  // skip is accepted and marks the field omitted, unlike the two skips tried below.
  EXPECT_TRUE(skipped->omitted);
  auto defaulted = shape_of("name: Label", true).first;
  ASSERT_TRUE(defaulted.ok());
  EXPECT_EQ(defaulted->optionality, Optionality::Optional) << "the struct's default covers every field";
  // What serde leaves out but requires when reading cannot make the trip
  // back, whatever the predicate.
  for (const std::string attr : {"skip_serializing_if = \"String::is_empty\"", "skip_serializing"}) {
    auto [shape, range] = shape_of("#[serde(" + attr + ")] name: Label", false);
    ASSERT_FALSE(shape.ok()) << attr;
    EXPECT_EQ(shape.error(),
              (SynError{"serde leaves this field out when writing (" + attr +
                            ") but requires it when reading, so no client could send back what it receives; add "
                            "#[serde(default)] to the field or the struct",
                        range}));
    EXPECT_TRUE(shape_of("#[serde(" + attr + ")] name: Label", true).first.ok()) << "with the struct's default";
  }
}

}  // namespace
}  // namespace vantrel::syntax
