/*
 * Checks how a buffer of pieces becomes chunks of phonemes, by comparing short strings. A test
 * writes its input in the notation that sentence() parses, phonemise() runs on those pieces with a
 * lexicon, a pronunciation map, an accent, a phoneme budget and a character filter, and spoken()
 * flattens the chunks to text:phonemes. The fixture's say() chains the three over a small
 * dictionary, so a test can be a table of input, output and reason. The long-word tests build
 * their own lexicons and take some expected values from the rules or from a plain search written
 * here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/phonemise.h"
#include "platform/text.h"
#include "rules/rules.h"

namespace corvane::frontend {
namespace {

// A sentence buffer written as words separated by spaces: *word* is
// emphasised, word~ spelled, word/phonemes/ a pronunciation link.
std::vector<Piece> sentence(const std::string& words) {
  std::vector<Piece> pieces;
  std::istringstream in(words);
  for (std::string w; in >> w;) {
    Piece::Word word;
    // The stars come off before the ~ and the slashes are looked at, so the marks nest in that
    // order: *word~* is both emphasised and spelled. The size check leaves at least one character,
    // which keeps the later back() calls valid.
    if (w.size() > 2 && w.front() == '*' && w.back() == '*') {
      word.emphasis = true;
      w = w.substr(1, w.size() - 2);
    }
    if (w.size() > 1 && w.back() == '~') {
      word.spell = true;
      w.pop_back();
    }
    // Only a slash at the very end closes a link. The length drops both slashes: "x/ˈ/" gives the
    // text x and the phonemes ˈ.
    if (const auto slash = w.find('/'); slash != std::string::npos && w.back() == '/') {
      word.phonemes = w.substr(slash + 1, w.size() - slash - 2);
      w = w.substr(0, slash);
    }
    word.text = w;
    pieces.push_back(Piece{word});
  }
  return pieces;
}

// Every spoken word as text:phonemes, a guessed one marked with ?.
std::string spoken(const std::vector<Chunk>& chunks) {
  // Chunk borders are not shown, so a result reads the same however the words were cut. A word
  // that got no span, such as a lone é, is simply absent. The span offsets count characters, not
  // bytes, hence char_substr.
  std::string out;
  for (const Chunk& chunk : chunks) {
    for (const WordSpan& span : chunk.words) {
      if (!out.empty()) out += ' ';
      out += span.text + ":" + std::string(text::char_substr(chunk.phonemes, span.from, span.to));
      if (span.guessed) out += "?";
    }
  }
  return out;
}

Entry plain(const char* phonemes) { return Entry{std::string(phonemes)}; }

// The model's vocabulary, less one character, so that filtering shows.
bool keep(char32_t c) { return c != U'*'; }

// GoogleTest builds a new fixture object for each test, so an entry that one test adds to dict
// does not reach another.
class Phonemise : public ::testing::Test {
 protected:
  // What is left out matters as much as what is listed. "NASA" has only its capital form and "man"
  // only its lowercase one, which decides whether capitals are spelled; "snow" and "man" are there
  // without "snowman", so that word has to be built as a compound.
  static lexicon::Dictionary gold() {
    lexicon::Dictionary d;
    d["read"] = Entry{Entry::Tagged{{"VBD", "ɹˈɛd"}, {"DEFAULT", "ɹˈid"}}};
    d["NASA"] = plain("nˈæsə");
    d["snow"] = plain("snˈO");
    d["man"] = plain("mˈæn");
    d["car"] = plain("kˈɑɹ");
    d["the"] = plain("ðə");
    d["apple"] = plain("ˈæpəl");
    d["i"] = plain("ˈI");
    d["he"] = plain("hˈi");
    d["yesterday"] = plain("jˈɛstəɹdˌA");
    return d;
  }

  std::string say(const std::string& words, bool british = false,
                  Accent accent = Accent{Accent::None}) const {
    // The second dictionary stays empty, so a word that is not in gold or dict must come from a
    // link, letter names, a compound or the rules.
    const Lexicon lexicon(gold(), {}, british);
    return spoken(phonemise(sentence(words), lexicon, dict, accent, 510, keep));
  }

  // "Zorp" carries slashes to show that they are stripped, and differs from "zorp" to show which
  // key was used. The star in "blop" is the character that keep() rejects.
  PronunciationMap dict = {
      {"Zorp", "/zˈɔɹp/"}, {"zorp", "zˈɑɹp"}, {"blip", "blˌɪp"}, {"blop", "bl*ɑp"}};
};

struct Case {
  const char* words;
  const char* spoken;
  const char* why;
};

TEST_F(Phonemise, TakesTheFirstSourceThatKnowsTheWord) {
  // The rows also fix the order of the sources. ZORP could be read as four letter names, but its
  // lowercase map entry wins. In MAN the last letter takes the primary stress and the others the
  // secondary. "manman" splits 3 + 3 into mˈæn and mˌæn, and is marked as guessed although both
  // halves are listed.
  const Case cases[] = {
      {"tomato/təmˈɑːtO/", "tomato:təmˈɑːtO", "a link is used unchanged"},
      {"Zorp zorp ZORP", "Zorp:zˈɔɹp zorp:zˈɑɹp ZORP:zˈɑɹp",
       "the map as written, then lowercased, without its slashes; before letter names"},
      {"blop", "blop:blɑp", "characters outside the vocabulary are removed"},
      {"Ok~ éé~", "Ok:ˌOkˈA", "spelled; a spelled word without ASCII letters is silent"},
      {"BBC MAN NASA", "BBC:bˌibˌisˈi MAN:ˌɛmˌAˈɛn NASA:nˈæsə",
       "capitals are spelled unless only the capital form is listed"},
      {"BBCBBC B2B", "BBCBBC:bkbk? B2B:b?", "six capitals, or a digit, are not an acronym"},
      {"I saw an A", "I:ˈI saw:sˈɔ? an:ˈæn? A:ˈA", "a final capital A is the letter"},
      {"A man a", "A:ɐ man:mˈæn a:ɐ", "else the article"},
      {"x X é", "x:ˈɛks X:ˈɛks", "single letters; é has no name"},
      {"snowman", "snowman:snˈOmˌæn?", "a compound: the right part's stress is secondary"},
      {"manman", "manman:mˈænmˌæn?", "the shortest parts: three letters each"},
      {"it", "it:ˈɪt?", "the rules"},
  };
  for (const Case& c : cases) EXPECT_EQ(say(c.words), c.spoken) << c.words << ": " << c.why;
}

TEST_F(Phonemise, ReadsATaggedWordInTheRoleItsNeighboursGiveIt) {
  // "read" has just a VBD and a DEFAULT form in gold, so ɹˈɛd shows that a past role was chosen.
  // In the last row the tense word comes after the verb, so the buffer has to be searched in both
  // directions.
  const Case cases[] = {
      {"He read it", "He:hˈi read:ɹˈɛd it:ˈɪt?", "after he: past tense"},
      {"I read", "I:ˈI read:ɹˈid", "after I: the present without a tense word"},
      {"I read it yesterday", "I:ˈI read:ɹˈɛd it:ˈɪt? yesterday:jˈɛstəɹdˌA",
       "a tense word anywhere in the buffer"},
  };
  for (const Case& c : cases) EXPECT_EQ(say(c.words), c.spoken) << c.words << ": " << c.why;
}

TEST(ChooseRole, LooksAtTheWordsAround) {
  struct RoleCase {
    const char* word;
    const char* previous;
    const char* before_previous;
    const char* next;
    Role tense;
    Role expected;
  };
  // An empty string stands for no neighbour. "used" before "to" wins even over a preceding "the".
  // After "i" or "we" the tense argument decides, while "he", "she" and "it" give the past by
  // themselves. A previous word ending in "ly" passes the choice to the word before it, but only
  // for pronouns: "my quickly" gives Default, not Noun.
  const RoleCase cases[] = {
      {"used", "", "", "to", Role::Verb, Role::PastTense},
      {"used", "the", "", "to", Role::Verb, Role::PastTense},
      {"read", "my", "", "", Role::Verb, Role::Noun},
      {"read", "had", "", "", Role::Verb, Role::PastParticiple},
      {"read", "to", "", "", Role::PastTense, Role::Verb},
      {"read", "she", "", "", Role::Verb, Role::PastTense},
      {"read", "i", "", "", Role::Verb, Role::Verb},
      {"read", "i", "", "", Role::PastTense, Role::PastTense},
      {"read", "quickly", "he", "", Role::Verb, Role::PastTense},
      {"read", "quickly", "we", "", Role::PastTense, Role::PastTense},
      {"read", "quickly", "my", "", Role::Verb, Role::Default},
      {"read", "ly", "it", "", Role::Verb, Role::PastTense},
      {"read", "y", "he", "", Role::Verb, Role::Default},
      {"read", "", "he", "", Role::Verb, Role::Default},
  };
  for (const RoleCase& c : cases) {
    EXPECT_EQ(choose_role(c.word, c.previous, c.before_previous, c.next, c.tense), c.expected)
        << c.word << " after " << c.before_previous << " " << c.previous;
  }
}

TEST_F(Phonemise, StressesEmphasisedWords) {
  const Case cases[] = {
      {"*he*", "he:hˈi", "already stressed"},
      {"*blip*", "blip:blˈɪp", "the secondary stress becomes primary"},
      {"*kat*", "kat:kˈæt", "no stress mark: one is placed"},
      {"*psst*", "psst:pst?", "no vowel to stress"},
  };
  // This entry has no stress mark at all, so emphasis must insert one before the vowel: kæt
  // becomes kˈæt.
  dict["kat"] = "kæt";
  for (const Case& c : cases) EXPECT_EQ(say(c.words), c.spoken) << c.words << ": " << c.why;
}

TEST_F(Phonemise, ChoosesTheFormOfTheByTheNextSound) {
  // The last row fixes the order of work. The second word starts as ˈi, so the first becomes ði;
  // the second is then itself rewritten to ðə before "man". If the first looked at the rewritten
  // form, it would meet a consonant and become ðə.
  const Case cases[] = {
      {"the apple", "the:ði apple:ˈæpəl", "a vowel after the stress mark"},
      {"the man", "the:ðə man:mˈæn", "a consonant"},
      {"the", "the:ðə", "nothing follows"},
      {"the é apple", "the:ðə apple:ˈæpəl", "the next word is silent"},
      {"the x/ˈ/", "the:ðə x:ˈ", "the next word has only a stress mark"},
      {"the/ðˈi/ man", "the:ðə man:mˈæn", "a link is rewritten too"},
      {"The the/ˈi/ man", "The:ði the:ðə man:mˈæn", "each sees the next as first pronounced"},
  };
  for (const Case& c : cases) EXPECT_EQ(say(c.words), c.spoken) << c.words << ": " << c.why;
}

TEST_F(Phonemise, BritishUsesItsLetterNamesAndRewritesOnlyGuesses) {
  // The guess for "cold" changes from kˈOld to kˈQld, and "bar" loses its ɹ. "snowman" keeps its O
  // although it is marked as guessed, because its parts come from the dictionary.
  EXPECT_EQ(say("Z~ R O cold bar snowman", true),
            "Z:zˈɛd R:ˈɑː O:ˈQ cold:kˈQld? bar:bˈɑː? snowman:snˈOmˌæn?");
  EXPECT_EQ(say("Z~ R O cold bar", false), "Z:zˈi R:ˈɑɹ O:ˈO cold:kˈOld? bar:bˈɑɹ?");
}

TEST_F(Phonemise, AppliesTheAccentExceptToLinks) {
  // The first "car" keeps its ɹ because "ate" starts with a vowel; the last one has nothing after
  // it and becomes kˈɑː. Of the two "man", only the one without a link changes. The map entry for
  // "zorp" below is not exempt either.
  EXPECT_EQ(say("The car ate the man man/mˈæn/ car", false, Accent{Accent::NewYork}),
            "The:ðə car:kˈɑɹ ate:ˈAt? the:ðə man:mˈɛən man:mˈæn car:kˈɑː");
  EXPECT_EQ(say("the thing", false, Accent{Accent::NewYorkBroad}), "the:də thing:tˈɪn?");
  EXPECT_EQ(say("zorp", false, Accent{Accent::NewYork}), "zorp:zˈɑːp");
}

TEST_F(Phonemise, CutsIntoChunksUnderTheBudget) {
  const Lexicon lexicon(gold(), {}, false);
  std::vector<Piece> pieces = sentence("he read the apple");
  // The notation of sentence() has no punctuation, so the comma is inserted as a piece of its own
  // after "he" and "read".
  pieces.insert(pieces.begin() + 2, Piece{Piece::Punct{U','}});
  // The two halves take 9 and 8 characters, stress marks and spaces included. Joined by a space
  // they would need 18, over the budget of 12, so the cut falls after the comma.
  const std::vector<Chunk> chunks = phonemise(pieces, lexicon, dict, Accent{}, 12, keep);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].text, "he read,");
  EXPECT_EQ(chunks[0].phonemes, "hˈi ɹˈɛd,");
  EXPECT_EQ(chunks[1].text, "the apple");
  EXPECT_EQ(chunks[1].phonemes, "ði ˈæpəl");
}

// Very long words skip the splits no key can match; a split whose parts reach
// the longest key plus an ending must still be found.
TEST(PhonemiseLongWords, FindsCompoundsWithPartsAsLongAsAKeyAllows) {
  const std::string key(70, 'b');
  lexicon::Dictionary gold;
  gold[key] = plain("bˈib");
  gold["man"] = plain("mˈæn");
  const Lexicon lexicon(std::move(gold), {}, false);
  const PronunciationMap none;
  const auto say = [&](const std::string& word) {
    return spoken(phonemise(sentence(word), lexicon, none, Accent{}, 1000, keep));
  };
  EXPECT_EQ(say("man" + key + "ing"), "man" + key + "ing:mˈænbˌibɪŋ?");
  EXPECT_EQ(say(key + "ing" + "man"), key + "ing" + "man:bˈibɪŋmˌæn?");
  // The -ing ending of a doubled consonant takes four characters off.
  EXPECT_EQ(say("man" + key + "bing"), "man" + key + "bing:mˈænbˌibɪŋ?");
  // Taking "ing" off leaves two b too many, and taking "bing" off still leaves one, so no part
  // matches the key and the whole word falls to the rules.
  const std::string too_long = "man" + key + "bbing";
  EXPECT_EQ(say(too_long), too_long + ":" + rules::guess(too_long) + "?");
}

// The first split of the plain search, longest left part first, from
// n - 3 characters down to 3.
std::optional<std::string> plain_split(const Lexicon& lexicon, const std::string& word) {
  // The start is unsigned and would wrap for a word of fewer than three characters; the callers
  // pass 72.
  for (std::size_t k = word.size() - 3; k >= 3; --k) {
    auto left = lexicon.lookup(word.substr(0, k), Role::Default);
    auto right = lexicon.lookup(word.substr(k), Role::Default);
    if (!left || !right) continue;
    std::string secondary = *right;
    // Ends because the replacement contains no primary mark. The left part keeps its own, so the
    // compound has one main stress.
    for (std::size_t at; (at = secondary.find("ˈ")) != std::string::npos;) {
      secondary.replace(at, std::string("ˈ").size(), "ˌ");
    }
    return *left + secondary;
  }
  return std::nullopt;
}

TEST(PhonemiseLongWords, SplitsAsThePlainSearchDoes) {
  // A key of 65 characters ending in "run": "…running" is found through it.
  const std::string key = std::string(62, 'a') + "run";
  lexicon::Dictionary gold;
  gold[key] = plain("ɹˈʌn");
  gold["cat"] = plain("kˈæt");
  const Lexicon lexicon(std::move(gold), {}, false);
  const PronunciationMap none;
  // The two words put the split at both ends of the search: the first matches at once with 69
  // characters on the left, the second only at the last try, with 3.
  for (const std::string& word : {key + "ningcat", "cat" + key + "ning"}) {
    const std::optional<std::string> expected = plain_split(lexicon, word);
    // Stops here when the plain search finds nothing, since the comparison below dereferences the
    // result.
    ASSERT_TRUE(expected) << word;
    EXPECT_EQ(spoken(phonemise(sentence(word), lexicon, none, Accent{}, 1000, keep)),
              word + ":" + *expected + "?");
  }
}

}  // namespace
}  // namespace corvane::frontend
