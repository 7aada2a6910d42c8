// Text frontend speed: ordinary prose against a dictionary of real size must
// go through at least 1 MB of text a second on one core, and a megabyte of
// unclosed "[" or "{" must take well under a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frontend/prepare.h"

namespace corvane::frontend {
namespace {

constexpr std::size_t TEXT_BYTES = 1 << 20;
constexpr std::size_t DICTIONARY_WORDS = 100000;

struct Syllable {
  const char* letters;
  const char* phonemes;
};

constexpr Syllable SYLLABLES[] = {
    {"ba", "bæ"},   {"con", "kɑn"}, {"der", "dəɹ"}, {"fi", "fI"},   {"gen", "ʤɛn"}, {"har", "hɑɹ"},
    {"in", "ɪn"},   {"ka", "kA"},   {"lo", "lO"},   {"man", "mæn"}, {"ni", "ni"},   {"or", "ɔɹ"},
    {"per", "pəɹ"}, {"qui", "kwi"}, {"ros", "ɹɑs"}, {"sta", "stA"}, {"ter", "təɹ"}, {"un", "ʌn"},
    {"vel", "vɛl"}, {"wor", "wɜɹ"}, {"ex", "ɛks"},  {"ty", "ti"},   {"zen", "zɛn"}, {"shi", "ʃi"},
};

// Common words first, so that drawing low indices more often gives prose
// its usual mix of short frequent words and rarer long ones.
constexpr const char* COMMON_WORDS[][2] = {
    {"the", "ðə"},
    {"of", "ʌv"},
    {"and", "ænd"},
    {"to", "tu"},
    {"a", "ɐ"},
    {"in", "ɪn"},
    {"is", "ɪz"},
    {"it", "ɪt"},
    {"that", "ðæt"},
    {"was", "wʌz"},
    {"he", "hi"},
    {"for", "fɔɹ"},
    {"on", "ɑn"},
    {"are", "ɑɹ"},
    {"with", "wɪð"},
    {"as", "æz"},
    {"his", "hɪz"},
    {"they", "ðA"},
    {"be", "bi"},
    {"at", "æt"},
    {"one", "wʌn"},
    {"have", "hæv"},
    {"this", "ðɪs"},
    {"from", "fɹʌm"},
    {"or", "ɔɹ"},
    {"had", "hæd"},
    {"by", "bI"},
    {"not", "nɑt"},
    {"but", "bʌt"},
    {"what", "wʌt"},
    {"five", "fIv"},
    {"twenty", "twɛnti"},
    {"kilometers", "kəlɑməɾəɹz"},
    {"nineteen", "nIntin"},
    {"eighty-four", "Ati fɔɹ"},
    {"eighty", "Ati"},
    {"four", "fɔɹ"},
    {"mister", "mɪstəɹ"},
};

// A dictionary of made-up words with stressed phonemes, the size of the
// real one.
std::vector<std::string> make_words(lexicon::Dictionary& gold) {
  std::vector<std::string> words;
  for (const auto& [word, phonemes] : COMMON_WORDS) {
    gold.emplace(word, Entry{std::string(phonemes)});
    words.emplace_back(word);
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> syllable(0, std::size(SYLLABLES) - 1);
  std::uniform_int_distribution<int> length(1, 4);
  while (gold.size() < DICTIONARY_WORDS) {
    std::string word;
    std::string phonemes;
    int n = length(random);
    for (int i = 0; i < n; ++i) {
      const Syllable& s = SYLLABLES[syllable(random)];
      word += s.letters;
      if (i == 0) phonemes += "ˈ";
      phonemes += s.phonemes;
    }
    if (gold.emplace(word, Entry{phonemes}).second) words.push_back(word);
  }
  return words;
}

// Sentences of dictionary words with capitals, commas, numbers, an
// abbreviation now and then, and paragraphs.
std::string make_prose(const std::vector<std::string>& words) {
  std::mt19937 random(11);
  std::geometric_distribution<std::size_t> rank(0.002);
  std::uniform_int_distribution<int> sentence_length(5, 20);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  int sentences = 0;
  while (text.size() < TEXT_BYTES) {
    int n = sentence_length(random);
    for (int i = 0; i < n; ++i) {
      std::string word = words[rank(random) % words.size()];
      int roll = percent(random);
      if (roll < 2)
        word = "5 km";
      else if (roll < 3)
        word = "1984";
      else if (roll < 4)
        word = "Mr. " + word;
      if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      text += word;
      text += i + 1 == n ? (percent(random) < 10 ? "?" : ".") : (percent(random) < 8 ? "," : "");
      text += ' ';
    }
    if (++sentences % 6 == 0) text += "\n\n";
  }
  return text;
}

const Keep& keep_all() {
  static const Keep keep = [](char32_t) { return true; };
  return keep;
}

void run(benchmark::State& state, const std::string& text, const Lexicon& lexicon) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(prepare(text, lexicon, {}, Accent{}, 510, keep_all()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PrepareProse(benchmark::State& state) {
  static lexicon::Dictionary gold;
  static const std::vector<std::string> words = make_words(gold);
  static const Lexicon lexicon(gold, {}, false);
  static const std::string text = make_prose(words);
  run(state, text, lexicon);
  state.SetLabel("goal >= 1 MB/s");
}
BENCHMARK(BM_PrepareProse)->Unit(benchmark::kMillisecond);

void BM_PrepareOpeners(benchmark::State& state, char opener) {
  static const Lexicon lexicon;
  run(state, std::string(TEXT_BYTES, opener), lexicon);
  state.SetLabel("goal: well under a second for 1 MB");
}
BENCHMARK_CAPTURE(BM_PrepareOpeners, brackets, '[')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareOpeners, braces, '{')->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::frontend

BENCHMARK_MAIN();
