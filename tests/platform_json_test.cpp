/*
 * Tests the JSON value type, reader and writer, mostly through tables of text and expected result.
 * Values are parsed, written compactly or indented, and read back, with seeded random data to
 * widen the coverage. Many checks compare written text, which settles number kinds, key order and
 * nesting in one step, so a change in the writer can fail tests of the reader. The last parts
 * cover reading an object member by member and the memory taken by a long line of small objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/json.h"

namespace corvane::json {
namespace {

// Reports a failed parse and hands back null so that the test can carry on. It uses EXPECT because
// the ASSERT macros cannot return from a function that has a result.
Value parsed(std::string_view text) {
  Result<Value> value = parse(text);
  EXPECT_TRUE(value.ok()) << text << ": " << (value.ok() ? "" : value.error());
  return value.ok() ? std::move(value).value() : Value();
}

// The text for accepted input matches none of the expected messages, so a fault that goes
// unnoticed fails the comparison.
std::string parse_error(std::string_view text) {
  Result<Value> value = parse(text);
  return value.ok() ? "(accepted)" : value.error();
}

// Repeats the opening and closing text depth times around inner: a depth of 2 with square brackets
// and "1" gives [[1]].
std::string nested(int depth, std::string_view open, std::string_view close,
                   std::string_view inner = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// A double is written with the fewest digits that read back to it, and keeps a fraction or an
// exponent so that it stays a double when read. Plain notation covers 0.00001 and 1e15, while
// 0.000001 and 1e16 switch to an exponent. The float rows show more digits because the widened
// value differs from the decimal in the source: 0.7f becomes 0.699999988079071.
TEST(NumberText, Doubles) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {2.0, "2.0"},
      {24000.0, "24000.0"},
      {1.25, "1.25"},
      {24.5, "24.5"},
      {-24.5, "-24.5"},
      {0.5, "0.5"},
      {0.063, "0.063"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {0.000001, "1e-6"},
      {-0.000001, "-1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456789012345.6, "123456789012345.6"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e100, "1e+100"},
      {static_cast<double>(0.12f), "0.11999999731779099"},
      {static_cast<double>(0.45f), "0.44999998807907104"},
      {static_cast<double>(1.4f), "1.399999976158142"},
      {static_cast<double>(0.7f), "0.699999988079071"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text) << c.text;
  }
}

TEST(Writer, IntegersHaveNoFraction) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value(0), "0"},
      {Value(24000u), "24000"},
      {Value(-1), "-1"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_compact(c.value), c.text);
}

TEST(Value, NonFiniteNumbersAreNull) {
  // JSON has no spelling for infinity or NaN, so the constructor already turns them into null and
  // the writer need not deal with them.
  for (double d :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(Value(d).is_null());
    EXPECT_TRUE(Value(static_cast<float>(d)).is_null());
  }
}

TEST(Value, CopiesAreIndependent) {
  Value original = parsed(R"({"a":[1,"x"],"b":{"c":null}})");
  Value copy = original;
  // The change goes into a nested array, so a copy that shared its children would alter the
  // original as well.
  copy.as_object().find("a")->as_array().push_back(Value(2));
  copy.as_object().set("b", Value("changed"));
  EXPECT_EQ(write_compact(original), R"({"a":[1,"x"],"b":{"c":null}})");
  EXPECT_EQ(write_compact(copy), R"({"a":[1,"x",2],"b":"changed"})");
  Value moved = std::move(copy);
  EXPECT_EQ(write_compact(moved), R"({"a":[1,"x",2],"b":"changed"})");
  original = moved;
  EXPECT_EQ(original, moved);
}

TEST(Value, TakesAPartOfItself) {
  Value value = parsed(R"([{"inner":["x",1]},2])");
  // The source lives inside the array that the assignment replaces. The part must be taken out
  // before the old content is released, or it would be read after its memory is gone. The next
  // assignment repeats this with a copy instead of a move.
  value = std::move(value.as_array()[0]);
  EXPECT_EQ(write_compact(value), R"({"inner":["x",1]})");
  value = value.as_object().find("inner")->as_array()[0];
  EXPECT_EQ(value, Value("x"));
}

TEST(Reader, NumberKinds) {
  // The spelling and the range decide the kind. Whole numbers that fit 64 bits are UInt, or Int
  // when negative, and those outside become Double, as 18446744073709551616 does, one past the
  // maximum. A fraction or exponent always gives Double, even for 3.0. The sign of -0 is dropped,
  // while -0.0 keeps it. Numbers too small for a double become zero instead of an error.
  const struct {
    const char* text;
    Kind kind;
    const char* written;
  } cases[] = {
      {"0", Kind::UInt, "0"},
      {"-0", Kind::UInt, "0"},
      {"24000", Kind::UInt, "24000"},
      {"18446744073709551615", Kind::UInt, "18446744073709551615"},
      {"18446744073709551616", Kind::Double, "1.8446744073709552e+19"},
      {"-1", Kind::Int, "-1"},
      {"-9223372036854775808", Kind::Int, "-9223372036854775808"},
      {"-9223372036854775809", Kind::Double, "-9.223372036854776e+18"},
      {"3.0", Kind::Double, "3.0"},
      {"1e2", Kind::Double, "100.0"},
      {"1E+2", Kind::Double, "100.0"},
      {"-0.0", Kind::Double, "-0.0"},
      {"0.1", Kind::Double, "0.1"},
      {"1e-400", Kind::Double, "0.0"},
      {"-1e-400", Kind::Double, "-0.0"},
      {"0e999999999999", Kind::Double, "0.0"},
      {"1e-99999999999", Kind::Double, "0.0"},
      {"2.4703282292062328e-324", Kind::Double, "5e-324"},
      {"1.7976931348623157e308", Kind::Double, "1.7976931348623157e+308"},
      // Correct rounding: the exact halfway case rounds to even.
      {"9007199254740993", Kind::UInt, "9007199254740993"},
      {"9007199254740993.0", Kind::Double, "9007199254740992.0"},
      {"123456789012345678901234567890", Kind::Double, "1.2345678901234568e+29"},
  };
  for (const auto& c : cases) {
    const Value value = parsed(c.text);
    EXPECT_EQ(value.kind(), c.kind) << c.text;
    EXPECT_EQ(write_compact(value), c.written) << c.text;
  }
}

TEST(Reader, LongDigitStringsRoundCorrectly) {
  // Just above the halfway point between 1 and the next double, with the
  // deciding digit far beyond the first few hundred.
  std::string above = "1.00000000000000011102230246251565404236316680908203125";
  // The 1 after a thousand zeros is all that lifts the number above the halfway point, so a reader
  // that drops late digits would round down to 1.0.
  above += std::string(1000, '0') + "1";
  EXPECT_EQ(parsed(above).as_double(), std::nextafter(1.0, 2.0));
  std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  halfway += std::string(1000, '0');
  // An exact tie goes to the even neighbour, which is 1.0 here.
  EXPECT_EQ(parsed(halfway).as_double(), 1.0);
}

TEST(Reader, ShortestDigitsReadBack) {
  // The fixed seed makes each run test the same numbers, so a failure can be repeated.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns, unlike random values from a range, reach all exponents, subnormals and
    // both signs. The patterns for infinity and NaN are skipped below, since they have no number
    // text.
    std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = number_text(d);
    const Value back = parsed(text);
    ASSERT_EQ(back.kind(), Kind::Double) << text;
    const double read = back.as_double();
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(std::memcmp(&read, &d, sizeof d), 0) << text;
  }
}

// A random value of every kind, nested a few levels.
Value random_value(std::mt19937_64& random, int depth) {
  static const char* const kTexts[] = {"", "a", "\"", "\\", "\n\t\x01\x1F", "é ɑː", "😀", "/"};
  // At depth 0 only the first six cases can be drawn, which leaves out arrays and objects and so
  // ends the recursion.
  switch (random() % (depth > 0 ? 8 : 6)) {
    case 0:
      return Value();
    case 1:
      return Value(random() % 2 == 0);
    case 2:
      return Value(random());
    case 3:
      // The shift leaves 0 to 2^63-1, so negating and subtracting 1 covers each negative 64-bit
      // integer without overflow.
      return Value(-static_cast<std::int64_t>(random() >> 1) - 1);
    case 4: {
      const std::uint64_t bits = random();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      // The bits may form an infinity or NaN, in which case the value becomes null.
      return Value(d);
    }
    case 5:
      return Value(kTexts[random() % std::size(kTexts)]);
    case 6: {
      Array items;
      for (std::uint64_t n = random() % 4; n > 0; --n)
        items.push_back(random_value(random, depth - 1));
      return Value(std::move(items));
    }
    default: {
      Object object;
      for (std::uint64_t n = random() % 4; n > 0; --n) {
        // A text drawn twice replaces the earlier member, so the object can end up smaller than
        // the count drawn.
        object.set(kTexts[random() % std::size(kTexts)], random_value(random, depth - 1));
      }
      return Value(std::move(object));
    }
  }
}

TEST(Writer, BothLayoutsReadBackAsTheSameValue) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 2000; ++i) {
    const Value value = random_value(random, 4);
    for (const std::string& text : {write_compact(value), write_indented(value)}) {
      Result<Value> back = parse(text);
      ASSERT_TRUE(back.ok()) << text << ": " << back.error();
      ASSERT_EQ(*back, value) << text;
    }
  }
}

TEST(Reader, Literals) {
  EXPECT_EQ(parsed(" \t\r\ntrue \n"), Value(true));
  EXPECT_EQ(parsed("false"), Value(false));
  EXPECT_TRUE(parsed("null").is_null());
  EXPECT_EQ(write_compact(parsed(R"( [ 1 , { "a" : [ ] , "b" : { } } ] )")),
            R"([1,{"a":[],"b":{}}])");
}

TEST(Reader, Faults) {
  // Columns count bytes from 1 and usually name the byte that broke the rule; at the end of input
  // they name the last byte read, so empty text gives column 0. An out-of-range number is reported
  // at its last character: in [1.8e308] that is column 8. A non-breaking space is not JSON
  // whitespace and counts as a stray character. In the surrogate rows, a high half must be
  // followed directly by an escaped low half.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"hello", "expected value at line 1 column 1"},
      {"\xC2\xA0{}", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {R"({"cmd":"info"} x)", "trailing characters at line 1 column 16"},
      {R"({"cmd":"info"})"
       "\xC2\xA0",
       "trailing characters at line 1 column 15"},
      {"1 2", "trailing characters at line 1 column 3"},
      {R"({"cmd":"info")", "EOF while parsing an object at line 1 column 13"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"({"a":})", "expected value at line 1 column 6"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1, ]", "trailing comma at line 1 column 5"},
      {"[,1]", "expected value at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trUe", "expected ident at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"fals e", "expected ident at line 1 column 5"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[1.8e308]", "number out of range at line 1 column 8"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"("abc\)", "EOF while parsing a string at line 1 column 5"},
      {R"("a\x")", "invalid escape at line 1 column 4"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\x1F\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800\ud800")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800)", "EOF while parsing a string at line 1 column 7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), c.message) << c.text;
  }
}

TEST(Reader, FaultPositionCountsLines) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\n  \"a\": \"b\",\n  \"c\" \"d\"\n}", "expected `:` at line 3 column 7"},
      {"{\n  \"a\": \"b\"\n", "EOF while parsing an object at line 3 column 0"},
      {"[1,\n2,\n]", "trailing comma at line 3 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), c.message) << c.text;
  }
}

TEST(Reader, NestingIsLimitedTo127) {
  EXPECT_TRUE(parse(nested(127, "[", "]")).ok());
  EXPECT_TRUE(parse(nested(127, "{\"a\":", "}", "1")).ok());
  EXPECT_EQ(parse_error(nested(128, "[", "]")), "recursion limit exceeded at line 1 column 128");
  // Each level opens with five bytes, so 127 levels take 635 and the brace that goes one too deep
  // is byte 636.
  EXPECT_EQ(parse_error(nested(128, "{\"a\":", "}", "1")),
            "recursion limit exceeded at line 1 column 636");
  // Far deeper input is refused without exhausting the stack.
  EXPECT_EQ(parse_error(nested(1'000'000, "[", "]")),
            "recursion limit exceeded at line 1 column 128");
}

TEST(Reader, RepeatedKeysKeepTheLastValueInKeyOrder) {
  // The reader sorts members by key and keeps the last value of a repeated key, in the inner
  // object as well as the outer.
  const Value value = parsed(R"({"b":1,"a":2,"b":3,"c":{"x":1,"x":[2]},"a":4})");
  EXPECT_EQ(write_compact(value), R"({"a":4,"b":3,"c":{"x":[2]}})");
  EXPECT_EQ(value.as_object().size(), 3u);
}

TEST(Reader, KeysStandInByteOrder) {
  const Value value = parsed(R"({"é":1,"a":2,"B":3,"":4,"aa":5,"\u0000":6})");
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.as_object()) keys.push_back(key);
  // Keys sort by their raw bytes, not by alphabet: the empty key first, then NUL, then B (0x42)
  // before a (0x61), and é last because its UTF-8 form starts with 0xC3. The NUL key needs the
  // explicit length, as a literal would end there.
  EXPECT_EQ(keys, (std::vector<std::string>{"", std::string(1, '\0'), "B", "a", "aa", "é"}));
  EXPECT_EQ(value.find("é")->as_uint(), 1u);
  EXPECT_EQ(value.find("aa")->as_uint(), 5u);
  EXPECT_EQ(value.find("A"), nullptr);
}

TEST(Reader, StringEscapes) {
  // The expected value is a std::string so that it can hold a NUL. Surrogate pairs join into one
  // character: d83d gives 0x3D * 0x400, de00 adds 0x200, and with 0x10000 that makes U+1F600. Hex
  // digits may be of either case.
  const struct {
    const char* text;
    std::string value;
  } cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "Aé€"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "😀"},
      {R"("x\uD83D\uDE00y")", "x😀y"},
      {R"("ɑː tˈɛst")", "ɑː tˈɛst"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const auto& c : cases) {
    const Value value = parsed(c.text);
    ASSERT_TRUE(value.is_string()) << c.text;
    EXPECT_EQ(value.as_string(), c.value) << c.text;
  }
}

TEST(Writer, StringEscapes) {
  // Control characters use the short escape where JSON has one and four lowercase hex digits
  // otherwise. The slash, 0x7F and non-ASCII text go out as they are, though the reader also
  // accepts an escaped slash.
  const struct {
    std::string value;
    const char* text;
  } cases[] = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\x1B", R"("\u001b")"},
      {std::string(1, '\0') + "\x01\x0B\x1F", R"("\u0000\u0001\u000b\u001f")"},
      {"a/b", R"("a/b")"},
      {"\x7F", "\"\x7F\""},
      {"é ɑ 😀", R"("é ɑ 😀")"},
      {"tab\there\x1B é", R"("tab\there\u001b é")"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_string_literal(out, c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(parsed(c.text).as_string(), c.value) << c.text;
  }
}

TEST(Writer, Layouts) {
  Object inner;
  // Members are set out of order here and in outer, so the expected texts also show that both
  // layouts write them by key.
  inner.set("z", Value(Array{}));
  inner.set("y", Value(Object{}));
  Object outer;
  outer.set("words", Value(Array{Value(1), Value("two"), Value(inner)}));
  outer.set("ok", Value(true));
  outer.set("pause", Value(0.5));
  outer.set("id", Value());
  const Value value(outer);
  EXPECT_EQ(write_compact(value),
            R"({"id":null,"ok":true,"pause":0.5,"words":[1,"two",{"y":{},"z":[]}]})");
  EXPECT_EQ(write_indented(value),
            "{\n"
            "  \"id\": null,\n"
            "  \"ok\": true,\n"
            "  \"pause\": 0.5,\n"
            "  \"words\": [\n"
            "    1,\n"
            "    \"two\",\n"
            "    {\n"
            "      \"y\": {},\n"
            "      \"z\": []\n"
            "    }\n"
            "  ]\n"
            "}");
  // Empty containers stay on one line, so the two layouts agree on them.
  for (const Value& empty : {Value(Array{}), Value(Object{})}) {
    EXPECT_EQ(write_compact(empty), write_indented(empty));
  }
  EXPECT_EQ(write_indented(Value("a\nb")), R"("a\nb")");
}

TEST(Writer, AppendKeepsWhatIsThere) {
  std::string out = "prefix ";
  append_compact(out, parsed(R"({"b":[1.5,-2],"a":"x"})"));
  EXPECT_EQ(out, R"(prefix {"a":"x","b":[1.5,-2]})");
}

TEST(Object, SetReplacesInPlaceAndKeepsKeyOrder) {
  Object object;
  object.set("ok", Value(true));
  object.set("error", Value("x"));
  object.set("id", Value(7));
  // Setting an existing key must replace its value; a second "ok" member would show up in the
  // written text.
  object.set("ok", Value(false));
  EXPECT_EQ(write_compact(Value(object)), R"({"error":"x","id":7,"ok":false})");
  EXPECT_TRUE(object.erase("id"));
  EXPECT_FALSE(object.erase("id"));
  EXPECT_FALSE(object.contains("id"));
  EXPECT_EQ(write_compact(Value(object)), R"({"error":"x","ok":false})");
}

TEST(Object, FromUnsortedKeepsTheLastOfRepeatedKeys) {
  std::vector<Object::Member> members;
  members.emplace_back("b", Value(1));
  members.emplace_back("a", Value(2));
  members.emplace_back("b", Value(3));
  members.emplace_back("b", Value(4));
  members.emplace_back("c", Value(5));
  members.emplace_back("a", Value(6));
  EXPECT_EQ(write_compact(Value(Object::from_unsorted(members))), R"({"a":6,"b":4,"c":5})");
  // Many members, sharing long prefixes: the last "key-x" is the one kept.
  for (int i = 0; i < 30; ++i) {
    members.emplace_back("key-with-long-prefix-" + std::to_string(i % 10), Value(i));
  }
  const Object object = Object::from_unsorted(members);
  // The list still holds a, b and c from above, and the loop adds ten distinct keys three times
  // each, which makes 13. The suffix 3 comes from 3, 13 and 23, so 23 is the value kept.
  EXPECT_EQ(object.size(), 13u);
  EXPECT_EQ(*object.find("key-with-long-prefix-3"), Value(23));
  EXPECT_EQ(*object.find("a"), Value(6));
  EXPECT_TRUE(std::is_sorted(object.begin(), object.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; }));
}

// Objects of a few members and large ones are sorted by different means.
TEST(Reader, UnsortedObjectsOfAnySize) {
  for (int size : {3, 16, 17, 40, 1000}) {
    // Keys in descending order, each written twice: first with a value that
    // must lose, then with one that must win.
    std::string text = "{";
    for (int i = size - 1; i >= 0; --i) {
      // Adding 100000 gives each key six digits, so byte order matches numeric order. Without it
      // k10 would sort before k2.
      const std::string key = "\"k" + std::to_string(100000 + i) + "\"";
      text += key + ":-1," + key + ":" + std::to_string(i) + (i > 0 ? "," : "");
    }
    text += "}";
    const Value value = parsed(text);
    // Twice as many members were written as may remain: size 3 puts six into the text and keeps
    // three.
    ASSERT_EQ(value.as_object().size(), static_cast<std::size_t>(size)) << size;
    int expected = 0;
    for (const auto& [key, member] : value.as_object()) {
      EXPECT_EQ(key, "k" + std::to_string(100000 + expected)) << size;
      EXPECT_EQ(member, Value(expected)) << size;
      ++expected;
    }
  }
}

TEST(Value, NumberGivesAnyNumberAsDouble) {
  EXPECT_EQ(parsed("3").number(), 3.0);
  EXPECT_EQ(parsed("-3").number(), -3.0);
  EXPECT_EQ(parsed("2.5").number(), 2.5);
  // 2^64-1 has no exact double and rounds up to 2^64.
  EXPECT_EQ(parsed("18446744073709551615").number(), 18446744073709551616.0);
}

}  // namespace
}  // namespace corvane::json

namespace corvane::json {
namespace {

TEST(ReadObjectMembers, HandsOverMembersInTextOrder) {
  // Top-level members arrive as written, with the repeated b handed over twice. The inner object
  // is an ordinary Value, so its keys are sorted.
  std::string seen;
  const Status read = read_object_members(R"( {"b": "1", "a": {"y": 2, "x": 1}, "b": null} )",
                                          [&](std::string_view key, Value&& value) {
                                            seen +=
                                                std::string(key) + "=" + write_compact(value) + ";";
                                          });
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(seen, R"(b="1";a={"x":1,"y":2};b=null;)");
}

TEST(ReadObjectMembers, FaultsReadAsTheWholeReaderDescribesThem) {
  const char* texts[] = {R"({"a": "1"} x)",
                         R"({"a": "1")",
                         R"({"a" 1})",
                         R"({"a": tru})",
                         "{\n\"a\": [1,]}",
                         "[1]",
                         "\"text\"",
                         "",
                         "{}}"};
  for (const char* text : texts) {
    const Status read = read_object_members(text, [](std::string_view, Value&&) {});
    const Result<Value> whole = parse(text);
    SCOPED_TRACE(text);
    ASSERT_FALSE(read.ok());
    // Text that parse also refuses must give the same message and position. Valid JSON that is not
    // an object, such as [1], has no such message to match and gets its own.
    if (!whole.ok()) {
      EXPECT_EQ(read.error(), whole.error());
    } else {
      EXPECT_EQ(read.error(), "expected an object");
    }
  }
}

}  // namespace
}  // namespace corvane::json

#include <sys/resource.h>

namespace corvane::json {
namespace {

// Peak resident memory of this process, in MiB.
double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
  // macOS reports ru_maxrss in bytes, Linux in kibibytes.
  return static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0);
#else
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

// Each object of a long line once kept room for the members of the whole
// line: a 3 MB request of a million {} wanted gigabytes.
TEST(Reader, ManySmallObjectsTakeOnlyTheirOwnRoom) {
  std::string line = "[";
  for (int i = 0; i < 1'000'000; ++i) line += i == 0 ? "{}" : ",{}";
  line += "]";
  const Result<Value> value = parse(line);
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(value->as_array().size(), 1'000'000u);
  // The peak covers the whole process since it started, so memory used by tests run earlier in it
  // counts towards this limit too.
  EXPECT_LT(peak_mib(), 1024.0);
}

}  // namespace
}  // namespace corvane::json
