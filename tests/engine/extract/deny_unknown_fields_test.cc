// Reading `deny_unknown_fields` back from the sources for the diff of two
// contracts: the struct named at the declaration's span decides, inline
// modules included, and a tree parsed from another text never answers.
#include <gtest/gtest.h>

#include <string>

#include "engine/extract/deny_unknown_fields.h"
#include "rustsyn/source_file.h"

namespace vantrel::engine::extract {
namespace {

constexpr const char* kFile = "app/src/lib.rs";

/// A declaration whose name span starts at the first `name` in `text`.
model::TypeDecl declared_at(const std::string& text, const std::string& name) {
  model::TypeDecl decl;
  decl.rust_name = name;
  size_t at = text.find(name);
  EXPECT_NE(at, std::string::npos) << name;
  decl.spans.name = model::Span{kFile, static_cast<uint32_t>(at), static_cast<uint32_t>(at + name.size())};
  return decl;
}

TEST(DenyUnknownFieldsReader, AnswersForTheStructNamedAtTheSpan) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;  ///< where the declaration's name span starts
    bool denies;
  };
  const Case cases[] = {
      {"denies", "#[serde(deny_unknown_fields)]\npub struct Body { x: u8 }\n", "Body", true},
      {"no serde attribute", "#[derive(Api)]\npub struct Body { x: u8 }\n", "Body", false},
      {"other serde entries only", "#[serde(rename_all = \"camelCase\")]\npub struct Body { x: u8 }\n", "Body", false},
      {"in an inline module", "mod inner {\n  #[serde(rename_all = \"camelCase\", deny_unknown_fields)]\n"
                              "  pub struct Body { x: u8 }\n}\n", "Body", true},
      {"the second of two structs", "pub struct Head;\n#[serde(deny_unknown_fields)]\npub struct Body { x: u8 }\n",
       "Body", true},
      {"the first of two structs", "pub struct Head;\n#[serde(deny_unknown_fields)]\npub struct Body { x: u8 }\n",
       "Head", false},
      {"an enum, not a struct", "#[serde(deny_unknown_fields)]\npub enum Body { X }\n", "Body", false},
      {"serde attributes that do not read", "#[serde(deny_unknown_fields, flatten)]\npub struct Body { x: u8 }\n",
       "Body", false},
      {"the span not at the name", "#[serde(deny_unknown_fields)]\npub struct Body { x: u8 }\n", "struct", false},
      {"a module without a body", "mod inner;\n#[serde(deny_unknown_fields)]\npub struct Body;\n", "inner", false},
  };
  for (const Case& c : cases) {
    model::MemoryFileProvider files;
    files.insert(std::string("ws/") + kFile, c.text);
    DenyUnknownFieldsReader reader("ws", files);
    EXPECT_EQ(reader(declared_at(c.text, c.name)), c.denies) << c.what;
  }
}

TEST(DenyUnknownFieldsReader, AnUnreadableFileDeniesNothing) {
  model::MemoryFileProvider files;
  DenyUnknownFieldsReader reader("ws", files);
  EXPECT_FALSE(reader(declared_at("pub struct Body;", "Body")));
}

TEST(DenyUnknownFieldsReader, ReadsTheTextTheProviderServesNotAStaleTree) {
  const std::string before = "#[serde(deny_unknown_fields)]\npub struct Body { x: u8 }\n";
  const std::string now = "#[serde(rename_all = \"camelCase\")]\npub struct Body { x: u8 }\n";
  ParsedFiles parsed;
  parsed.insert(std::string("ws/") + kFile, rustsyn::SourceFile::parse(before));
  model::MemoryFileProvider files;
  files.insert(std::string("ws/") + kFile, now);
  DenyUnknownFieldsReader reader("ws", files, &parsed);
  EXPECT_FALSE(reader(declared_at(now, "Body")));

  files.insert(std::string("ws/") + kFile, before);
  DenyUnknownFieldsReader matching("ws", files, &parsed);
  EXPECT_TRUE(matching(declared_at(before, "Body")));
}

}  // namespace
}  // namespace vantrel::engine::extract
