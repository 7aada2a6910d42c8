/*
 * Checks how command-line arguments become option values, text words and a JSON request, and how a
 * reply is cut down for printing. The arguments are a plain vector with the command word first.
 * Option lookup and word collection read that vector by different rules, so one argument can count
 * as a value for one and an option for the other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "platform/json.h"

namespace corvane::app {
namespace {

using Args = std::vector<std::string>;

// The byte count, final newline included, and the last line together catch edits to the text
// without repeating it here.
TEST(CommandLine, UsageTextIsExact) {
  EXPECT_EQ(USAGE.size(), 117u);
  EXPECT_TRUE(USAGE.ends_with("phonemes --data DIR TEXT\n"));
}

// The first exact match anywhere, even in first place, yields the argument after it, whatever that
// looks like. Values are not consumed: in --voice --out x.wav, --out is the voice and is still
// found as an option with value x.wav.
TEST(CommandLine, OptionValues) {
  struct Case {
    Args args;
    const char* option;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {{"say", "--data", "d", "hello"}, "--data", "d"},
      {{"--data", "d", "serve"}, "--data", "d"},
      {{"say", "--voice", "bf_emma", "--voice", "af_heart"}, "--voice", "bf_emma"},
      {{"say", "--voice", "--out", "x.wav"}, "--voice", "--out"},
      {{"say", "--voice", "--out", "x.wav"}, "--out", "x.wav"},
      {{"say", "hello", "--out"}, "--out", std::nullopt},
      // The first occurrence stands last, so a later one is not looked at.
      {{"say", "--out", "a", "--out"}, "--out", "a"},
      {{"say", "--out", ""}, "--out", ""},
      {{"say", "--Data", "d"}, "--data", std::nullopt},
      {{"say", "--speed=2"}, "--speed", std::nullopt},
      {{}, "--data", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(option_value(c.args, c.option), c.value) << c.option;
  }
}

// After the command word, an argument starting with two dashes is skipped together with the one
// after it. That is why --speed=2 swallows hello and leaves only world. A single dash does not
// start an option.
TEST(CommandLine, PositionalWords) {
  struct Case {
    Args args;
    Args words;
  };
  const Case cases[] = {
      {{"say", "--data", "d", "hello", "world"}, {"hello", "world"}},
      {{"say", "--voice", "--out", "x.wav", "hello"}, {"x.wav", "hello"}},
      {{"phonemes", "--data", "d", "--", "hello"}, {}},
      {{"phonemes", "--data", "d", "-", "hello"}, {"-", "hello"}},
      {{"phonemes", "--data", "d", "--speed=2", "hello", "world"}, {"world"}},
      {{"phonemes", "", "-x", "a"}, {"", "-x", "a"}},
      {{"phonemes", "a", "--out"}, {"a"}},
      // The command word is never a text word, even when it looks like one.
      {{"hello", "world"}, {"world"}},
      {{"--data", "d", "e"}, {"d", "e"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positional_words(c.args), c.words) << c.args.size();
  }
}

// A missing or unparsable number falls back to 1.0, and a leading space already makes it
// unparsable. Values that parse but are not finite, such as inf or the overflowing 1e999, are
// written as null because JSON has no form for them. Words are joined by one space each, so the
// empty word in the second case leaves two spaces in a row.
TEST(CommandLine, RequestFromArguments) {
  struct Case {
    Args args;
    const char* request;
  };
  const Case cases[] = {
      {{"say"},
       R"({"accent":null,"id":0,"out":null,"pitch":1.0,"speed":1.0,"text":"","voice":"af_heart"})"},
      {{"say", "--data", "d", "--voice", "bf_emma", "--accent", "ny", "--out", "a.wav", "hi", "",
        "there"},
       R"({"accent":"ny","id":0,"out":"a.wav","pitch":1.0,"speed":1.0,"text":"hi  there","voice":"bf_emma"})"},
      {{"say", "--speed", "fast", "--pitch", "1.25"},
       R"({"accent":null,"id":0,"out":null,"pitch":1.25,"speed":1.0,"text":"","voice":"af_heart"})"},
      {{"say", "--speed", "inf", "--pitch", "1e999"},
       R"({"accent":null,"id":0,"out":null,"pitch":null,"speed":null,"text":"","voice":"af_heart"})"},
      {{"say", "--speed", "3", "--pitch", "NaN"},
       R"({"accent":null,"id":0,"out":null,"pitch":null,"speed":3.0,"text":"","voice":"af_heart"})"},
      {{"say", "--speed", " 2", "--pitch", "-0"},
       R"({"accent":null,"id":0,"out":null,"pitch":-0.0,"speed":1.0,"text":"","voice":"af_heart"})"},
      {{"say", "hello", "--speed"},
       R"({"accent":null,"id":0,"out":null,"pitch":1.0,"speed":1.0,"text":"hello","voice":"af_heart"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::write_compact(request_from_args(c.args)), c.request);
  }
}

TEST(CommandLine, SaySummaryKeepsThreeKeys) {
  Result<json::Value> reply =
      json::parse(R"({"duration":1.5,"file":"a.wav","guessed":[],"words":[],"phonemes":[]})");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(json::write_indented(say_summary(reply->as_object())),
            "{\n  \"duration\": 1.5,\n  \"file\": \"a.wav\",\n  \"guessed\": []\n}");
  // A key the reply lacks is written as null, so the summary has the same three keys even for an
  // empty object.
  EXPECT_EQ(json::write_compact(say_summary(json::Object())),
            R"({"duration":null,"file":null,"guessed":null})");
}

}  // namespace
}  // namespace corvane::app
