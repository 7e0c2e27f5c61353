// The parts of the cross-language features that need no session: contract
// text for targets that no longer fit the contract, and the rename's name rule.
#include <gtest/gtest.h>

#include "ls/features/features.h"

namespace vantrel::ls {
namespace {

using Kind = SymbolTarget::Kind;

// Builds a contract holding only the given types, in order, so a target's type index is its
// position in this vector.
std::shared_ptr<const model::Contract> contract_of_types(std::vector<model::TypeDecl> types) {
  model::Contract contract;
  contract.types.assign(std::make_move_iterator(types.begin()), std::make_move_iterator(types.end()));
  return std::make_shared<const model::Contract>(std::move(contract));
}

TEST(MarkdownForSymbol, ATargetThatNoLongerFitsTheContractGivesNothing) {
  PackageSnapshot package;
  model::TypeDecl role;
  role.rust_name = "Role";
  role.shape.value = model::TypeShape::Enum{};
  package.contract = contract_of_types({role});
  // Each target points past what the contract holds or at a shape it lacks. There are no endpoints
  // or errors, Type 1 is past the single type, a struct field cannot be on an enum, and the enum
  // has no variants.
  const SymbolTarget stale[] = {
      {Kind::Endpoint, 0},          {Kind::PathParam, 0, 0},       {Kind::QueryParam, 0, 0},
      {Kind::Type, 1},              {Kind::StructField, 0, 0},     // Role is an enum
      {Kind::EnumVariant, 0, 0},    {Kind::EnumVariantField, 0, 0, 0},
      {Kind::Error, 0},             {Kind::ErrorVariant, 0, 0},    {Kind::ErrorVariantField, 0, 0, 0},
  };
  for (const SymbolTarget& target : stale) {
    RustSymbol symbol{target, "x", "a.rs", 0, 1};
    EXPECT_EQ(hover::markdown_for_symbol(package, symbol), std::nullopt) << static_cast<int>(target.kind);
  }
  // Type 0 is the one target that resolves. Its fields are left at their defaults, so the expected
  // text has empty code spans and 0 usages.
  EXPECT_EQ(hover::markdown_for_symbol(package, RustSymbol{{Kind::Type, 0}, "x", "a.rs", 0, 1}),
            "**Role**\n\n``\n\nTypeScript: `` — 0 usage(s)");
}

// When de_name differs from wire_name it is expected in parentheses, with aliases listed after it
// in the order they were given.
TEST(MarkdownForSymbol, NamesSerdeReadsBesideTheWireName) {
  PackageSnapshot package;
  model::TypeDecl role;
  model::EnumVariant admin;
  admin.rust_name = "Admin";
  admin.wire_name = "admin";
  admin.de_name = "adm";
  admin.aliases = {"root", "administrator"};
  model::Field since;
  since.rust_name = "since";
  since.wire_name = "since";
  since.de_name = "SINCE";
  admin.fields = {since};
  // The enum has one variant, so the targets {0, 0} and {0, 0, 0} reach Admin and its field since.
  role.shape.value = model::TypeShape::Enum{{admin}, model::EnumRepr::external()};
  package.contract = contract_of_types({role});
  EXPECT_EQ(hover::markdown_for_symbol(package, RustSymbol{{Kind::EnumVariant, 0, 0}, "x", "a.rs", 0, 1}),
            "**Admin**\n\nTag: `admin` (read as `adm`) — also read as `root`, `administrator`");
  EXPECT_EQ(hover::markdown_for_symbol(package, RustSymbol{{Kind::EnumVariantField, 0, 0, 0}, "x", "a.rs", 0, 1}),
            "**since**\n\nWire name: `since` (read as `SINCE`)");
}

// Empty text, a leading digit, a hyphen, a space and the UTF-8 bytes of é are all expected to be
// rejected.
TEST(IsIdentifier, AcceptsOnlyAsciiIdentifiers) {
  const std::pair<const char*, bool> cases[] = {
      {"fetch_user", true}, {"_x", true},   {"User2", true},     {"", false},
      {"2fast", false},     {"a-b", false}, {"caf\xC3\xA9", false}, {"a b", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(rename::is_identifier(text), expected) << text;
}

}  // namespace
}  // namespace vantrel::ls
