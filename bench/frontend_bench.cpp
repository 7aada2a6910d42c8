// The whole text frontend on a long English text: about 350 KB of ordinary
// prose with numbers, money, times, abbreviations, punctuation and some
// markup, against dictionaries of real size (about 200,000 entries).
//
// For comparison: espeak-ng (the Debian package) takes about 20 s to
// phonemize such a text on the reference machine. The goal is to be at
// least 50 times faster; the "ratio" counter and the last line of output
// give reference seconds / our seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/prepare.h"

namespace corvane::frontend {
namespace {

// A lower bound of 358,400 bytes. make_prose checks it between sentences, so the text runs over by
// part of a sentence.
constexpr std::size_t TEXT_BYTES = 350 * 1024;
// Counts the real words as well as the made-up ones, which only fill the dictionary up to this
// size.
constexpr std::size_t GOLD_WORDS = 100000;
// Counts only words that gold lacks, so the two dictionaries hold 200,000 distinct keys together.
constexpr std::size_t SILVER_WORDS = 100000;
// A fixed figure for the whole text, not measured here. Changing TEXT_BYTES makes every ratio
// wrong unless this changes too.
constexpr double REFERENCE_SECONDS = 20.0;
// Works out at 20 / 50 = 0.4 s a run. The label in BM_WholeFrontend spells out both numbers as
// text and has to be changed along with them.
constexpr double GOAL_RATIO = 50.0;

// splitmix64, so the text is the same everywhere.
class Random {
 public:
  // The seed is the whole state, so two generators with one seed give the same sequence.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves by a constant and wraps as unsigned arithmetic does. The lines below mix a
    // copy, so the state itself stays a plain counter.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // chance(5) holds for draws 0 to 4 of 1000, or one time in 200. It uses up one number whatever
  // the result, so adding a call shifts all that follows.
  bool chance(int per_mille) { return below(1000) < static_cast<std::size_t>(per_mille); }
  // Small ranks far more often than large ones, as word frequencies go.
  std::size_t rank(std::size_t n) {
    // The top 53 bits over 2^53: a double holds each such value exactly, and u stays below 1.
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    // Cubing pulls u towards 0: for n = 1000, u = 0.5 gives rank 125, so half of the draws fall in
    // the first eighth. n must be at least 1, or n - 1 wraps round.
    return std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * u * u * u));
  }

 private:
  std::uint64_t state_;
};

// Frequent English words, roughly by frequency; some are inflected forms the
// dictionary lacks, so the endings rules run too.
constexpr const char* COMMON[] = {
    "the",     "of",       "and",      "to",       "a",        "in",       "is",       "it",
    "you",     "that",     "he",       "was",      "for",      "on",       "are",      "with",
    "as",      "I",        "his",      "they",     "be",       "at",       "one",      "have",
    "this",    "from",     "or",       "had",      "by",       "not",      "word",     "but",
    "what",    "some",     "we",       "can",      "out",      "other",    "were",     "all",
    "there",   "when",     "up",       "use",      "your",     "how",      "said",     "an",
    "each",    "she",      "which",    "do",       "their",    "time",     "if",       "will",
    "way",     "about",    "many",     "then",     "them",     "write",    "would",    "like",
    "so",      "these",    "her",      "long",     "make",     "thing",    "see",      "him",
    "two",     "has",      "look",     "more",     "day",      "could",    "go",       "come",
    "did",     "number",   "sound",    "no",       "most",     "people",   "my",       "over",
    "know",    "water",    "than",     "call",     "first",    "who",      "may",      "down",
    "side",    "been",     "now",      "find",     "any",      "new",      "work",     "part",
    "take",    "get",      "place",    "made",     "live",     "where",    "after",    "back",
    "little",  "only",     "round",    "man",      "year",     "came",     "show",     "every",
    "good",    "me",       "give",     "our",      "under",    "name",     "very",     "through",
    "just",    "form",     "sentence", "great",    "think",    "say",      "help",     "low",
    "line",    "differ",   "turn",     "cause",    "much",     "mean",     "before",   "move",
    "right",   "boy",      "old",      "too",      "same",     "tell",     "does",     "set",
    "three",   "want",     "air",      "well",     "also",     "play",     "small",    "end",
    "put",     "home",     "read",     "hand",     "port",     "large",    "spell",    "add",
    "even",    "land",     "here",     "must",     "big",      "high",     "such",     "follow",
    "act",     "why",      "ask",      "men",      "change",   "went",     "light",    "kind",
    "off",     "need",     "house",    "picture",  "try",      "us",       "again",    "animal",
    "point",   "mother",   "world",    "near",     "build",    "self",     "earth",    "father",
    "head",    "stand",    "own",      "page",     "should",   "country",  "found",    "answer",
    "school",  "grow",     "study",    "still",    "learn",    "plant",    "cover",    "food",
    "sun",     "four",     "between",  "state",    "keep",     "eye",      "never",    "last",
    "let",     "thought",  "city",     "tree",     "cross",    "farm",     "hard",     "start",
    "might",   "story",    "saw",      "far",      "sea",      "draw",     "left",     "late",
    "run",     "while",    "press",    "close",    "night",    "real",     "life",     "few",
    "north",   "open",     "seem",     "together", "next",     "white",    "children", "begin",
    "got",     "walk",     "example",  "ease",     "paper",    "group",    "always",   "music",
    "those",   "both",     "mark",     "often",    "letter",   "until",    "mile",     "river",
    "car",     "feet",     "care",     "second",   "book",     "carry",    "took",     "science",
    "eat",     "room",     "friend",   "began",    "idea",     "fish",     "mountain", "stop",
    "once",    "base",     "hear",     "horse",    "cut",      "sure",     "watch",    "color",
    "face",    "wood",     "main",     "enough",   "plain",    "girl",     "usual",    "young",
    "ready",   "above",    "ever",     "red",      "list",     "though",   "feel",     "talk",
    "bird",    "soon",     "body",     "dog",      "family",   "direct",   "pose",     "leave",
    "song",    "measure",  "door",     "product",  "black",    "short",    "numeral",  "class",
    "wind",    "question", "happen",   "complete", "ship",     "area",     "half",     "rock",
    "order",   "fire",     "south",    "problem",  "piece",    "told",     "knew",     "pass",
    "since",   "top",      "whole",    "king",     "space",    "heard",    "best",     "hour",
    "better",  "true",     "during",   "hundred",  "five",     "remember", "step",     "early",
    "hold",    "west",     "ground",   "interest", "reach",    "fast",     "verb",     "sing",
    "listen",  "six",      "table",    "travel",   "less",     "morning",  "ten",      "simple",
    "several", "vowel",    "toward",   "war",      "lay",      "against",  "pattern",  "slow",
    "center",  "love",     "person",   "money",    "serve",    "appear",   "road",     "map",
    "rain",    "rule",     "govern",   "pull",     "cold",     "notice",   "voice",    "unit",
    "power",   "town",     "fine",     "certain",  "fly",      "fall",     "lead",     "cry",
    "dark",    "machine",  "note",     "wait",     "plan",     "figure",   "star",     "box",
    "noun",    "field",    "rest",     "correct",  "able",     "pound",    "done",     "beauty",
    "drive",   "stood",    "contain",  "front",    "teach",    "week",     "final",    "gave",
    "green",   "quick",    "develop",  "ocean",    "warm",     "free",     "minute",   "strong",
    "special", "mind",     "behind",   "clear",    "tail",     "produce",  "fact",     "street",
    "inch",    "multiply", "nothing",  "course",   "stay",     "wheel",    "full",     "force",
    "blue",    "object",   "decide",   "surface",  "deep",     "moon",     "island",   "foot",
    "system",  "busy",     "test",     "record",   "boat",     "common",   "gold",     "possible",
    "plane",   "dry",      "wonder",   "laugh",    "thousand", "ago",      "ran",      "check",
    "game",    "shape",    "equate",   "miss",     "brought",  "heat",     "snow",     "tire",
    "bring",   "yes",      "distant",  "fill",     "east",     "paint",    "language", "among",
    "looked",  "wanted",   "things",   "going",    "walked",   "asked",    "called",   "turned",
    "started", "houses",   "trees",    "rivers",   "playing",  "reading",  "working",  "children's",
    "don't",   "isn't",    "we'll",    "they're",  "it's",     "couldn't",
};

// Words with part-of-speech variants, as the real dictionaries have them.
constexpr const char* TAGGED[] = {"read",    "record", "lead",    "live",     "close",
                                  "object",  "use",    "present", "produce",  "wind",
                                  "content", "minute", "permit",  "separate", "tear"};

// One building block of a made-up word. Spelling and sound are joined in step, so each word's
// phonemes match its letters.
struct Syllable {
  const char* letters;
  const char* phonemes;
};

// Thirty syllables, taken one to four at a time, give 837,930 sequences. The loops in
// make_dictionaries need about 200,000 distinct words from them and would not end if this list
// were cut too far.
constexpr Syllable SYLLABLES[] = {
    {"ba", "bæ"},   {"con", "kɑn"},   {"der", "dəɹ"}, {"fi", "fI"},   {"gen", "ʤɛn"},
    {"har", "hɑɹ"}, {"in", "ɪn"},     {"ka", "kA"},   {"lo", "lO"},   {"man", "mæn"},
    {"ni", "ni"},   {"or", "ɔɹ"},     {"per", "pəɹ"}, {"qui", "kwi"}, {"ros", "ɹɑs"},
    {"sta", "stA"}, {"ter", "təɹ"},   {"un", "ʌn"},   {"vel", "vɛl"}, {"wor", "wɜɹ"},
    {"ex", "ɛks"},  {"ty", "ti"},     {"zen", "zɛn"}, {"shi", "ʃi"},  {"tion", "ʃən"},
    {"al", "əl"},   {"ment", "mənt"}, {"ous", "əs"},  {"ble", "bᵊl"}, {"cal", "kəl"},
};

// A rough pronunciation from the spelling: this is about speed, not accuracy.
std::string spelled_phonemes(std::string_view word) {
  // Indexed by letter, 'a' at 0, so it needs exactly 26 entries in alphabetical order. "the"
  // becomes "ˈthɛ".
  constexpr const char* LETTER[26] = {"æ", "b", "k", "d", "ɛ", "f",  "ɡ", "h", "ɪ",
                                      "ʤ", "k", "l", "m", "n", "ɑ",  "p", "k", "ɹ",
                                      "s", "t", "ʌ", "v", "w", "ks", "j", "z"};
  std::string out = "ˈ";
  for (char c : word) {
    // Folds capitals first, so that "I" finds its vowel instead of being left with the stress mark
    // alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Other characters are dropped, since they would index outside the table.
    if (c >= 'a' && c <= 'z') out += LETTER[c - 'a'];
  }
  return out;
}

// What the generators hand on: the two maps go into the Lexicon, while rare only serves
// make_prose.
struct Dictionaries {
  lexicon::Dictionary gold;
  lexicon::Dictionary silver;
  std::vector<std::string> rare;  // dictionary words outside the common list
};

// Returns the spelling and leaves the pronunciation in phonemes, which is cleared first so that
// callers can reuse one string. "ba" and "con" give "bacon" and "ˈbækɑn".
std::string syllable_word(Random& random, std::string& phonemes) {
  std::string word;
  phonemes.clear();
  const std::size_t n = 1 + random.below(4);
  for (std::size_t i = 0; i < n; ++i) {
    const Syllable& s = SYLLABLES[random.below(std::size(SYLLABLES))];
    word += s.letters;
    // One stress mark for each word, in front of its first syllable.
    if (i == 0) phonemes += "ˈ";
    phonemes += s.phonemes;
  }
  return word;
}

Dictionaries make_dictionaries() {
  Dictionaries d;
  for (const char* word : COMMON) {
    // The test below goes by the last letters alone, so "need" and "king" are left out of gold
    // along with "looked" and "playing".
    const std::string_view w = word;
    // Inflected and contracted forms are left to the lookup rules.
    if (w.ends_with("ed") || w.ends_with("ing") || w.find('\'') != std::string_view::npos) continue;
    d.gold.emplace(word, Entry{spelled_phonemes(word)});
  }
  for (const char* word : TAGGED) {
    const std::string plain = spelled_phonemes(word);
    // The verb forms get different phonemes from the default, so the choice of tag shows in the
    // result. VBN is present but has no phonemes, a case the lookup has to handle as well.
    Entry::Tagged tags = {{"DEFAULT", plain},
                          {"NOUN", plain},
                          {"VERB", plain + "ə"},
                          {"VBD", plain + "d"},
                          {"VBN", std::nullopt}};
    // Many of these words, such as "read" and "record", already have a plain entry from COMMON. A
    // plain emplace would keep that one and lose the variants.
    d.gold.insert_or_assign(word, Entry{std::move(tags)});
  }
  // A generator apart from the one in make_prose, so changes to the prose leave the dictionaries
  // as they are. Both loops below draw from it in turn.
  Random random(17);
  std::string phonemes;
  // Loops on the size and not on a count of tries, because a repeated word adds nothing.
  while (d.gold.size() < GOLD_WORDS) {
    std::string word = syllable_word(random, phonemes);
    // Only a word that was really added goes into rare, so none is listed twice. emplace gets word
    // as an lvalue, which leaves it whole for the move.
    if (d.gold.emplace(word, Entry{phonemes}).second) d.rare.push_back(std::move(word));
  }
  while (d.silver.size() < SILVER_WORDS) {
    std::string word = syllable_word(random, phonemes);
    // Keeps the dictionaries apart. A shared word would otherwise be listed in rare a second time.
    if (d.gold.contains(word)) continue;
    if (d.silver.emplace(word, Entry{phonemes}).second) d.rare.push_back(std::move(word));
  }
  // rare now has the gold words in its first half and the silver ones in its second. As rank
  // favours low indices, about four in five rare words in the prose come from gold.
  return d;
}

// A word no dictionary holds, for the letter-to-sound rules.
std::string unknown_word(Random& random) {
  // The word is one to three pairs of onset and nucleus, closed by a single coda: "str", "ee" and
  // "nk" make "streenk".
  constexpr const char* ONSETS[] = {"br", "cl", "dr", "fl", "gr", "pl", "str", "th", "wh", "squ"};
  constexpr const char* NUCLEI[] = {"a", "ee", "i", "oa", "u", "ou", "ai", "y"};
  constexpr const char* CODAS[] = {"nk", "sh", "ck", "mp", "rt", "x", "ght", "zz"};
  std::string word;
  // n is drawn once, in the loop's initialiser. Drawing it in the condition would change the
  // length on each pass.
  for (std::size_t i = 0, n = 1 + random.below(3); i < n; ++i) {
    word += ONSETS[random.below(std::size(ONSETS))];
    word += NUCLEI[random.below(std::size(NUCLEI))];
  }
  return word + CODAS[random.below(std::size(CODAS))];
}

// Picks one of ten written forms with equal chance, then fills in its digits.
std::string number_form(Random& random) {
  switch (random.below(10)) {
    case 0:
      // From 1900 to 2030.
      return std::to_string(1900 + random.below(131));  // a year
    case 1:
      // Cents start at 10, so they have two digits without padding, as in "$7.42".
      return "$" + std::to_string(random.below(1000)) + "." + std::to_string(10 + random.below(90));
    case 2:
      return std::to_string(random.below(100)) + "%";
    case 3:
      // Hours run from 1 to 12 and minutes from 10 to 59, again to avoid padding. Half of the
      // times carry "pm".
      return std::to_string(1 + random.below(12)) + ":" + std::to_string(10 + random.below(50)) +
             (random.chance(500) ? " pm" : "");
    case 4: {
      // From 1 to 30, so 11, 12 and 13 are the only exceptions the endings need: 21 gives "21st"
      // but 11 gives "11th". A range past 110 would need the test on n % 100.
      const std::size_t n = 1 + random.below(30);
      const char* ending = n % 10 == 1 && n != 11   ? "st"
                           : n % 10 == 2 && n != 12 ? "nd"
                           : n % 10 == 3 && n != 13 ? "rd"
                                                    : "th";
      return std::to_string(n) + ending;
    }
    case 5:
      return std::to_string(1 + random.below(500)) + " km";
    case 6:
      // The second group stays between 100 and 999, because a thousands group must have three
      // digits.
      return std::to_string(random.below(1000)) + "," + std::to_string(100 + random.below(900));
    case 7:
      return std::to_string(random.below(100)) + "." + std::to_string(random.below(100));
    case 8:
      return "the 19" + std::to_string(random.below(10)) + "0s";
    default:
      return std::to_string(random.below(100));
  }
}

// Ordinary prose: sentences of frequent words with a tail of rarer ones,
// capitals, commas and other marks, numbers of every kind, abbreviations,
// quotations, and now and then a pronunciation link, emphasis or a pause;
// paragraphs of a few sentences.
std::string make_prose(const Dictionaries& d) {
  // A seed of its own, but the rare words still come from d, so a change to the dictionaries
  // changes the text too.
  Random random(23);
  std::string text;
  std::size_t sentences = 0;
  while (text.size() < TEXT_BYTES) {
    // 6 to 25 words.
    const std::size_t n = 6 + random.below(20);
    bool quoting = false;
    for (std::size_t i = 0; i < n; ++i) {
      std::string word;
      // One roll decides the kind of word: 4% numbers, 1% abbreviations, 3% unknown words, 15%
      // rare ones and the remaining 77% common ones. The bounds are cumulative, so widening one
      // band narrows the next.
      const std::size_t roll = random.below(1000);
      if (roll < 40) {
        word = number_form(random);
      } else if (roll < 50) {
        const char* ABBREVIATIONS[] = {"Mr.", "Dr.", "Mrs.", "St.", "e.g.", "etc.", "U.S."};
        word = ABBREVIATIONS[random.below(std::size(ABBREVIATIONS))];
      } else if (roll < 80) {
        word = unknown_word(random);
      } else if (roll < 230) {
        word = d.rare[random.rank(d.rare.size())];
      } else {
        word = COMMON[random.rank(std::size(COMMON))];
      }
      // Has to come before the markup below, or the first character would be "[" or "*" and the
      // word would stay in lower case. Digits and "$" pass unchanged.
      if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      // The link goes inside the emphasis when both are drawn, giving "*[word](/.../)*".
      if (random.chance(5)) word = "[" + word + "](/kɔɹvˈAn/)";
      if (random.chance(10)) word = "*" + word + "*";
      // A quotation opens only while at least two more words follow, and never inside another one.
      if (!quoting && i + 2 < n && random.chance(15)) {
        text += "“";
        quoting = true;
      }
      text += word;
      // May close right after the word that opened it, so quotations of a single word occur.
      if (quoting && random.chance(200)) {
        text += "”";
        quoting = false;
      }
      if (i + 1 == n) {
        // Closes a quotation still open, ahead of the end mark, so that none runs into the next
        // sentence.
        if (quoting) text += "”";
        const std::size_t end = random.below(100);
        // 80% full stops, 12% question marks, 5% exclamation marks and 3% ellipses.
        text += end < 80 ? "." : end < 92 ? "?" : end < 97 ? "!" : "…";
      } else {
        const std::size_t mark = random.below(1000);
        // About one word in ten gets a mark: 8% a comma, 1% a semicolon, 0.6% a dash and 0.3% a
        // colon. The dash brings its own space in front.
        text += mark < 80 ? "," : mark < 90 ? ";" : mark < 96 ? " —" : mark < 99 ? ":" : "";
      }
      text += ' ';
    }
    if (random.chance(20)) text += "{pause 0.5} ";
    // Starts a new paragraph after every fifth sentence.
    if (++sentences % 5 == 0) text += "\n\n";
  }
  return text;
}

// The finished input, kept together so that the benchmark and main read the same text.
struct Fixture {
  Lexicon lexicon;
  std::string text;
};

// Built on the first call and kept until the program ends, so the costly set-up is done once
// however often the library calls the benchmark.
const Fixture& fixture() {
  static const Fixture f = [] {
    Dictionaries d = make_dictionaries();
    // Must come before the moves below, since it reads d.rare and the maps are given away after
    // it.
    std::string text = make_prose(d);
    return Fixture{Lexicon(std::move(d.gold), std::move(d.silver), false), std::move(text)};
  }();
  return f;
}

// The fastest run seen, for the closing line.
double best_seconds = 0;

void BM_WholeFrontend(benchmark::State& state) {
  // Fetched ahead of the loop, so that building the dictionaries is not timed.
  const Fixture& f = fixture();
  const Keep keep = [](char32_t) { return true; };
  std::size_t chunks = 0;
  double total_seconds = 0;
  for (auto _ : state) {
    // Timed by hand beside the library's own clock, as the best single run is needed for the
    // closing line.
    const auto start = std::chrono::steady_clock::now();
    std::vector<Chunk> out = prepare(f.text, f.lexicon, {}, Accent{}, 510, keep);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total_seconds += seconds;
    // Zero stands for no run yet. The value outlives this call, so it covers all the calls the
    // library makes while it settles on an iteration count.
    if (best_seconds == 0 || seconds < best_seconds) best_seconds = seconds;
    chunks = out.size();
    // Keeps the result from being optimised away. out is freed after the reading above, so the
    // hand timing leaves that out while the library's includes it.
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
  state.counters["chunks"] = static_cast<double>(chunks);
  // Reference seconds per run over our seconds per run.
  state.counters["ratio"] =
      REFERENCE_SECONDS * static_cast<double>(state.iterations()) / total_seconds;
  // Fixed text that repeats GOAL_RATIO and REFERENCE_SECONDS.
  state.SetLabel("goal: ratio >= 50 against espeak-ng's 20 s");
}
// Real time makes the library's rates and iteration count follow the wall clock, as the
// steady_clock readings do.
BENCHMARK(BM_WholeFrontend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvane::frontend

// Written out in place of BENCHMARK_MAIN because the closing line has to come after all the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace corvane::frontend;
  // Still zero when a filter left the benchmark out. Nothing is printed then, and the division
  // below is avoided.
  if (best_seconds > 0) {
    // From the fastest run, so it can be higher than the "ratio" counter, which averages over the
    // iterations. A best run of 0.25 s gives 80.
    const double ratio = REFERENCE_SECONDS / best_seconds;
    std::printf(
        "whole frontend: %zu bytes in %.4f s (best run); reference %.0f s; ratio %.0f (%s %.0f)\n",
        fixture().text.size(), best_seconds, REFERENCE_SECONDS, ratio,
        ratio >= GOAL_RATIO ? "meets the goal of" : "BELOW the goal of", GOAL_RATIO);
  }
  // A missed goal shows only in the printed line; the exit status is 0 either way.
  return 0;
}
