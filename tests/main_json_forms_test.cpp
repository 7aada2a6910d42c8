/*
 * Pins down the JSON that the program writes for its records and the way it reads chunks and word
 * spans back. The writing tests turn a record into a JSON value and compare its compact text
 * character by character, so key order and number format are part of what is checked. The reading
 * tests go the other way: parsed() makes a value from a literal, and the chunk or span reader must
 * give either the expected fields or an exact error text. Most tests are tables of cases, and each
 * failure prints the input concerned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "main/json_forms.h"
#include "platform/json.h"

namespace corvane::app {
namespace {

using frontend::Chunk;
using frontend::WordSpan;

// A literal that does not parse marks the test as failed but does not stop it: the caller gets a
// default value and goes on. A mistake in a test's own JSON is thus reported with the parser's
// message.
json::Value parsed(const std::string& text) {
  Result<json::Value> value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text << ": " << (value ? "" : value.error());
  return value ? *value : json::Value();
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The pause is held in single precision and written as a double, so 0.12f appears as
// 0.11999999731779099, the nearest float spelled out. Speed and pitch are not set here and show
// their default of 1.0. Keys come out in alphabetical order, not in the order of the fields.
TEST(RecordForms, ChunkKeysAndSinglePrecisionNumbers) {
  Chunk chunk;
  chunk.text = "Hi.";
  chunk.phonemes = "hˈI.";
  chunk.words = {WordSpan{"Hi", 0, 3, true}};
  chunk.pause = 0.12f;
  EXPECT_EQ(json::write_compact(to_json(chunk)),
            "{\"pause\":0.11999999731779099,\"phonemes\":\"hˈI.\",\"pitch\":1.0,\"speed\":1.0,"
            "\"text\":\"Hi.\",\"words\":[{\"from\":0,\"guessed\":true,\"text\":\"Hi\",\"to\":3}]}");
}

// JSON has no infinity, so the pause is written as null. The value 0.5 is exact in binary and
// stays short, while 1.4f shows its rounding. Empty strings and an empty word list are written
// out, not left out.
TEST(RecordForms, ChunkWithoutWordsAndAnInfinitePause) {
  Chunk chunk;
  chunk.pause = std::numeric_limits<float>::infinity();
  chunk.speed = 1.4f;
  chunk.pitch = 0.5f;
  EXPECT_EQ(json::write_compact(to_json(chunk)),
            "{\"pause\":null,\"phonemes\":\"\",\"pitch\":0.5,\"speed\":1.399999976158142,"
            "\"text\":\"\",\"words\":[]}");
}

TEST(RecordForms, VoiceAndGuessedWord) {
  EXPECT_EQ(json::write_compact(to_json(VoiceInfo{"bf_emma", "en-gb", "female", "B-"})),
            "{\"gender\":\"female\",\"grade\":\"B-\",\"lang\":\"en-gb\",\"name\":\"bf_emma\"}");
  // An empty grade still gets its key.
  EXPECT_EQ(json::write_compact(to_json(VoiceInfo{"ax", "en-us", "female", ""})),
            "{\"gender\":\"female\",\"grade\":\"\",\"lang\":\"en-us\",\"name\":\"ax\"}");
  EXPECT_EQ(json::write_compact(guessed_json("Zork", "zˈɔɹk")),
            "{\"phonemes\":\"zˈɔɹk\",\"word\":\"Zork\"}");
}

// 0.1234 s is 123.4 ms and goes down to 0.123; 0.5675 s is 567.5 ms and goes up to 0.568. Times
// that are not finite become null, and an empty list becomes an empty array.
TEST(RecordForms, TimingsAreRoundedToMilliseconds) {
  EXPECT_EQ(
      json::write_compact(words_json({WordTiming{"a", 0.0625, 0.25},
                                      WordTiming{"b", 0.1234, 0.5675}, WordTiming{"c", NaN, INF}})),
      "[{\"end\":0.25,\"start\":0.063,\"text\":\"a\"},"
      "{\"end\":0.568,\"start\":0.123,\"text\":\"b\"},"
      "{\"end\":null,\"start\":null,\"text\":\"c\"}]");
  EXPECT_EQ(json::write_compact(phonemes_json({PhonemeTiming{"ɾ", "DD", 2.0, 2.0005}})),
            "[{\"end\":2.001,\"p\":\"ɾ\",\"start\":2.0,\"v\":\"DD\"}]");
  EXPECT_EQ(json::write_compact(words_json({})), "[]");
  EXPECT_EQ(json::write_compact(phonemes_json({})), "[]");
}

TEST(RecordForms, TimeRoundingTakesHalvesAwayFromZero) {
  struct Case {
    double seconds;
    const char* written;
  };
  // 0.0625 s is 62.5 ms and must give 0.063, where rounding halves to even would give 0.062.
  // -0.0004 must come out as "0.0" without a minus sign. 1e300 has to survive the scaling to
  // milliseconds unchanged.
  const Case cases[] = {
      {0.0625, "0.063"}, {-0.0625, "-0.063"}, {0.0025, "0.003"}, {2.0, "2.0"},   {0.0004, "0.0"},
      {-0.0004, "0.0"},  {1e300, "1e+300"},   {INF, "null"},     {-INF, "null"}, {NaN, "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::write_compact(time_json(c.seconds)), c.written) << c.seconds;
  }
}

TEST(ValueDescription, NamesTheKindAndTheValue) {
  struct Case {
    const char* json;
    const char* described;
  };
  const Case cases[] = {
      {"null", "null"},
      {"false", "boolean `false`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"3.0", "floating point `3.0`"},
      {"-1e16", "floating point `-1e+16`"},
      {"[1]", "sequence"},
      {"{}", "map"},
      {R"("say \"hi\"")", R"(string "say \"hi\"")"},
      {R"("a\\b\t\r\n\u0000")", R"(string "a\\b\t\r\n\0")"},
      {R"("\u001b\u007f\u0085é/ˈ")", "string \"\\u{1b}\\u{7f}\\u{85}é/ˈ\""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parsed(c.json)), c.described) << c.json;
}

// A well-formed chunk in both forms, to vary one piece at a time.
constexpr const char* CHUNK_ARRAY = R"(["Hi.","hˈI.",[["Hi",0,3,false]],0.5,1,1.5])";
// Must describe the same chunk as the array above, whose order is text, phonemes, words, pause,
// speed, pitch.
constexpr const char* CHUNK_OBJECT =
    R"({"text":"Hi.","phonemes":"hˈI.","words":[{"text":"Hi","from":0,"to":3,"guessed":false}],)"
    R"("pause":0.5,"speed":1,"pitch":1.5})";

// The speed is written as the integer 1 in both forms, so this also shows that a whole number is
// accepted where a float is stored.
TEST(ChunkReading, BothFormsGiveTheSameChunk) {
  for (const char* text : {CHUNK_ARRAY, CHUNK_OBJECT}) {
    Result<Chunk> chunk = chunk_from_json(parsed(text));
    ASSERT_TRUE(chunk.ok()) << text << ": " << chunk.error();
    EXPECT_EQ(chunk->text, "Hi.");
    EXPECT_EQ(chunk->phonemes, "hˈI.");
    ASSERT_EQ(chunk->words.size(), 1u);
    EXPECT_EQ(chunk->words[0].text, "Hi");
    EXPECT_EQ(chunk->words[0].from, 0u);
    EXPECT_EQ(chunk->words[0].to, 3u);
    EXPECT_FALSE(chunk->words[0].guessed);
    EXPECT_EQ(chunk->pause, 0.5f);
    EXPECT_EQ(chunk->speed, 1.0f);
    EXPECT_EQ(chunk->pitch, 1.5f);
  }
}

TEST(ChunkReading, WhatReads) {
  struct Case {
    const char* json;
    const char* text;
    float pause;
  };
  // 1e39 is a valid double but beyond the largest float, about 3.4e38, so it reads as infinity
  // instead of failing. A negative pause reads as well; the reader checks kinds here, not sensible
  // ranges.
  const Case cases[] = {
      // The reader keeps the last of repeated keys.
      {R"({"text":"a","text":"b","phonemes":"","words":[],"pause":0,"speed":1,"pitch":1})", "b",
       0.0f},
      // Unknown keys are skipped whatever they hold.
      {R"({"Text":[{}],"text":"a","phonemes":"","words":[],"pause":2,"speed":1,"pitch":1,"x":null})",
       "a", 2.0f},
      {R"(["a","",[],1e39,1,1])", "a", std::numeric_limits<float>::infinity()},
      {R"(["a","",[],-1e39,1,1])", "a", -std::numeric_limits<float>::infinity()},
      {R"(["a","",[],0.12,1,1])", "a", 0.12f},
      {R"(["a","",[],-3,1,1])", "a", -3.0f},
  };
  for (const Case& c : cases) {
    Result<Chunk> chunk = chunk_from_json(parsed(c.json));
    ASSERT_TRUE(chunk.ok()) << c.json << ": " << chunk.error();
    EXPECT_EQ(chunk->text, c.text) << c.json;
    EXPECT_EQ(chunk->pause, c.pause) << c.json;
  }
}

// One span runs backwards, from 9 to 2, and the other ends at 99 although there are only two
// phonemes. Both read, so code that uses a chunk cannot rely on its spans being in range.
TEST(ChunkReading, SpansAreNotCheckedAgainstThePhonemes) {
  Result<Chunk> chunk =
      chunk_from_json(parsed(R"(["a","ab",[["x",9,2,true],["y",0,99,false]],0,1,1])"));
  ASSERT_TRUE(chunk.ok()) << chunk.error();
  ASSERT_EQ(chunk->words.size(), 2u);
  EXPECT_EQ(chunk->words[0].from, 9u);
  EXPECT_TRUE(chunk->words[0].guessed);
  EXPECT_EQ(chunk->words[1].to, 99u);
}

TEST(ChunkReading, ErrorTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The texts are compared whole, so a change of wording in the reader shows up here. An array
  // that is too short and one that is too long have different messages. A wrong kind among the
  // first six elements is reported before a surplus seventh. Missing fields are named in the order
  // of the struct: {"text":"a"} lacks five and reports `phonemes`.
  const Case cases[] = {
      {"null", "invalid type: null, expected struct Chunk"},
      {R"("hello")", R"(invalid type: string "hello", expected struct Chunk)"},
      {"true", "invalid type: boolean `true`, expected struct Chunk"},
      {"7", "invalid type: integer `7`, expected struct Chunk"},
      {"[]", "invalid length 0, expected struct Chunk with 6 elements"},
      {R"(["a","b",[]])", "invalid length 3, expected struct Chunk with 6 elements"},
      {R"(["a","b",[],0,1,1,7])", "invalid length 7, expected fewer elements in array"},
      // A bad element is reported before the array turns out short.
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {R"(["a",null])", "invalid type: null, expected a string"},
      {R"(["a","b",{},0,1,1])", "invalid type: map, expected a sequence"},
      {R"(["a","b",[],"0",1,1])",
       R"(invalid type: string "0", expected a single-precision number)"},
      {R"(["a","b",[],0,1,true,7])",
       "invalid type: boolean `true`, expected a single-precision number"},
      {R"({"text":"a"})", "missing field `phonemes`"},
      {R"({"phonemes":"a","words":[],"speed":1,"pitch":1})", "missing field `text`"},
      {R"({"Text":"a","phonemes":"b","words":[],"pause":0,"speed":1,"pitch":1})",
       "missing field `text`"},
      {R"({"text":"a","phonemes":"b","words":[],"speed":1,"pitch":1})", "missing field `pause`"},
      // Members are read in key order: "pause" before "text", "pitch" before the
      // missing-field test.
      {R"({"text":1,"pause":"x"})",
       R"(invalid type: string "x", expected a single-precision number)"},
      {R"({"phonemes":"a","words":[],"pause":0,"speed":1,"pitch":"x"})",
       R"(invalid type: string "x", expected a single-precision number)"},
      // Span errors come through unchanged, without an index.
      {R"(["a","b",[["w",0,1,true],["w",0,3.0,true]],0,1,1])",
       "invalid type: floating point `3.0`, expected a non-negative integer"},
      {R"({"text":"a","phonemes":"b","words":["w"],"pause":0,"speed":1,"pitch":1})",
       R"(invalid type: string "w", expected struct WordSpan)"},
  };
  for (const Case& c : cases) {
    Result<Chunk> chunk = chunk_from_json(parsed(c.json));
    // Stops at the first case that reads by mistake, since there would be no error to compare.
    ASSERT_FALSE(chunk.ok()) << c.json;
    EXPECT_EQ(chunk.error(), c.error) << c.json;
  }
}

TEST(SpanReading, ErrorTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  // 3.0 is refused as a wrong type even though it is whole, while -1 is an integer and so only a
  // wrong value. When several fields are missing, the first in the order text, from, to, guessed
  // is named: {"guessed":true} reports `text`.
  const Case cases[] = {
      {"3", "invalid type: integer `3`, expected struct WordSpan"},
      {R"(["w",0,3])", "invalid length 3, expected struct WordSpan with 4 elements"},
      {R"(["w",0,3,true,1])", "invalid length 5, expected fewer elements in array"},
      {R"({"text":"w","from":0,"to":3.0,"guessed":true})",
       "invalid type: floating point `3.0`, expected a non-negative integer"},
      {R"({"text":"w","from":-1,"to":3,"guessed":true})",
       "invalid value: integer `-1`, expected a non-negative integer"},
      {R"({"text":"w","from":"0","to":3,"guessed":true})",
       R"(invalid type: string "0", expected a non-negative integer)"},
      {R"({"text":"w","from":0,"to":3,"guessed":0})",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"text":["w"],"from":0,"to":3,"guessed":true})",
       "invalid type: sequence, expected a string"},
      {R"({"guessed":true})", "missing field `text`"},
      {R"({"text":"w","guessed":true,"to":1})", "missing field `from`"},
      {R"({"text":"w","from":0,"guessed":true})", "missing field `to`"},
      {R"({"text":"w","from":0,"to":1})", "missing field `guessed`"},
  };
  for (const Case& c : cases) {
    Result<WordSpan> span = span_from_json(parsed(c.json));
    ASSERT_FALSE(span.ok()) << c.json;
    EXPECT_EQ(span.error(), c.error) << c.json;
  }
}

// 18446744073709551615 is 2^64 - 1. It would not survive a detour through a double or a signed
// integer, so this shows that positions keep their full unsigned range. That "from" lies far
// beyond "to" does not matter to the reader.
TEST(SpanReading, LargestPositionReads) {
  Result<WordSpan> span = span_from_json(parsed(R"(["w",18446744073709551615,3,true])"));
  ASSERT_TRUE(span.ok()) << span.error();
  EXPECT_EQ(span->from, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace corvane::app
