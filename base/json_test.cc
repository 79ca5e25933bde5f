/*
 * Tests for the JSON reader, writer and value type. Each test builds text or values, runs Parse or
 * ParseUtf8 and Serialize or SerializeUtf8, and checks the result or the exact error message.
 * Strings are checked for escapes, lone surrogates and a 5-million-unit run. Numbers are checked
 * for rounding, overflow to infinity and underflow to zero, objects for duplicate keys on both
 * merge paths, and nesting for the depth bound and for 200,000 levels handled without recursion.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/utf16.h"

namespace qx::json {
namespace {

// Parses with the default depth bound; on failure it reports the message and returns null, so the
// test continues and fails at its own comparison.
Value ParseOk(std::u16string_view text) {
  Result<Value> parsed = Parse(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error().message;
  return parsed.ok() ? std::move(parsed).value() : Value();
}

// Expects ParseUtf8 to refuse the text; returns the message, or an empty string if the text
// parsed, so the caller's comparison fails as well.
std::string ParseError(std::string_view utf8) {
  Result<Value> parsed = ParseUtf8(utf8);
  EXPECT_FALSE(parsed.ok()) << utf8;
  return parsed.ok() ? std::string() : parsed.error().message;
}

TEST(JsonStrings, LoneSurrogatesSurviveFromUtf16) {
  // The 'x' between 0xD800 and 0xDC00 keeps them from forming a pair, so both are lone surrogates.
  const std::u16string lone{0xD800, u'x', 0xDC00};
  // Escaped in the text, and raw units in the text, give the same string.
  EXPECT_EQ(ParseOk(u"\"\\ud800x\\uDC00\"").as_string(), lone);
  // Raw lone units pass through ReadString's run copy unchanged, because a run stops only at a
  // quote, a backslash or a control unit.
  EXPECT_EQ(ParseOk(u"\"" + lone + u"\"").as_string(), lone);
  // WriteString escapes each lone unit with lowercase hex from kHexDigits, even though the input
  // escape was written as DC00.
  EXPECT_EQ(Serialize(Value(lone)), u"\"\\ud800x\\udc00\"");
  EXPECT_EQ(ParseOk(Serialize(Value(lone))).as_string(), lone);
}

TEST(JsonStrings, LoneSurrogatesSurviveFromUtf8) {
  Result<Value> parsed = ParseUtf8(R"(["\udbff", "a\ud83d\ude00b"])");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const Array& items = parsed.value().as_array();
  EXPECT_EQ(items[0].as_string(), std::u16string{0xDBFF});
  EXPECT_EQ(items[1].as_string(), (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
  // The lone unit stays an escape; the pair becomes one UTF-8 code point.
  EXPECT_EQ(SerializeUtf8(parsed.value()), "[\"\\udbff\",\"a\xF0\x9F\x98\x80" "b\"]");
  // Reading the writer's output back must give an equal value: the lone unit returns through its
  // escape, and the pair through UTF-8 decoding.
  Result<Value> again = ParseUtf8(SerializeUtf8(parsed.value()));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), parsed.value());
}

TEST(JsonStrings, DecodesUtf8Input) {
  // Two-, three- and four-byte sequences; the four-byte one becomes a surrogate pair, and U+2028
  // stays raw inside a string.
  Result<Value> parsed = ParseUtf8("\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\"");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().as_string(), (std::u16string{0xE9, 0x2028, 0xD83D, 0xDE00}));
}

TEST(JsonStrings, ReadsEveryEscape) {
  EXPECT_EQ(ParseOk(uR"("\"\\\/\b\f\n\r\t\u0041\u00e9")").as_string(),
            std::u16string(u"\"\\/\b\f\n\r\tA\u00e9"));
}

// Each case is checked both ways: Serialize must give exactly this text, and parsing that text
// must give the original string back.
TEST(JsonStrings, EscapesOnlyWhatMustBeEscaped) {
  const struct {
    std::u16string text;
    std::u16string json;
  } kCases[] = {
      {u"a\"b\\c", uR"("a\"b\\c")"},
      {u"\n\r\t\b\f", uR"("\n\r\t\b\f")"},
      {std::u16string{0x01, 0x1F, 0x00}, uR"("\u0001\u001f\u0000")"},
      {u"/\u00e9\u2028\x7f", u"\"/\u00e9\u2028\x7f\""},  // all as they are
      {std::u16string{0xD83D, 0xDE00}, std::u16string{u'"', 0xD83D, 0xDE00, u'"'}},
      {std::u16string{0xDE00, 0xD83D}, uR"("\ude00\ud83d")"},  // reversed: two lone units
  };
  for (const auto& c : kCases) {
    // The JSON is shown as UTF-8 in the failure message so that it prints readably.
    EXPECT_EQ(Serialize(Value(c.text)), c.json) << Utf16ToUtf8(c.json);
    EXPECT_EQ(ParseOk(c.json).as_string(), c.text) << Utf16ToUtf8(c.json);
  }
}

TEST(JsonStrings, LongStringRoundTrips) {
  // Five million units exercise run-wise copying; a newline every 997 units forces an escape,
  // splitting the text into thousands of runs.
  std::u16string text(5'000'000, u'a');
  for (std::size_t i = 0; i < text.size(); i += 997) text[i] = u'\n';
  // Offset 123 is not a multiple of 997 and unit 124 is 'a', so 0xD800 stays a lone surrogate that
  // both paths must keep.
  text[123] = 0xD800;
  const std::u16string json = Serialize(Value(text));
  EXPECT_EQ(ParseOk(json).as_string(), text);
  Result<Value> from_utf8 = ParseUtf8(SerializeUtf8(Value(text)));
  ASSERT_TRUE(from_utf8.ok());
  EXPECT_EQ(from_utf8.value().as_string(), text);
}

// Sixteen digits or more fail ParseSmallInteger's 15-digit limit and take the general conversion;
// 1e400, 1e-400 and the long fraction go out of range and get ±infinity or 0 from ParseJsonNumber.
TEST(JsonNumbers, ReadsNumbers) {
  const struct {
    std::u16string_view text;
    double value;
  } kCases[] = {
      {u"0", 0},
      {u"-12", -12},
      {u"1.5e3", 1500},
      {u"2.5E-1", 0.25},
      {u"9007199254740993", 9007199254740992.0},  // 2^53 + 1 rounds to even
      {u"9007199254740991", 9007199254740991.0},
      {u"123456789012345678901234567890", 1.2345678901234568e29},
      {u"1e400", std::numeric_limits<double>::infinity()},
      {u"-1e400", -std::numeric_limits<double>::infinity()},
      {u"1e-400", 0},
      {u"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       u"000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       u"000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       u"000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       0},
      {u"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseOk(c.text).as_number(), c.value) << Utf16ToUtf8(c.text);
  }
  // "-0" takes the small-integer path, where negating 0.0 gives -0.0; EXPECT_EQ cannot tell it
  // from 0, so its sign is checked with signbit.
  EXPECT_TRUE(std::signbit(ParseOk(u"-0").as_number()));
}

TEST(JsonNumbers, WritesShortestExactText) {
  // -0.0 prints as "0": it equals its trunc, its magnitude is 0, and value < 0 is false for it, so
  // no minus sign is written.
  const struct {
    double value;
    std::string_view json;
  } kCases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1500, "1500"},
      {-42, "-42"},
      {9007199254740992.0, "9007199254740992"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SerializeUtf8(Value(c.value)), c.json) << c.value;
  }
  // Whatever form the rest take, they must read back exactly.
  for (double value : {1e21, 1.7976931348623157e308, 5e-324, 1.0 / 3, 123456.789e-20}) {
    // Each of these is either past the whole-number path's 9e18 limit or has a fraction, so its
    // text comes from to_chars or the snprintf loop, and only the read-back is checked.
    Result<Value> back = ParseUtf8(SerializeUtf8(Value(value)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().as_number(), value);
  }
}

TEST(JsonObjects, KeepInsertionOrderAndTheLastOfDuplicateKeys) {
  // "b" is written twice, so the merge keeps it in first place with the later value 3, and two
  // members remain.
  const Value small = ParseOk(uR"({"b": 1, "a": 2, "b": 3})");
  ASSERT_EQ(small.as_object().size(), 2u);
  EXPECT_EQ(small.as_object()[0].key, u"b");
  EXPECT_EQ(small.as_object()[0].value.as_number(), 3);
  EXPECT_EQ(small.as_object()[1].key, u"a");
  EXPECT_EQ(Serialize(small), uR"({"b":3,"a":2})");

  // Past the pairwise check's size, the sorting path must agree.
  std::u16string text = u"{";
  // Keys k0 to k19 with k0 to k9 written twice; 30 members exceed the pairwise limit of 16, so
  // MergeDuplicateKeys takes its stable-sort path.
  for (int i = 0; i < 30; ++i) {
    text += u"\"k" + AsciiToUtf16(std::to_string(i % 20)) + u"\":" +
            AsciiToUtf16(std::to_string(i)) + (i + 1 < 30 ? u"," : u"}");
  }
  const Value big = ParseOk(text);
  ASSERT_EQ(big.as_object().size(), 20u);
  // k0 is written at i = 0 and at i = 20, so it keeps index 0 and takes 20; k19, written once,
  // ends last after the ten later copies are dropped.
  EXPECT_EQ(big.as_object()[0].key, u"k0");
  EXPECT_EQ(big.as_object()[0].value.as_number(), 20);
  EXPECT_EQ(big.as_object()[19].key, u"k19");
  EXPECT_EQ(big.as_object()[19].value.as_number(), 19);
}

TEST(JsonObjects, BuildFindAndSet) {
  Value object = Object();
  object.Set(u"fn", u"catalogue");
  object.Set(u"n", 3);
  // Setting an existing key replaces its value in place, so "fn" still comes before "n" in the
  // output.
  object.Set(u"fn", u"other");
  ASSERT_NE(object.Find(u"fn"), nullptr);
  EXPECT_EQ(object.Find(u"fn")->as_string(), u"other");
  EXPECT_EQ(object.Find(u"missing"), nullptr);
  // Find on a non-object returns null instead of asserting, unlike as_object.
  EXPECT_EQ(Value(Array()).Find(u"fn"), nullptr);
  EXPECT_EQ(Serialize(object), uR"({"fn":"other","n":3})");
}

TEST(JsonNesting, RefusesTooDeepInputWithAMessage) {
  const std::u16string ok = std::u16string(512, u'[') + std::u16string(512, u']');
  EXPECT_TRUE(Parse(ok).ok());

  // 512 levels pass and 513 fail; the 513th '[' sits at offset 512, where open_ already holds 512
  // containers.
  const std::u16string deep = std::u16string(513, u'[') + std::u16string(513, u']');
  Result<Value> refused = Parse(deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Bad JSON at offset 512: arrays and objects nested more than 512 levels deep.");
  EXPECT_EQ(refused.error().begin, 512u);
}

TEST(JsonNesting, HugeNestingNeitherCrashesNorRecurses) {
  // Unclosed brackets are refused at the depth check, before the parser reaches the end of the
  // text.
  EXPECT_FALSE(Parse(std::u16string(200'000, u'[')).ok());
  std::u16string objects;
  // Each {"a": opens an object and reads a member name, so the depth grows by one per repetition,
  // just as with brackets.
  for (int i = 0; i < 200'000; ++i) objects += u"{\"a\":";
  EXPECT_FALSE(Parse(objects).ok());
  // The caller may raise the bound; then the writer must cope as well.
  const std::u16string deep = std::u16string(200'000, u'[') + std::u16string(200'000, u']');
  // With the bound raised, the explicit stacks in Run and Write carry 200,000 levels, and the
  // destructor of parsed tears them down without recursion.
  Result<Value> parsed = Parse(deep, 1'000'000);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(Serialize(parsed.value()), deep);
}  // and destroying it must not recurse either

TEST(JsonErrors, SayWhatAndWhere) {
  const struct {
    std::string_view text;
    std::string_view message;
  } kCases[] = {
      {"", "Bad JSON at offset 0 (the end of the text): expected a value."},
      {"  ", "Bad JSON at offset 2 (the end of the text): expected a value."},
      {"[1,]", "Bad JSON at offset 3: expected a value."},
      {"[1 2]", "Bad JSON at offset 3: expected ‘,’ or ‘]’."},
      {"{\"a\" 1}", "Bad JSON at offset 5: expected ‘:’ after a member name."},
      {"{\"a\":1,}", "Bad JSON at offset 7: expected a member name in double quotes."},
      {"{'a':1}", "Bad JSON at offset 1: expected a member name in double quotes."},
      {"{\"a\":1]", "Bad JSON at offset 6: expected ‘,’ or ‘}’."},
      {"\"abc", "Bad JSON at offset 0: a string that is never closed."},
      {"\"a\nb\"", "Bad JSON at offset 2: a control character inside a string (it must be escaped)."},
      {"\"\\x41\"", "Bad JSON at offset 1: an unknown escape in a string."},
      {"\"\\u12\"", "Bad JSON at offset 1: a \\u escape without four hexadecimal digits."},
      {"tru", "Bad JSON at offset 0: expected a value."},
      {"01", "Bad JSON at offset 1: unexpected text after the value."},
      {"-", "Bad JSON at offset 1 (the end of the text): a number without digits."},
      {"1.", "Bad JSON at offset 2 (the end of the text): a number without digits after its point."},
      {"1e+", "Bad JSON at offset 3 (the end of the text): a number without digits in its exponent."},
      {"[1] x", "Bad JSON at offset 4: unexpected text after the value."},
      {"NaN", "Bad JSON at offset 0: expected a value."},
  };
  // Offsets come from Fail: the string's start when a string is never closed, the backslash for a
  // bad escape, and for "01" offset 1, because a leading 0 ends the number.
  for (const auto& c : kCases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace qx::json
