// Loading dictionaries of real size, and looking words up in them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "platform/files.h"
#include "platform/json.h"

namespace corvane {
namespace {

// About 200,000 words in two files of 8 MB together, one in ten tagged, like
// the shipped American dictionaries.
constexpr int kGoldWords = 90'000;
constexpr int kSilverWords = 110'000;

// A linear congruential generator with a fixed seed, so every run builds the same dictionaries and
// timings can be compared between runs.
class Random {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so only the top 31 bits are
    // handed out.
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must not be 0.
  std::size_t below(std::size_t n) { return next() % n; }

 private:
  std::uint64_t state_ = 42;
};

// Strings instead of chars, because many of these symbols take more than one byte in UTF-8.
const char* const kSymbols[] = {"p", "t", "k", "b", "d", "ɡ", "m", "n", "ŋ", "f", "v",
                                "θ", "ð", "s", "z", "ʃ", "ʒ", "h", "ɹ", "l", "w", "j",
                                "ʧ", "ʤ", "æ", "ɑ", "ə", "ɛ", "ɪ", "i", "u", "ʊ", "ʌ",
                                "ɔ", "A", "I", "O", "W", "Y", "ᵻ", "ɜ", "ˌ"};

std::string pronunciation(Random& random) {
  std::string out;
  // Gives 6 to 14 symbols. The stress position is drawn below that length, so exactly one primary
  // stress mark is written, ahead of a symbol.
  const std::size_t length = 6 + random.below(9);
  const std::size_t stress = random.below(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (i == stress) out += "ˈ";
    out += kSymbols[random.below(std::size(kSymbols))];
  }
  return out;
}

// Distinct words: a running number in letters, then random letters.
std::string word(Random& random, int index) {
  std::string out;
  // Base 26 with the lowest digit first: index 27 gives "bb", index 28 gives "cb". Index 0 would
  // give no letters at all, and the callers start at 1.
  for (int n = index; n > 0; n /= 26) out += static_cast<char>('a' + n % 26);
  const std::size_t extra = 3 + random.below(7);
  for (std::size_t i = 0; i < extra; ++i) out += static_cast<char>('a' + random.below(26));
  return out;
}

// Writes one JSON object with count entries, numbered from first. If some_words is given, it
// receives the first 1000 words, enough for lookups without copying the whole list.
std::string dictionary_text(Random& random, int first, int count,
                            std::vector<std::string>* some_words = nullptr) {
  std::string text = "{\n";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",\n";
    const std::string listed = word(random, first + i);
    if (some_words != nullptr && some_words->size() < 1000) some_words->push_back(listed);
    text.append("  \"").append(listed).append("\": ");
    // About one entry in ten is an object instead of a plain string. Its null NOUN makes the
    // loader meet that kind of value too.
    if (random.below(10) == 0) {
      text.append("{\"DEFAULT\": \"").append(pronunciation(random));
      text.append("\", \"VERB\": \"").append(pronunciation(random));
      text.append("\", \"NOUN\": null}");
    } else {
      text.append("\"").append(pronunciation(random)).append("\"");
    }
  }
  text += "\n}\n";
  return text;
}

// The generated lexicon folder, written once per run.
class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-lexicon-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
    // path only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    Random random;
    gold_ = dictionary_text(random, 1, kGoldWords);
    // Numbering goes on where the gold words stop: gold uses 1 to 90,000, silver 90,001 to
    // 200,000.
    silver_ = dictionary_text(random, 1 + kGoldWords, kSilverWords, &some_silver_words_);
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // anyone loads it.
    std::ofstream(files::join(path_, "us_gold.json"), std::ios::binary) << gold_;
    std::ofstream(files::join(path_, "us_silver.json"), std::ios::binary) << silver_;
  }
  ~Folder() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }
  const std::string& gold() const { return gold_; }
  const std::string& silver() const { return silver_; }
  std::size_t bytes() const { return gold_.size() + silver_.size(); }
  const std::vector<std::string>& some_silver_words() const { return some_silver_words_; }

 private:
  std::string path_;
  std::string gold_;
  std::string silver_;
  std::vector<std::string> some_silver_words_;
};

// Generated on the first call and kept until the program exits, when the destructor removes the
// folder.
const Folder& folder() {
  static const Folder generated;
  return generated;
}

// The whole of Lexicon::load: reading, parsing and converting both files.
// Dropping the loaded dictionaries is not part of loading them.
void BM_LoadDictionaries(benchmark::State& state) {
  const Folder& f = folder();
  std::size_t words = 0;
  for (auto _ : state) {
    auto lexicon = Lexicon::load(f.path(), false);
    if (!lexicon) {
      state.SkipWithError(lexicon.error().c_str());
      return;
    }
    words = lexicon->word_count();
    // The lexicon is moved into a scope of its own so that it is destroyed while the timer is
    // stopped. The word count has to be read before that.
    state.PauseTiming();
    { auto dropped = std::move(lexicon); }
    state.ResumeTiming();
  }
  state.counters["words"] = static_cast<double>(words);
  state.counters["MB"] = static_cast<double>(f.bytes()) / 1e6;
}
// Wall-clock time includes waiting for the files to be read, which CPU time would miss.
BENCHMARK(BM_LoadDictionaries)->Unit(benchmark::kMillisecond)->UseRealTime();

const Lexicon& loaded() {
  // The call to folder() finishes inside this initializer, so the folder is destroyed after the
  // lexicon.
  static const Lexicon lexicon = Lexicon::load(folder().path(), false).value();
  return lexicon;
}

void BM_LookupListed(benchmark::State& state) {
  const Lexicon& lexicon = loaded();
  const std::vector<std::string>& words = folder().some_silver_words();
  std::size_t i = 0;
  for (auto _ : state) {
    // Cycles through up to 1000 different words, so the result does not hang on a single entry
    // staying in the cache.
    benchmark::DoNotOptimize(lexicon.lookup(words[i++ % words.size()], Role::Noun));
  }
}
BENCHMARK(BM_LookupListed);

// Misses walk every case form and ending, which is the costly path.
void BM_LookupMissing(benchmark::State& state) {
  const Lexicon& lexicon = loaded();
  // These mix capitalized, upper-case and lower-case spellings with the endings -ing, -ies, -ed
  // and 's; the last has none of these.
  const std::string words[] = {"Zzqxing", "zzqxies", "ZZQXED", "zzqx's", "zzqxqq"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lexicon.lookup(words[i++ % std::size(words)], Role::Verb));
  }
}
BENCHMARK(BM_LookupMissing);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
