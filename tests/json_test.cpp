// The one JSON reader and writer (platform/json.h): what the configuration, the browser's
// preference item and the analytics outbox all read and write through.
#include "platform/json.h"

#include <gtest/gtest.h>

#include <string>

namespace tp {
namespace {

// Quote writes each text into a one-member object and ParseObject reads it back, so the two are
// held to each other and not to a fixed spelling of the escapes.
TEST(Json, QuotedTextsReadBackByteForByte) {
  // The text with a NUL is built with its length of 10; from the bare literal the string would end
  // at the NUL and hold only "nul".
  const std::string texts[] = {
      "",
      "plain",
      "quote \" backslash \\ slash /",
      "tab\tnewline\nreturn\rbell\x07 nul",
      std::string("nul\0inside", 10),
      "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // two-, three- and four-byte UTF-8
      "$(rm -rf ~); `x` 'y'",
  };
  for (const std::string& text : texts) {
    const std::string doc = "{\"k\":" + json::Quote(text) + "}";
    const auto members = json::ParseObject(doc);
    ASSERT_TRUE(members) << doc;
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ((*members)[0].value.text, text) << doc;
  }
}

TEST(Json, BytesThatAreNotUtf8AreEscapedSoTheLineStillParses) {
  const std::string doc = "{\"k\":" + json::Quote("a\xff\xc3(") + "}";
  EXPECT_EQ(doc, "{\"k\":\"a\\u00ff\\u00c3(\"}");
  const auto members = json::ParseObject(doc);
  ASSERT_TRUE(members);
  EXPECT_EQ((*members)[0].value.text, "a\xc3\xbf\xc3\x83(");
}

TEST(Json, MembersComeInOrderWithTheirKinds) {
  const auto members = json::ParseObject(
      R"( {"t":"x","i":-12,"f":2.5,"e":1e3,"b":true,"n":null,"o":{"a":[1,{"b":2}]},"t":"y"} )");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 8u);
  using K = json::Value::Kind;
  // The number and integral columns are compared for Number rows alone; elsewhere they are filler.
  // 1e3 is a whole number and still not integral, so the exponent form decides, not the value.
  const struct {
    const char* name;
    K kind;
    double number;
    bool integral;
  } expected[] = {{"t", K::Text, 0, false},     {"i", K::Number, -12, true},
                  {"f", K::Number, 2.5, false}, {"e", K::Number, 1000, false},
                  {"b", K::Bool, 0, false},     {"n", K::Null, 0, false},
                  {"o", K::Nested, 0, false},   {"t", K::Text, 0, false}};
  for (size_t i = 0; i < members->size(); ++i) {
    const json::Member& m = (*members)[i];
    EXPECT_EQ(m.name, expected[i].name);
    EXPECT_EQ(m.value.kind, expected[i].kind) << m.name;
    if (m.value.kind == K::Number) {
      EXPECT_EQ(m.value.number, expected[i].number) << m.name;
      EXPECT_EQ(m.value.integral, expected[i].integral) << m.name;
    }
  }
  EXPECT_TRUE((*members)[4].value.boolean);
  EXPECT_EQ((*members)[7].value.text, "y");  // a repeated name comes again, in its place
}

TEST(Json, AnythingButOneObjectIsRefusedWhole) {
  // Seventy nested arrays are refused and the sixty at the end are read, so the depth limit is
  // held only to that range.
  const std::string deep = std::string(70, '[') + std::string(70, ']');
  const std::string cases[] = {
      "",
      "[]",
      "\"text\"",
      "{\"a\":1,}",
      "{\"a\":1} {}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":-}",
      "{\"a\":tru}",
      "{\"a\":\"\\ud83d\"}",      // half of a surrogate pair
      "{\"a\":\"\\ude00\"}",      // the other half alone
      "{\"a\":\"\\x\"}",          // no such escape
      "{\"a\":\"line\nbreak\"}",  // a raw control character inside a string
      "{\"a\":\"unclosed}",
      "{a:1}",
      "{\"a\":" + deep + "}",
  };
  for (const std::string& text : cases) EXPECT_FALSE(json::ParseObject(text)) << text;
  // The same two halves refused alone above are accepted as a pair.
  EXPECT_TRUE(json::ParseObject("{\"a\":\"\\ud83d\\ude00\"}"));
  EXPECT_TRUE(json::ParseObject("{\"a\":" + std::string(60, '[') + std::string(60, ']') + "}"));
}

}  // namespace
}  // namespace tp
