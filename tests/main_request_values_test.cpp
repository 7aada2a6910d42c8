/*
 * Checks how loosely typed request members become the values the voice needs: a weighted voice
 * mix, a pronunciation map, and speed and pitch. Odd input gives a default, a zero weight or a
 * dropped entry rather than an error, and the tables fix which of these applies where. JSON cases
 * go through parsed first, and mixes are compared by expect_mix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "main/request_values.h"
#include "platform/json.h"

namespace corvane::app {
namespace {

json::Value parsed(const std::string& text) {
  Result<json::Value> value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text << ": " << (value ? "" : value.error());
  return value ? *value : json::Value();
}

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Weights compared bit for bit, so NaN, infinities and signed zeros count.
void expect_mix(const VoiceMix& mix, const VoiceMix& expected, const std::string& context) {
  ASSERT_EQ(mix.size(), expected.size()) << context;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    EXPECT_EQ(mix[i].name, expected[i].name) << context << " item " << i;
    // NaN is unequal to itself, so it needs its own check; below, signbit tells -0.0 from 0.0,
    // which compare equal.
    if (std::isnan(expected[i].weight)) {
      EXPECT_TRUE(std::isnan(mix[i].weight)) << context << " item " << i;
    } else {
      EXPECT_EQ(mix[i].weight, expected[i].weight) << context << " item " << i;
      EXPECT_EQ(std::signbit(mix[i].weight), std::signbit(expected[i].weight)) << context;
    }
  }
}

TEST(VoiceText, Mixes) {
  struct Case {
    const char* text;
    VoiceMix mix;
  };
  // The text is split at "+", then each part at its first "*". A weight that isn't a number as a
  // whole counts as 1, so "0.5*2" is not read as 0.5. A number too big for a float becomes
  // infinity, and a too small one becomes zero with its sign kept. Parts without a name are
  // dropped, while a repeated name stays twice.
  const Case cases[] = {
      {"af_heart", {{"af_heart", 1.0f}}},
      {"af_heart*0.7+bf_emma*0.3", {{"af_heart", 0.7f}, {"bf_emma", 0.3f}}},
      {" af_heart * 0.5 ", {{"af_heart", 0.5f}}},
      // Unicode white space is trimmed too; inner space and case stay.
      {"\u00a0Af Heart\u3000*\t2", {{"Af Heart", 2.0f}}},
      {"af_heart*", {{"af_heart", 1.0f}}},
      {"af_heart*abc", {{"af_heart", 1.0f}}},
      {"af_heart*0,5", {{"af_heart", 1.0f}}},
      {"af_heart*0.5*2", {{"af_heart", 1.0f}}},
      {"af_heart*1_0", {{"af_heart", 1.0f}}},
      {"af_heart*0x1", {{"af_heart", 1.0f}}},
      {"af_heart*-1", {{"af_heart", -1.0f}}},
      {"af_heart*.5", {{"af_heart", 0.5f}}},
      // The "+" of a signed weight splits the text: "af_heart*" and "2".
      {"af_heart*+2", {{"af_heart", 1.0f}, {"2", 1.0f}}},
      {"af_heart*5.", {{"af_heart", 5.0f}}},
      {"af_heart*2E-1", {{"af_heart", 0.2f}}},
      {"af_heart*nan", {{"af_heart", NaN}}},
      {"af_heart*-Infinity", {{"af_heart", -INF}}},
      {"af_heart*1e40", {{"af_heart", INF}}},
      {"af_heart*1e-50", {{"af_heart", 0.0f}}},
      {"af_heart*-1e-50", {{"af_heart", -0.0f}}},
      {"af_heart++bf_emma+", {{"af_heart", 1.0f}, {"bf_emma", 1.0f}}},
      {"bf_emma+bf_emma*2", {{"bf_emma", 1.0f}, {"bf_emma", 2.0f}}},
      {"*0.5", {}},
      {"+", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    expect_mix(voice_mix_from_str(c.text), c.mix, c.text);
    const json::Value value(c.text);
    expect_mix(voice_mix(&value), c.mix, c.text);
  }
}

TEST(VoiceText, PartWithoutNameGivesNothing) {
  EXPECT_FALSE(parse_voice_part(" * 2").has_value());
  EXPECT_FALSE(parse_voice_part("").has_value());
  const std::optional<VoiceWeight> part = parse_voice_part("a*b*c");
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->name, "a");
  EXPECT_EQ(part->weight, 1.0f);
}

TEST(VoiceObject, Mixes) {
  struct Case {
    const char* json;
    VoiceMix mix;
  };
  // The rules differ from the text form: a weight that isn't a JSON number counts as 0, not 1,
  // even the string "2". Names are neither trimmed nor dropped when empty.
  const Case cases[] = {
      // Key order, not the order written.
      {R"({"bf_emma":1,"af_heart":2})", {{"af_heart", 2.0f}, {"bf_emma", 1.0f}}},
      {R"({"af_heart":"2"})", {{"af_heart", 0.0f}}},
      {R"({" af_heart ":0.25,"":1})", {{"", 1.0f}, {" af_heart ", 0.25f}}},
      {R"({"a":null,"b":true,"c":[1],"d":{}})",
       {{"a", 0.0f}, {"b", 0.0f}, {"c", 0.0f}, {"d", 0.0f}}},
      {R"({"a":-2,"b":1e300,"c":-1e300})", {{"a", -2.0f}, {"b", INF}, {"c", -INF}}},
      {R"({"a":0.7})", {{"a", 0.7f}}},
      {"{}", {}},
  };
  for (const Case& c : cases) {
    const json::Value value = parsed(c.json);
    expect_mix(voice_mix(&value), c.mix, c.json);
  }
}

TEST(VoiceValue, OtherKindsGiveTheDefaultVoice) {
  // The default is for a missing or unsuitable value. An empty text or object, tested above, gives
  // an empty mix instead.
  const VoiceMix default_mix = {{"af_heart", 1.0f}};
  for (const char* json : {"null", "true", "3", R"(["bf_emma"])"}) {
    const json::Value value = parsed(json);
    expect_mix(voice_mix(&value), default_mix, json);
  }
  expect_mix(voice_mix(nullptr), default_mix, "absent");
}

TEST(UserDict, KeepsTextMembersUnchanged) {
  // Members whose value isn't text are dropped; the others keep their slashes and spaces, in key
  // and value alike.
  const json::Value value = parsed(R"({"Zork":"/zˈɔɹk/","n":3,"x":null," a ":"b"})");
  const frontend::PronunciationMap dict = user_dict(&value);
  EXPECT_EQ(dict.size(), 2u);
  EXPECT_EQ(dict.at("Zork"), "/zˈɔɹk/");
  EXPECT_EQ(dict.at(" a "), "b");
  for (const char* json : {R"(["Zork"])", "\"Zork\"", "null"}) {
    const json::Value other = parsed(json);
    EXPECT_TRUE(user_dict(&other).empty()) << json;
  }
  EXPECT_TRUE(user_dict(nullptr).empty());
}

TEST(SpeedAndPitch, ClampsAndDefaults) {
  struct Case {
    const char* request;
    float speed;
    float pitch;
  };
  // Speed is held between 0.5 and 2, pitch between 0.7 and 1.4. Numbers in quotes are not
  // converted and give 1, as does a request that isn't an object. 1e308 shows why the clamp comes
  // before narrowing: it doesn't fit a float, but clamped first it is simply 2.
  const Case cases[] = {
      {"{}", 1.0f, 1.0f},
      {R"({"speed":3})", 2.0f, 1.0f},
      {R"({"speed":0.1})", 0.5f, 1.0f},
      {R"({"speed":-1})", 0.5f, 1.0f},
      {R"({"speed":"1.5"})", 1.0f, 1.0f},
      {R"({"speed":true,"pitch":null})", 1.0f, 1.0f},
      {R"({"speed":1})", 1.0f, 1.0f},
      {R"({"speed":1e308})", 2.0f, 1.0f},
      {R"({"speed":1.25,"pitch":1.2})", 1.25f, 1.2f},
      // Clamped in double precision first: the float nearest to 0.7.
      {R"({"pitch":0.5})", 1.0f, 0.7f},
      {R"({"pitch":18446744073709551615})", 1.0f, 1.4f},
      {R"([{"speed":2}])", 1.0f, 1.0f},
      {R"("fast")", 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const SpeedAndPitch values = speed_and_pitch(parsed(c.request));
    EXPECT_EQ(values.speed, c.speed) << c.request;
    EXPECT_EQ(values.pitch, c.pitch) << c.request;
  }
}

}  // namespace
}  // namespace corvane::app
