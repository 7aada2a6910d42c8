// Sentence pronunciation speed: the goal is at least 5 MB of text a second
// for words the dictionaries hold, and well under a second for one word of
// 100,000 letters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "frontend/phonemise.h"

namespace corvane::frontend {
namespace {

const std::vector<std::string>& common_words() {
  static const std::vector<std::string> words = {
      "the",   "quick", "brown", "fox",    "jumps",   "over", "lazy",  "dog",    "and",
      "she",   "read",  "a",     "letter", "from",    "her",  "old",   "friend", "in",
      "paris", "while", "they",  "were",   "waiting", "for",  "train", "home",   "yesterday"};
  return words;
}

// The common words with made-up phonemes, among many other made-up keys, so
// that the maps are about as large as the real ones.
Lexicon large_lexicon() {
  lexicon::Dictionary gold;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> length(3, 12);
  for (int k = 0; k < 100000; ++k) {
    std::string key;
    for (int n = length(random); n > 0; --n) key += static_cast<char>(letter(random));
    gold[key] = Entry{"kˈæt"};
  }
  for (const std::string& w : common_words()) gold[w] = Entry{"wˈɜɹd"};
  gold["read"] = Entry{Entry::Tagged{{"VBD", "ɹˈɛd"}, {"DEFAULT", "ɹˈid"}}};
  return Lexicon(std::move(gold), {}, false);
}

std::vector<Piece> buffer_of(const std::vector<std::string>& words, std::size_t& bytes) {
  std::vector<Piece> pieces;
  for (const std::string& w : words) {
    Piece::Word word;
    word.text = w;
    pieces.push_back(Piece{word});
    bytes += w.size() + 1;
  }
  pieces.push_back(Piece{Piece::Punct{U'.'}});
  return pieces;
}

bool keep_all(char32_t) { return true; }

void BM_PhonemiseDictionaryWords(benchmark::State& state) {
  const Lexicon lexicon = large_lexicon();
  const PronunciationMap dict;
  std::size_t bytes = 0;
  const std::vector<Piece> pieces = buffer_of(common_words(), bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(phonemise(pieces, lexicon, dict, Accent{}, 510, keep_all));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel("goal >= 5 MB/s");
}
BENCHMARK(BM_PhonemiseDictionaryWords);

void BM_PhonemiseDictionaryWordsNewYork(benchmark::State& state) {
  const Lexicon lexicon = large_lexicon();
  const PronunciationMap dict;
  std::size_t bytes = 0;
  const std::vector<Piece> pieces = buffer_of(common_words(), bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        phonemise(pieces, lexicon, dict, Accent{Accent::NewYork}, 510, keep_all));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PhonemiseDictionaryWordsNewYork);

// One unknown word of 100,000 letters: the compound split must not try
// parts that no key can match.
void BM_PhonemiseLongWord(benchmark::State& state) {
  const Lexicon lexicon = large_lexicon();
  const PronunciationMap dict;
  std::string word;
  while (word.size() < 100000) word += "sunflowerpot";
  std::size_t bytes = 0;
  const std::vector<Piece> pieces = buffer_of({word}, bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(phonemise(pieces, lexicon, dict, Accent{}, 510, keep_all));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel("goal: well under 1 s per iteration");
}
BENCHMARK(BM_PhonemiseLongWord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::frontend

BENCHMARK_MAIN();
