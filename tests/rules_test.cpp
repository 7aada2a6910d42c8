/*
 * Checks the letter-to-sound rules at two levels: the layout of the rule table, and the phonemes
 * that come out for whole words. The word cases each aim at one context class or edge case and
 * carry a note that is printed on failure. The helpers for stress, letter filtering and vowel
 * positions are also tested directly, so a wrong guess can be traced to its step.
 */
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::rules {
namespace {

TEST(Rules, TableIsGroupedByLetterWithACatchAllLast) {
  // Adding or removing a rule means changing its letter's count here.
  const std::map<char, std::size_t> expected = {
      {'a', 34}, {'b', 7},  {'c', 13}, {'d', 12}, {'e', 35}, {'f', 3},  {'g', 12},
      {'h', 6},  {'i', 30}, {'j', 1},  {'k', 3},  {'l', 5},  {'m', 3},  {'n', 9},
      {'o', 48}, {'p', 6},  {'q', 3},  {'r', 4},  {'s', 22}, {'t', 28}, {'u', 15},
      {'v', 2},  {'w', 12}, {'x', 2},  {'y', 11}, {'z', 2}};
  std::map<char, std::size_t> counts;
  char previous = 'a';
  for (std::size_t row = 0; row < RULES.size(); ++row) {
    const char letter = RULES[row].letters[0];
    // Letters may repeat or rise but never fall, which keeps a letter's rows together.
    EXPECT_LE(previous, letter) << "row " << row << " is out of its group";
    previous = letter;
    ++counts[letter];
    // The size test comes first so that the last row never reads past the table.
    const bool last_of_group = row + 1 == RULES.size() || RULES[row + 1].letters[0] != letter;
    if (last_of_group) {
      // The closing row of a group is the bare letter with no context on either side, so it can
      // serve when the more specific rows do not fit.
      EXPECT_EQ(RULES[row].letters, std::string(1, letter));
      EXPECT_TRUE(RULES[row].left.empty() && RULES[row].right.empty()) << letter;
    }
  }
  EXPECT_EQ(counts, expected);
}

struct Guess {
  const char* word;
  const char* phonemes;
  const char* why;
};

TEST(Rules, GuessFollowsTheContextClasses) {
  const Guess cases[] = {
      {"hello", "hˈɛlO", "l[l] silences the second l; [o] before the end"},
      {"HELLO", "hˈɛlO", "lowercased first"},
      {"the", "ðˈə", "a whole-word row"},
      {"a", "ˈɐ", "a lone reduced vowel is stressed"},
      {"phone", "fˈOn", "% takes a final e"},
      {"hoping", "hˈOpɪŋ", "% takes ing"},
      {"nation", "nˈAʃən", "[ti]o"},
      {"knight", "nˈIt", "silent k at the start"},
      {"school", "skˈul", "[sch] at the start"},
      {"running", "ɹˈʌnɪŋ", "doubled consonant"},
      {"photograph", "fˈɑtɑɡɹæf", "[ph]"},
      {"chew", "ʧˈu", "@ takes an h after c"},
      {"thew", "θˈu", "@ takes an h after t"},
      {"khew", "khjˈu", "@ refuses an h after k"},
      {"dishes", "dˈɪʃᵻz", "& takes an h after s, consuming only the h"},
      {"mixes", "mˈIksᵻz", "& takes x"},
      {"y'know", "jnˈO", "an apostrophe on the left is a word edge"},
      {"'tis", "tˈɪz", "a leading apostrophe is skipped and is an edge on the left"},
      {"he'd", "hˈɛd", "an apostrophe on the right is no word edge"},
      {"tho'", "θˈɑ", "a trailing apostrophe does not end the word for [o]"},
      {"hope's", "hˈOpɛs", "% accepts an apostrophe after its ending"},
      {"don't", "dˈOnt", "the apostrophe inside [on't]"},
      {"it's", "ˈɪts", "an apostrophe between letters is skipped"},
      {"cameos", "kˈAmiɑs", "# takes the whole vowel run and never gives it back"},
      {"ideas", "ˈɪdis", "# takes ea whole"},
      {"Café", "kˈæf", "letters outside a-z are dropped"},
      {"x-ray", "zɹˈA", "the hyphen is dropped before the rules run"},
      {"2024", "", "no letters"},
      {"", "", "empty"},
      {"qqq", "kkk", "no vowel, no stress"},
      {"ye", "j", "silent e after y"},
  };
  for (const Guess& c : cases) {
    EXPECT_EQ(guess(c.word), c.phonemes) << c.word << ": " << c.why;
  }
}

TEST(Rules, StressPicksTheFirstFullVowel) {
  // A reduced vowel is passed over if a full one follows: "bəkʌz" is stressed on ʌ, while a lone
  // "ə" takes the mark itself. Text already holding ˈ is unchanged, but ˌ does not count as
  // stress.
  const std::pair<const char*, const char*> cases[] = {
      {"ɐbWt", "ɐbˈWt"}, {"ə", "ˈə"},  {"bəkʌz", "bəkˈʌz"}, {"kæt", "kˈæt"},
      {"ˈæt", "ˈæt"},    {"ps", "ps"}, {"ˌæt", "ˌˈæt"},     {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(stress(in), out) << in;
}

TEST(Rules, HelpersCountCharactersAndKeepOnlyPlainLetters) {
  // The capital D is dropped, not lowercased, so lowercasing has to happen before this filter. The
  // straight apostrophe stays and the curly one goes.
  EXPECT_EQ(letters_only("Don’t-2 it's é"), "ontit's");
  // Positions count characters: ɛ is at 2 here, though its first byte is at 4.
  EXPECT_EQ(vowel_positions("ʃˈɛlO"), (std::vector<std::size_t>{2, 4}));
}

}  // namespace
}  // namespace corvane::rules
