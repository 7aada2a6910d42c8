// Reading and writing a document shaped like a large pronunciation
// dictionary: one object of about 200,000 words, most mapped to their
// phonemes, about one in ten to an object of phonemes by part of speech.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "platform/json.h"

namespace {

using corvane::json::Value;

// Whole UTF-8 strings, most of them more than one byte long. Picking by entry and not by byte
// means a character is never cut in half.
const char* const kPhonemes[] = {"ɑ", "æ", "ə", "ɛ", "ɪ", "i", "ʊ", "u", "ʌ", "ɔ", "ˈ", "ˌ",
                                 "b", "d", "f", "ɡ", "h", "k", "l", "m", "n", "ŋ", "p", "ɹ",
                                 "s", "ʃ", "t", "θ", "ð", "v", "w", "j", "z", "ʒ", "A", "I"};
const char* const kTags[] = {"DEFAULT", "VERB", "NOUN", "ADJ", "None"};

// The number in front has six digits for each index used here, 100000 to 299999, so comparing keys
// as text gives the same order as comparing the numbers.
std::string word(std::mt19937& random, int index) {
  std::uniform_int_distribution<int> length(2, 10);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string w;
  for (int i = length(random); i > 0; --i) w.push_back(static_cast<char>(letter(random)));
  // Unique and in ascending order, as dictionary files are written.
  w = std::to_string(100000 + index) + w;
  return w;
}

// Two to nine entries joined, with repeats allowed.
std::string phonemes(std::mt19937& random) {
  std::uniform_int_distribution<int> length(2, 9);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPhonemes) - 1);
  std::string p;
  for (int i = length(random); i > 0; --i) p += kPhonemes[pick(random)];
  return p;
}

std::string dictionary_document(bool shuffled) {
  // One fixed seed for both forms. The shuffle draws from it only after the members are made, so
  // both documents hold the same members and have the same length.
  std::mt19937 random(2024);
  std::vector<std::string> members;
  for (int i = 0; i < 200000; ++i) {
    std::string member = "\"" + word(random, i) + "\": ";
    // Indices 3, 13, 23 and so on get an object, which spreads the 20,000 of them evenly through
    // the document.
    if (i % 10 == 3) {
      member += "{";
      const int tags = 2 + i % 2;
      for (int t = 0; t < tags; ++t) {
        if (t > 0) member += ", ";
        member += std::string("\"") + kTags[t] + "\": \"" + phonemes(random) + "\"";
      }
      member += "}";
    } else {
      member += "\"" + phonemes(random) + "\"";
    }
    members.push_back(std::move(member));
  }
  // Moves whole members, so each key keeps its value.
  if (shuffled) std::shuffle(members.begin(), members.end(), random);
  std::string text = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The separator goes before each member but the first, because JSON allows no comma after the
    // last.
    text += i == 0 ? "\n  " : ",\n  ";
    text += members[i];
  }
  text += "\n}\n";
  return text;
}

// Times the reading alone: dropping the value afterwards is paused out.
void parse_document(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // On the heap so that reset below can destroy it at a chosen moment, while the clock is
    // stopped.
    auto value = std::make_unique<corvane::Result<Value>>(corvane::json::parse(text));
    // Marks the run as failed but does not leave the body; the loop ends at its next check.
    if (!value->ok()) state.SkipWithError(value->error().c_str());
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    value.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_ParseDictionary(benchmark::State& state) {
  // Static, as the library may call this function several times and the document should be built
  // once.
  static const std::string text = dictionary_document(false);
  parse_document(state, text);
}
BENCHMARK(BM_ParseDictionary)->Unit(benchmark::kMillisecond);

// Keys out of order make the reader sort them.
void BM_ParseShuffledDictionary(benchmark::State& state) {
  static const std::string text = dictionary_document(true);
  parse_document(state, text);
}
BENCHMARK(BM_ParseShuffledDictionary)->Unit(benchmark::kMillisecond);

void BM_WriteDictionary(benchmark::State& state) {
  // Parsed once and outside the loop, so only the writing is timed.
  static const Value value = corvane::json::parse(dictionary_document(false)).value();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = corvane::json::write_compact(value);
    // The rate counts bytes written. Compact output lacks the document's line breaks and indents,
    // so the input length would overstate it.
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
