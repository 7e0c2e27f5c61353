// Reading contract.json: every contract the tests write reads back to the same
// text, the JSON syntax is exactly standard (escapes, UTF-8, numbers), and
// malformed or hostile input (truncated, too deep, huge numbers) is an error,
// never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "model/contract_json.h"
#include "model/contract_json_parse.h"

namespace vantrel::model {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps bytes unchanged, which the byte-for-byte comparison below needs.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A minimal contract whose package name is the JSON text `ts_package`.
std::string with_package(std::string_view ts_package) {
  // The argument is inserted as raw JSON text, so tests can place any token, valid or not, where
  // the package name goes.
  return R"({"schema_version": 3, "package": {"ts_package": )" + std::string(ts_package) +
         R"(, "cargo_package": ""}, "endpoints": [], "types": [], "errors": []})";
}

/// Every contract.json the fixtures and goldens hold, as the writer wrote it.
std::vector<fs::path> contract_files() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(VANTREL_SOURCE_DIR "/tests")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // Only files starting with the writer's exact opening, schema_version first and indented two
    // spaces, are taken; other JSON files under tests are skipped.
    if (read_text(entry.path()).starts_with("{\n  \"schema_version\"")) out.push_back(entry.path());
  }
  return out;
}

TEST(ContractJsonReadTest, EveryContractInTheTestsRoundTripsByteForByte) {
  std::vector<fs::path> files = contract_files();
  // Guards against a scan that finds nothing, which would let the loop pass without checking
  // anything.
  EXPECT_GE(files.size(), 10u);
  for (const fs::path& path : files) {
    std::string text = read_text(path);
    auto contract = contract_from_json(text);
    ASSERT_TRUE(contract.ok()) << path << ": " << contract.error();
    EXPECT_EQ(contract_to_json(*contract), text) << path;
    // contract_from_json_buffer reads within its own copy of the text and must give the same
    // contract as contract_from_json.
    auto in_place = contract_from_json_buffer(text);
    ASSERT_TRUE(in_place.ok()) << path << ": " << in_place.error();
    EXPECT_EQ(*in_place, *contract) << path << ": read in its own buffer";
  }
}

TEST(ContractJsonReadTest, EveryTruncationOfAContractIsInvalid) {
  std::string text = read_text(VANTREL_SOURCE_DIR "/tests/model/golden/contract_all_variants.json");
  ASSERT_FALSE(text.empty());
  // Every seventh cut, so that cuts land in every kind of token.
  for (size_t n = 0; n < text.size(); n += 7) {
    auto result = contract_from_json(std::string_view(text).substr(0, n));
    ASSERT_FALSE(result.ok()) << n;
    // A prefix is never complete JSON, so the error is the syntax one rather than a schema error
    // about missing keys.
    ASSERT_EQ(result.error(), "not valid JSON") << n;
  }
}

TEST(ContractJsonReadTest, StringsUnescape) {
  struct Case {
    std::string_view json;
    std::string_view value;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\u00e9\u20ac"},
      {R"("\u0000")", std::string_view("\0", 1)},
      {R"("\ud83d\ude00 and \uD83D\uDE00")", "\U0001F600 and \U0001F600"},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\u00e9\u20ac\U0001F600"},
      {R"("a\"b" )", "a\"b"},
  };
  for (const Case& c : cases) {
    auto result = contract_from_json(with_package(c.json));
    ASSERT_TRUE(result.ok()) << c.json << ": " << result.error();
    EXPECT_EQ(result->package.ts_package, c.value) << c.json;
    // Unescaped in place, each string is written over its own escapes.
    auto in_place = contract_from_json_buffer(with_package(c.json));
    ASSERT_TRUE(in_place.ok()) << c.json << ": " << in_place.error();
    EXPECT_EQ(in_place->package.ts_package, c.value) << c.json << " in place";
  }
}

TEST(ContractJsonReadTest, EveryOffsetOfASpecialByteInARunCounts) {
  // Plain runs of strings and of spaces are skipped a word at a time; a byte
  // that ends a run must count at any offset within a word.
  for (size_t n = 0; n < 20; ++n) {
    const std::string run(n, 'a');
    const std::string spaces(n, ' ');
    struct Case {
      std::string json;
      std::optional<std::string> value;  // none: not valid JSON
    };
    // Valid cases place an escape, a multi-byte character or a tab among spaces after the run;
    // invalid ones place a control byte, the byte 0xFF, an unterminated string or a stray
    // character after spaces.
    const Case cases[] = {
        {"\"" + run + "\\n" + run + "\"", run + "\n" + run},
        {"\"" + run + "\\\"" + run + "\"", run + "\"" + run},
        {"\"" + run + "\xC3\xA9" + run + "\"", run + "\xC3\xA9" + run},
        {"\"" + run + "\"" + spaces + "\t " + spaces, run},
        {"\"" + run + "\x01" + run + "\"", std::nullopt},
        {"\"" + run + "\xFF" + run + "\"", std::nullopt},
        {"\"" + run, std::nullopt},
        {"\"" + run + "\"" + spaces + "x" + spaces, std::nullopt},
    };
    for (const Case& c : cases) {
      for (bool in_place : {false, true}) {
        const std::string text = with_package(c.json);
        auto result = in_place ? contract_from_json_buffer(text) : contract_from_json(text);
        if (!c.value) {
          ASSERT_FALSE(result.ok()) << n << " " << c.json;
          EXPECT_EQ(result.error(), "not valid JSON") << n << " " << c.json;
        } else {
          ASSERT_TRUE(result.ok()) << n << " " << c.json << ": " << result.error();
          EXPECT_EQ(result->package.ts_package, *c.value) << n << " " << c.json;
        }
      }
    }
  }
}

TEST(ContractJsonReadTest, MalformedTextIsNotValidJson) {
  // Each is rejected by syntax: bad or short escapes, unpaired or reversed surrogates, raw control
  // bytes, overlong or out-of-range UTF-8, malformed numbers, numbers too large for a double,
  // single quotes, trailing commas and two values in a row.
  const std::string_view bad_strings[] = {
      R"("\x")",          R"("\u12")",       R"("\u12g4")",        R"("\uD800")",  R"("\uD800\u0041")",
      R"("\uDC00\uD800")", R"("\uD800\n")",   "\"a\nb\"",           "\"\x01\"",     "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"",  "\"\xF4\x90\x80\x80\"", "\"\xC3\"",      "\"\xFF\"",     R"("unterminated)",
      R"('single')",      "01",              "1.",                 ".5",           "+1",
      "-",                "1e",              "1e+",                "0x10",         "1e999",
      "-1e999",           std::string_view("\"a\0\"", 4),            "tru",          "nul",
      "[1,]",             "{\"a\":1,}",      "{\"a\" 1}",          "{1: 2}",        "\"a\" \"b\"",
  };
  for (std::string_view bad : bad_strings) {
    auto result = contract_from_json(with_package(bad));
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error(), "not valid JSON") << bad;
    auto in_place = contract_from_json_buffer(with_package(bad));
    ASSERT_FALSE(in_place.ok()) << bad;
    EXPECT_EQ(in_place.error(), "not valid JSON") << bad << " in place";
  }
  // Whole documents rather than values: empty, only space, two objects, trailing text, a cut
  // byte-order mark and a comment.
  for (std::string_view bad : {"", " ", "{} {}", "{}x", "\xEF\xBB", "/* */ {}"}) {
    auto result = contract_from_json(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error(), "not valid JSON") << bad;
    auto in_place = contract_from_json_buffer(std::string(bad));
    ASSERT_FALSE(in_place.ok()) << bad;
    EXPECT_EQ(in_place.error(), "not valid JSON") << bad << " in place";
  }
}

TEST(ContractJsonReadTest, NumbersAreExactAboutIntegers) {
  struct Case {
    std::string number;
    std::string_view error;  // empty: reads
  };
  // The bounds are those of an unsigned 32-bit integer.
  const std::string_view kRange = "$.schema_version: expected an integer from 0 to 4294967295";
  // -0, 3.0 and 3e0 are rejected although they are whole numbers; only plain digits in range
  // count. The 30-digit number is valid JSON but out of range, while 1 followed by 400 zeros, like
  // 1e999, is too large for a double and so not valid JSON at all.
  const Case cases[] = {
      {"0", ""},
      {"4294967295", ""},
      {"4294967296", kRange},
      {"18446744073709551615", kRange},
      {"18446744073709551616", kRange},
      {"123456789012345678901234567890", kRange},
      {"-0", kRange},
      {"-1", kRange},
      {"3.0", kRange},
      {"3e0", kRange},
      {"1e308", kRange},
      {"1e-400", kRange},
      {"\"3\"", kRange},
      {"1" + std::string(400, '0'), "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string text = with_package("\"\"");
    // The first '3' in the text is the schema_version value, since with_package puts it first and
    // the package name "" holds none.
    text.replace(text.find('3'), 1, c.number);
    auto result = contract_from_json(text);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.number << ": " << result.error();
    } else {
      ASSERT_FALSE(result.ok()) << c.number;
      EXPECT_EQ(result.error(), c.error) << c.number;
    }
  }
}

TEST(ContractJsonReadTest, KeysInAnyOrderUnknownKeysSkippedLastDuplicateWins) {
  std::string text = R"({"errors": [], "extra": {"deep": [[{"x": null}], true, -1.5e3]}, "types": [],
    "endpoints": [], "package": {"cargo_package": "c", "ts_package": "first", "ts_package": "last"},
    "schema_version": 3})";
  auto result = contract_from_json(text);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->package.ts_package, "last");
  EXPECT_EQ(result->package.cargo_package, "c");
  // Prefixed with a byte-order mark, the same text still reads.
  EXPECT_EQ(contract_from_json("\xEF\xBB\xBF" + text).ok(), true) << "a leading byte-order mark is allowed";
}

/// A type expression of `depth` nested Options around a primitive.
std::string nested_options(size_t depth) {
  std::string ty;
  // Each Option level opens one JSON object, closed by the matching brace appended after the
  // primitive.
  for (size_t i = 0; i < depth; ++i) ty += R"({"Option": )";
  ty += R"({"Primitive": "String"})" + std::string(depth, '}');
  return R"({"schema_version": 3, "package": {"ts_package": "", "cargo_package": ""}, "endpoints": [],
    "types": [{"id": "t", "rust_path": [], "rust_name": "T", "ts_name": "T", "shape": {"Newtype": )" +
         ty + R"(}, "spans": {"name": {"file": "f", "start": 0, "end": 0},
    "full": {"file": "f", "start": 0, "end": 0}}}], "errors": []})";
}

TEST(ContractJsonReadTest, DeepNestingIsAnErrorNotACrash) {
  // Deep enough to overflow the stack of a recursive reader many times over.
  const size_t kHuge = 1000000;
  const std::string kTooDeep = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  // Unclosed brackets, balanced brackets, brackets in a value position and 50000 nested Options
  // all give the depth error, even the unclosed ones, so depth is checked before the text's end is
  // reached.
  for (const std::string& text : {std::string(kHuge, '['), std::string(kHuge, '[') + std::string(kHuge, ']'),
                                  with_package(std::string(kHuge, '[')), nested_options(kHuge / 20)}) {
    auto result = contract_from_json(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kTooDeep);
  }
  // A contract nested as deep as the limit allows still reads and writes back.
  auto deep = contract_from_json(nested_options(kMaxJsonDepth - 6));
  ASSERT_TRUE(deep.ok()) << deep.error();
  // Writing the deep contract and reading it back checks that the writer also copes with the
  // deepest allowed nesting.
  auto again = contract_from_json(contract_to_json(*deep));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, *deep);
}

TEST(ContractJsonReadTest, ErrorsNameTheFirstProblemInReadingOrder) {
  struct Case {
    std::string text;
    std::string_view error;
  };
  const std::string base = with_package("\"\"");
  auto with_types = [&](std::string_view types) {
    std::string text = base;
    return text.replace(text.find("\"types\": []"), 11, "\"types\": " + std::string(types));
  };
  // This type lacks rust_path and has an odd shape; the error names the missing key, the first
  // problem met in reading order.
  const std::string wrong_shape = with_types(R"([{"id": "t", "shape": {"Struct": {}, "Enum": {}}}])");
  const std::string bad_field = with_types(R"([{"id": "t", "rust_path": ["a", 1]}])");
  // Str is not a known Primitive variant, and the error path follows the body down to it.
  const std::string bad_body = with_package("\"\"").replace(
      base.find("\"endpoints\": []"), 15,
      R"("endpoints": [{"id": "e", "rust_path": [], "rust_name": "", "ts_module": "", "ts_name": "",
          "route": "/", "method": "Get", "request": {"path_params": [], "query_params": []},
          "success": {"transport": "Unary", "status": 200, "body": {"Json": {"Primitive": "Str"}}}}])");
  const Case cases[] = {
      {wrong_shape, "$.types[0]: missing key \"rust_path\""},
      {bad_field, "$.types[0].rust_path[1]: expected a string"},
      {bad_body, "$.endpoints[0].success.body.Json.Primitive: unknown variant \"Str\""},
      {with_package("null"), "$.package.ts_package: expected a string"},
  };
  for (const Case& c : cases) {
    auto result = contract_from_json(c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace vantrel::model
