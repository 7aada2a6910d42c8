// Letter-to-sound guessing speed: the goal is at least 2 million characters
// a second on ordinary words, and linear time on very long ones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rules/rules.h"

namespace {

const std::vector<std::string>& words() {
  static const std::vector<std::string> list = {
      "zorblatt",      "quintessence", "fliggerwump", "photograph", "knightly",   "schooling",
      "cameos",        "ideas",        "dishes",      "y'know",     "tho'",       "unbelievable",
      "threshold",     "mispronounce", "xylophone",   "guarantee",  "rhythmical", "whistling",
      "questionnaire", "Brooklyn",     "vouchsafed",  "strengths",  "eyeing",     "sugges"};
  return list;
}

void BM_GuessWords(benchmark::State& state) {
  std::size_t characters = 0;
  for (const std::string& w : words()) characters += w.size();
  for (auto _ : state) {
    for (const std::string& w : words()) benchmark::DoNotOptimize(corvane::rules::guess(w));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * characters));
  state.SetLabel("items = characters; goal >= 2M/s");
}
BENCHMARK(BM_GuessWords);

// Runs of one letter class make the run symbols # and : cover the whole
// word from every position; the time must stay linear in the length.
void BM_GuessLongWord(benchmark::State& state, const std::string& unit) {
  std::string word;
  while (word.size() < 100000) word += unit;
  for (auto _ : state) benchmark::DoNotOptimize(corvane::rules::guess(word));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * word.size()));
}
BENCHMARK_CAPTURE(BM_GuessLongWord, vowels, std::string("y"));
BENCHMARK_CAPTURE(BM_GuessLongWord, consonants, std::string("ls"));
BENCHMARK_CAPTURE(BM_GuessLongWord, syllables, std::string("cameos"));

}  // namespace

BENCHMARK_MAIN();
