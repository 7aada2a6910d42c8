/*
 * Exercises pronunciation lookup from single dictionary entries up to folders of JSON files. Most
 * tests build dictionaries in memory, move them into a Lexicon as gold and silver, and run a table
 * of cases against get (the exact key), lookup_cased (other case forms too) or lookup (stems with
 * an ending added as well). The folder tests write files into a temporary directory and go through
 * Lexicon::load instead. The replaced operator new feeds one counter for the whole program, so a
 * reading means something only as a difference taken around a call.
 */
#include "lexicon/lexicon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/json.h"

// Counts the allocations of this test program, so a test can show that a
// dictionary miss allocates nothing.
namespace {
// Atomic because allocations on other threads would go through the same replaced operator new.
std::atomic<long> allocations{0};
}
// The default array form forwards here, so new[] is counted too. malloc(0) may return null, which
// would look like exhausted memory, so a zero size asks for one byte.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined, so the compiler does not pair a new-expression with free().
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// Sized deallocation may select this overload. The size goes unused because free needs only the
// pointer.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace corvane {
namespace {

using std::nullopt;
using std::optional;
using std::string;

// An Entry holds either one pronunciation for every role or a map from tag to optional
// pronunciation. These two helpers build one of each.
Entry plain(string pronunciation) { return Entry{std::move(pronunciation)}; }
Entry tagged(Entry::Tagged tags) { return Entry{std::move(tags)}; }

// Stems for the spelling rules: stop doubles its consonant before an ending, make drops its e,
// lady and try turn y into i, and bus takes es.
lexicon::Dictionary twelve_words() {
  lexicon::Dictionary d;
  // Naming std::pair on the first item fixes the element type, and the bare braces after it
  // convert to that type.
  for (auto [word, phonemes] : {std::pair{"cat", "kˈæt"},
                                {"dog", "dˈɔɡ"},
                                {"bus", "bˈʌs"},
                                {"lady", "lˈAdi"},
                                {"want", "wˈɑnt"},
                                {"stop", "stˈɑp"},
                                {"try", "tɹˈI"},
                                {"run", "ɹˈʌn"},
                                {"make", "mˈAk"},
                                {"see", "sˈi"},
                                {"it", "ˈɪt"},
                                {"you", "jˈu"}})
    d.emplace(word, plain(phonemes));
  return d;
}

// A word that is not listed is cut back to a listed stem, and the ending is added to the stem's
// phonemes by sound. For example, stopped loses ed, the doubled p is undone to reach stop, and the
// voiceless last sound takes t, giving stˈɑpt. Both the straight and the curly apostrophe mark a
// contraction. It's is found through it, but its is not.
TEST(Lookup, EndingsAndContractionsInBothVarieties) {
  const Lexicon american(twelve_words(), {}, false);
  const Lexicon british(twelve_words(), {}, true);
  struct Case {
    const char* word;
    optional<string> us;
    optional<string> gb = nullopt;  // the same as us when not given
  } cases[] = {
      {"Cats", "kˈæts"},
      {"cats", "kˈæts"},
      {"dogs", "dˈɔɡz"},
      {"buses", "bˈʌsᵻz", "bˈʌsɪz"},
      {"ladies", "lˈAdiz"},
      {"it's", "ˈɪts"},
      {"you'll", "jˈul"},
      {"you're", "jˈuɹ"},
      {"you've", "jˈuv"},
      {"it'd", "ˈɪtd"},
      {"it’s", "ˈɪts"},
      {"IT’S", "ˈɪts"},
      {"cat's", "kˈæts"},
      {"cats'", "kˈæts"},
      {"wanted", "wˈɑntᵻd", "wˈɑntɪd"},
      {"stopped", "stˈɑpt"},
      {"tried", "tɹˈId"},
      {"running", "ɹˈʌnɪŋ"},
      {"making", "mˈAkɪŋ"},
      {"seeing", "sˈiɪŋ"},
      {"Running", "ɹˈʌnɪŋ"},
      {"bus'", nullopt},
      {"its", nullopt},
      {"zorp", nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(american.lookup(c.word, Role::Default), c.us);
    // An empty gb falls back to us, so a case cannot express a word found in American but missing
    // in British.
    EXPECT_EQ(british.lookup(c.word, Role::Default), c.gb ? c.gb : c.us);
  }
}

// The stems here are all listed, so a missing length test, or an undoubled
// stem formed where there is none, would find them.
TEST(Lookup, WordsThatKeepTheirEndings) {
  lexicon::Dictionary d;
  // Routes the lookup must refuse: bled without ed is bl, cass without s is cas, and beeing
  // without ing is bee, which undoubles to be. The zé words repeat the last route with a doubled
  // letter that takes two bytes in UTF-8.
  for (const char* stem : {"bl", "br", "cas", "b", "be", "zé"}) d.emplace(stem, plain("X"));
  const Lexicon lexicon(std::move(d), {}, false);
  for (const char* word : {"bled", "bring", "cass", "bes", "bs", "beeing", "zééing", "zééed"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(lexicon.lookup(word, Role::Default), nullopt);
  }
}

// The asked role describes the inflected word, so a past role must not reach the stem. Walked as a
// past participle is not listed, so walk is read through VERB as wˈɔk and gains t; passing the
// role on would have picked PARTICIPLE. A noun role does carry over, which is why records differs
// between Noun and Verb.
TEST(Lookup, StemsAreLookedUpWithTheStemRole) {
  lexicon::Dictionary d;
  d.emplace("walk", tagged({{"VBN", "PARTICIPLE"}, {"VERB", "wˈɔk"}}));
  d.emplace("record", tagged({{"NOUN", "ɹˈɛkɚd"}, {"VERB", "ɹᵻkˈɔɹd"}, {"VBD", "PAST"}}));
  const Lexicon lexicon(std::move(d), {}, false);
  struct Case {
    const char* word;
    Role role;
    const char* want;
  } cases[] = {
      {"walk", Role::PastParticiple, "PARTICIPLE"}, {"walked", Role::PastParticiple, "wˈɔkt"},
      {"walking", Role::PastTense, "wˈɔkɪŋ"},       {"records", Role::Noun, "ɹˈɛkɚdz"},
      {"records", Role::Verb, "ɹᵻkˈɔɹdz"},          {"records", Role::PastTense, "ɹᵻkˈɔɹdz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(lexicon.lookup(c.word, c.role), c.want);
  }
}

// A gold entry that gives nothing settles that exact key only: the other case
// forms and the stems are still tried.
TEST(Lookup, ListedWordWithoutPronunciationPassesOn) {
  // Asking for cats stops at its empty gold entry, so lookup_cased gives nothing. Lookup then cuts
  // the word to cat and adds s, giving kˈæts. Dogs has only a null tag, so its lowercase form dogs
  // answers already in lookup_cased.
  lexicon::Dictionary gold;
  gold.emplace("cats", tagged({}));
  gold.emplace("Dogs", tagged({{"NOUN", nullopt}}));
  gold.emplace("dogs", plain("dˈɔɡz"));
  gold.emplace("cat", plain("kˈæt"));
  lexicon::Dictionary silver;
  // Must never be returned: the gold entry for cats keeps silver from being asked, even though
  // that entry has no pronunciation.
  silver.emplace("cats", plain("SILVER"));
  const Lexicon lexicon(std::move(gold), std::move(silver), false);
  struct Case {
    const char* word;
    optional<string> cased;
    optional<string> looked_up;
  } cases[] = {
      {"cats", nullopt, "kˈæts"},
      {"CATS", nullopt, "kˈæts"},
      {"Dogs", "dˈɔɡz", "dˈɔɡz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(lexicon.lookup_cased(c.word, Role::Noun), c.cased);
    EXPECT_EQ(lexicon.lookup(c.word, Role::Noun), c.looked_up);
  }
}

// A role tries its own tags, then DEFAULT, then whatever tag is left, passing over tags whose
// value is null. Past roles try VERB before DEFAULT, so verb-default gives a for PastParticiple.
// VBP serves Verb but not PastTense, and tags match by exact case.
TEST(Get, TagsByRole) {
  lexicon::Dictionary gold;
  gold.emplace("verb-default", tagged({{"VERB", "a"}, {"DEFAULT", "b"}}));
  gold.emplace("past", tagged({{"VBD", "a"}, {"VBN", "b"}}));
  gold.emplace("null-noun", tagged({{"NOUN", nullopt}, {"DEFAULT", "b"}}));
  gold.emplace("lowercase-tag", tagged({{"verb", "a"}, {"DEFAULT", "b"}}));
  gold.emplace("vbp", tagged({{"VBP", "a"}, {"DEFAULT", "b"}}));
  // In UTF-8 é starts with byte 0xC3 and Z is 0x5A. Compared as signed chars, 0xC3 would be
  // negative and sort first, giving a instead of b.
  gold.emplace("high-tag", tagged({{"\u00e9", "a"}, {"Z", "b"}}));
  gold.emplace("empty", tagged({}));
  gold.emplace("all-null", tagged({{"NOUN", nullopt}, {"DEFAULT", nullopt}}));
  // An empty string is a real pronunciation and comes back as a present value, unlike nullopt.
  gold.emplace("silent", plain(""));
  lexicon::Dictionary silver;
  silver.emplace("empty", plain("SILVER"));
  silver.emplace("all-null", plain("SILVER"));
  silver.emplace("only-silver", plain("s"));
  const Lexicon lexicon(std::move(gold), std::move(silver), false);

  struct Case {
    const char* word;
    Role role;
    optional<string> want;
  } cases[] = {
      {"verb-default", Role::Noun, "b"},
      {"verb-default", Role::Verb, "a"},
      {"verb-default", Role::PastParticiple, "a"},
      {"verb-default", Role::Default, "b"},
      {"past", Role::PastParticiple, "b"},
      {"past", Role::PastTense, "a"},
      // No tag of the role: the tag that sorts first among the others.
      {"past", Role::Noun, "a"},
      {"high-tag", Role::Noun, "b"},  // bytes compare unsigned: Z before é
      {"null-noun", Role::Noun, "b"},
      {"lowercase-tag", Role::Verb, "b"},
      {"vbp", Role::Verb, "a"},
      {"vbp", Role::PastTense, "b"},
      // Listed in gold: settled there, silver is not asked.
      {"empty", Role::Default, nullopt},
      {"all-null", Role::Noun, nullopt},
      {"silent", Role::Default, ""},
      {"only-silver", Role::Verb, "s"},
      {"nowhere", Role::Default, nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(lexicon.get(c.word, c.role), c.want);
  }
}

// The forms run one way: PARIS leads to paris and Paris, but no form is built in all capitals, so
// a listed PARIS is found only by asking for it as written. Capitalising can lengthen a word,
// since ß becomes SS and ßx therefore finds SSx.
TEST(LookupCased, TriesTheWordItsLowercaseAndCapitalisedForms) {
  struct Case {
    const char* listed;
    const char* asked;
    bool found;
  } cases[] = {
      {"Paris", "PARIS", true},   {"Paris", "paris", true},  {"paris", "Paris", true},
      {"paris", "PARIS", true},   {"PARIS", "paris", false}, {"PARIS", "Paris", false},
      {"Élan", "élan", true},     {"Élan", "ÉLAN", true},    {"élan", "ÉLAN", true},
      {"Straße", "straße", true}, {"SSx", "ßx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " asked as " + c.asked);
    // A fresh dictionary for each case keeps a spelling listed by an earlier case from answering
    // this one.
    lexicon::Dictionary d;
    d.emplace(c.listed, plain("X"));
    const Lexicon lexicon(std::move(d), {}, false);
    EXPECT_EQ(lexicon.lookup_cased(c.asked, Role::Default).has_value(), c.found);
  }
}

// The s ending is ᵻz after a hissing sound, s after other voiceless sounds and z otherwise; ed is
// ᵻd after t or d, t after other voiceless sounds and d otherwise. Length marks are skipped, so
// bˈʌsː is judged by its s. A stem with no sound, empty or only a stress mark, takes z and d.
// British uses ɪ in place of ᵻ.
TEST(AddEndings, ByTheLastSound) {
  const Lexicon american({}, {}, false);
  const Lexicon british({}, {}, true);
  struct Case {
    const char* stem;
    const char* s;
    const char* ed;
  } cases[] = {
      {"", "z", "d"},
      {"kˈæt", "kˈæts", "kˈætᵻd"},
      {"bˈʌsː", "bˈʌsːᵻz", "bˈʌsːt"},
      {"wˈɪʧ", "wˈɪʧᵻz", "wˈɪʧt"},
      {"ɹˈʌɡ", "ɹˈʌɡz", "ɹˈʌɡd"},
      {"ˈɛnd", "ˈɛndz", "ˈɛndᵻd"},
      {"bˈæθ", "bˈæθs", "bˈæθt"},
      {"ɡɹˈAʤ", "ɡɹˈAʤᵻz", "ɡɹˈAʤd"},
      {"ˈ", "ˈz", "ˈd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    EXPECT_EQ(american.add_s(c.stem), c.s);
    EXPECT_EQ(american.add_ed(c.stem), c.ed);
  }
  EXPECT_EQ(british.add_s("bˈʌs"), "bˈʌsɪz");
  EXPECT_EQ(british.add_ed("kˈæt"), "kˈætɪd");
}

// The words cover the case forms and the stem rules, including undoubling and y to i. The two
// longest exceed what common standard libraries store inside a std::string, so a temporary copy of
// them would show in the count where a copy of zorp would not.
TEST(Lookup, MissAllocatesNothing) {
  const Lexicon lexicon(twelve_words(), {}, false);
  struct Case {
    const char* word;
    Role role;
  } cases[] = {
      {"zorp", Role::Default},
      {"Zorps", Role::Noun},
      {"ZORPED", Role::PastTense},
      {"zorpied", Role::PastParticiple},
      {"zorpping", Role::Verb},
      {"zorp's", Role::Default},
      {"zorp'll", Role::Default},
      {"antidisestablishmentarianisms", Role::Noun},
      {"Antidisestablishmentarianism", Role::Default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const long before = allocations.load();
    // The result is reduced to a bool and the counter read again before any expectation runs,
    // because the test framework may allocate for itself.
    const bool found = lexicon.lookup(c.word, c.role).has_value();
    const long after = allocations.load();
    EXPECT_FALSE(found);
    EXPECT_EQ(after - before, 0);
  }
}

TEST(EntriesFromJson, CopyingAndMovingAgree) {
  // Only a and b become entries; null, array and number members are left out. Inside a tag map a
  // non-string is kept as a tag without a pronunciation, so VERB is present with nullopt.
  auto parsed =
      json::parse(R"({"a": "x", "b": {"NOUN": "n", "VERB": 3}, "c": null, "d": [], "e": 1})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const json::Object& object = parsed->as_object();
  const lexicon::Dictionary copied = lexicon::entries_from_json(object);
  // The temporary copy selects the moving form while leaving object intact for the last check.
  const lexicon::Dictionary moved = lexicon::entries_from_json(json::Object(object));
  for (const lexicon::Dictionary* d : {&copied, &moved}) {
    ASSERT_EQ(d->size(), 2u);
    EXPECT_EQ(std::get<std::string>(d->at("a").value), "x");
    const auto& tags = std::get<Entry::Tagged>(d->at("b").value);
    EXPECT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags.at("NOUN"), "n");
    EXPECT_EQ(tags.at("VERB"), nullopt);
  }
  // The copying form leaves the parsed value as it was.
  EXPECT_EQ(object.find("a")->as_string(), "x");
}

// A lexicon folder in the temporary directory, removed at the end.
class LexiconFolder : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X characters in place, so it needs a writable string, which afterwards
  // holds the real path. folder_ is set only once the directory exists.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-lexicon-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const std::string& name) const { return files::join(folder_, name); }
  // Binary mode keeps the bytes exactly as given, which the encoding cases rely on. The temporary
  // stream closes at the end of the statement, so the file is complete before a load reads it.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  std::string folder_;
};

TEST_F(LexiconFolder, BrokenFilesFailWithTheirMessage) {
  // Taken from the platform helper, so the expected message does not depend on how the system
  // words it.
  const std::string no_file = files::os_reason(ENOENT);
  struct Case {
    const char* name;
    std::optional<std::string> gold;  // absent: no file
    std::optional<std::string> silver;
    std::string failing_file;
    std::optional<std::string> reason;  // "Couldn't read": the whole reason; else not a dictionary
  } cases[] = {
      {"missing gold, whatever silver holds", nullopt, "{}", "us_gold.json", no_file},
      {"missing silver", "{}", nullopt, "us_silver.json", no_file},
      {"gold fails first", "[]", nullopt, "us_gold.json", nullopt},
      {"not UTF-8", "{\"caf\xe9\": \"x\"}", "{}", "us_gold.json",
       "stream did not contain valid UTF-8"},
      {"an array", "[\"cat\"]", "{}", "us_gold.json", nullopt},
      {"a string", "\n  \"cat\"", "{}", "us_gold.json", nullopt},
      {"trailing data", "{} {}", "{}", "us_gold.json", nullopt},
      {"byte-order mark", "\xef\xbb\xbf{}", "{}", "us_gold.json", nullopt},
      {"empty file", "", "{}", "us_gold.json", nullopt},
      {"broken silver", "{}", "{\"cat\": ", "us_silver.json", nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so files from the previous case must go first, or a case that
    // wants a missing file would find an old one. Removing a file that is not there is not an
    // error.
    std::filesystem::remove(path("us_gold.json"));
    std::filesystem::remove(path("us_silver.json"));
    if (c.gold) write("us_gold.json", *c.gold);
    if (c.silver) write("us_silver.json", *c.silver);
    auto loaded = Lexicon::load(folder_, false);
    ASSERT_FALSE(loaded.ok());
    if (c.reason) {
      EXPECT_EQ(loaded.error(), "Couldn't read " + path(c.failing_file) + ": " + *c.reason);
    } else {
      // Only the start of the message is compared in full, which leaves the JSON reader free to
      // word its description.
      const std::string prefix = path(c.failing_file) + " isn't a dictionary: ";
      EXPECT_EQ(loaded.error().substr(0, prefix.size()), prefix) << loaded.error();
      // The reader's description says where it stopped.
      EXPECT_NE(loaded.error().find(" at line "), std::string::npos) << loaded.error();
    }
  }
}

TEST_F(LexiconFolder, MembersOfEveryKind) {
  // The last of several members with one name decides, both for words and for tags, so back ends
  // as the tag map after its array had unlisted it. Tags asked as Verb finds null under VERB and
  // DEFAULT and falls through to NOUN. None is listed with no tags, which still keeps silver from
  // being asked, whereas null and number are not entries at all.
  write("us_gold.json", R"({
    "null": null, "number": 12, "true": true, "array": ["x"],
    "twice": "first", "twice": "second",
    "tags": {"VERB": 1, "NOUN": "nˈaʊn", "NOUN": "nˈWn", "DEFAULT": null},
    "empty": "", "none": {},
    "dropped": "first", "dropped": null, "back": "x", "back": [1], "back": {"NOUN": "bˈæk"}
  })");
  write("us_silver.json",
        R"({"null": "from silver", "number": "from silver", "none": "s", "dropped": "silver"})");
  write("gb_gold.json", R"({"colour": "kˈʌlə"})");
  write("gb_silver.json", "{}");

  auto american = Lexicon::load(folder_, false);
  ASSERT_TRUE(american.ok()) << american.error();
  EXPECT_FALSE(american->british());
  struct Case {
    const char* word;
    Role role;
    optional<string> want;
  } cases[] = {
      {"null", Role::Default, "from silver"},
      {"number", Role::Default, "from silver"},
      {"true", Role::Default, nullopt},
      {"array", Role::Default, nullopt},
      {"twice", Role::Default, "second"},
      {"tags", Role::Noun, "nˈWn"},
      {"tags", Role::Verb, "nˈWn"},
      {"empty", Role::Default, ""},
      {"none", Role::Default, nullopt},
      // A later member of a kind that gives no entry unlists the word.
      {"dropped", Role::Default, "silver"},
      {"back", Role::Verb, "bˈæk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(american->get(c.word, c.role), c.want);
  }

  // The same folder now loads through the gb_ files. Twice exists only in us_gold.json, so its
  // absence shows that the two varieties do not mix.
  auto british = Lexicon::load(folder_, true);
  ASSERT_TRUE(british.ok()) << british.error();
  EXPECT_TRUE(british->british());
  EXPECT_EQ(british->get("colour", Role::Default), "kˈʌlə");
  EXPECT_EQ(british->get("twice", Role::Default), nullopt);
}

}  // namespace
}  // namespace corvane
