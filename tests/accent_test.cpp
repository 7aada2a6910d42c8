/*
 * Checks how an accent rewrites the phonemes of one word, and how an accent is chosen from a typed
 * name. Tables of cases pass through one helper, which calls accent::apply with the spelling, the
 * phonemes and the linking flag and compares the whole result. Both spelling and phonemes matter,
 * since words with the same sounds can have different outcomes.
 */
#include "accent/accent.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

const Accent kNone{Accent::None};
const Accent kNewYork{Accent::NewYork};
const Accent kBroad{Accent::NewYorkBroad};

struct Case {
  const char* word;
  const char* phonemes;
  const char* want;
  // When true, a final ɹ survives: "car" stays kˈɑɹ instead of becoming kˈɑː.
  bool linking = false;
};

void expect_rewrites(Accent accent, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The expectation below is shared by whole tables, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(std::string(c.word) + " " + c.phonemes + (c.linking ? " linking" : ""));
    EXPECT_EQ(accent::apply(accent, c.word, c.phonemes, c.linking), c.want);
  }
}

// The spelling decides some rows: "man" turns æn into ɛən while "can" keeps it. A vowel after the
// consonant also keeps æ, as in "planet". An ɹ before a vowel stays ("very"); elsewhere it becomes
// ə after ɔ, a length mark after ɑ or ɜ, and nothing after ə or ɐ.
TEST(NewYork, Rewrites) {
  expect_rewrites(kNewYork, {
                                {"man", "mˈæn", "mˈɛən"},
                                {"bad", "bˈæd", "bˈɛəd"},
                                {"bag", "bˈæɡ", "bˈɛəɡ"},
                                {"hand", "hˈænd", "hˈɛənd"},
                                {"ask", "ˈæsk", "ˈɛəsk"},
                                {"after", "ˈæftəɹ", "ˈɛəftə"},
                                {"cat", "kˈæt", "kˈæt"},
                                {"can", "kˈæn", "kˈæn"},
                                {"have", "hˈæv", "hˈæv"},
                                {"planet", "plˈænᵻt", "plˈænᵻt"},
                                {"manner", "mˈænəɹ", "mˈænə"},
                                {"family", "fˈæmᵊli", "fˈæmᵊli"},
                                // A mark between the consonant and the vowel is passed over.
                                {"canal", "kænˈæl", "kænˈæl"},
                                {"talk", "tˈɔk", "tˈɔək"},
                                {"law", "lˈɔ", "lˈɔə"},
                                {"more", "mˈɔɹ", "mˈɔə"},
                                {"fourth", "fˈɔɹθ", "fˈɔəθ"},
                                {"car", "kˈɑɹ", "kˈɑː"},
                                {"car", "kˈɑɹ", "kˈɑɹ", true},
                                {"bird", "bˈɜɹd", "bˈɜːd"},
                                {"answer", "ˈænsəɹ", "ˈɛənsəɹ", true},
                                {"red", "ɹˈɛd", "ɹˈɛd"},
                                {"very", "vˈɛɹi", "vˈɛɹi"},
                                // The r looks past the stress mark to the vowel before it.
                                {"sure", "ʃʊˈɹ", "ʃʊˈə"},
                                {"butter", "bˈʌɾɚɹ", "bˈʌɾɚə"},
                                {"sofa", "sˈOfɐɹ", "sˈOfɐ"},
                                {"", "", ""},
                            });
}

// Only a final ŋ becomes n, so "singing" changes once and "think" keeps its ŋ before k. "sing"
// stays whole although "bring" does not, and a stress mark ahead of ð leaves "these" alone.
TEST(NewYork, BroadAddsStopsAndN) {
  expect_rewrites(kBroad, {
                              {"the", "ðə", "də"},
                              {"think", "θˈɪŋk", "tˈɪŋk"},
                              {"thing", "θˈɪŋ", "tˈɪn"},
                              {"singing", "sˈɪŋɪŋ", "sˈɪŋɪn"},
                              {"bring", "bɹˈɪŋ", "bɹˈɪn"},
                              {"sing", "sˈɪŋ", "sˈɪŋ"},
                              {"these", "ˈðiz", "ˈðiz"},
                              {"thank", "θˈæŋk", "tˈæŋk"},
                              {"man", "mˈæn", "mˈɛən"},
                          });
}

TEST(NoAccent, ChangesNothing) {
  for (const char* phonemes : {"mˈæn", "ðə", "kˈɑɹ", "θˈɪŋ", ""})
    EXPECT_EQ(accent::apply(kNone, "thing", phonemes, false), phonemes);
}

// Case and outer whitespace are ignored, and a single space, underscore or hyphen separates words.
// A doubled space or an inner tab matches no name, and an unmatched name gives None.
TEST(AccentName, Normalised) {
  struct NameCase {
    const char* name;
    Accent want;
  } cases[] = {
      {"  New York \n", kNewYork}, {"New_York", kNewYork},     {"NY", kNewYork},
      {"nyc", kNewYork},           {"NYC_broad", kBroad},      {"ny broad", kBroad},
      {"Brooklyn", kBroad},        {"new-york-broad", kBroad}, {"new  york", kNone},
      {"new\tyork", kNone},        {"bronx", kNone},           {"", kNone},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Accent::from_name(c.name), c.want);
  }
}

}  // namespace
}  // namespace corvane
