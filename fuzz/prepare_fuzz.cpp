// The text frontend on arbitrary text, with either variety's dictionaries,
// with and without the accent and a user pronunciation map. The first byte
// chooses these; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "accent/accent.h"
#include "frontend/prepare.h"
#include "lexicon/lexicon.h"
#include "main/speaking.h"
#include "platform/text.h"

namespace {

using namespace corvane;

// The stand-in model's phoneme alphabet: the characters a chunk may keep.
constexpr std::u32string_view VOCABULARY =
    U";:,.!?—…\"()“” AIOQWYabcdefghijklmnopqrstuvwxyzæçðŋɐɑɒɔəɚɛɜɡɪɹɾʃʊʌʒʔʤʧθᵊᵻˈˌː";

bool in_vocabulary(char32_t c) { return VOCABULARY.find(c) != VOCABULARY.npos; }

Entry::Tagged read_tags(std::string_view present, std::string_view past) {
  return {{"DEFAULT", std::string(present)},
          {"VERB", std::string(present)},
          {"VBD", std::string(past)},
          {"VBN", std::string(past)},
          {"NOUN", std::nullopt}};
}

// A few words of each kind the frontend treats apart: plain, tagged, number
// words, capitalised and contracted ones, and words the accent rewrites.
lexicon::Dictionary gold_words(bool british) {
  const std::pair<const char*, const char*> american[] = {
      {"a", "ɐ"},
      {"the", "ðə"},
      {"and", "ˈænd"},
      {"bad", "bˈæd"},
      {"man", "mˈæn"},
      {"car", "kˈɑɹ"},
      {"water", "wˈɔɾəɹ"},
      {"talk", "tˈɔk"},
      {"coffee", "kˈɔfi"},
      {"bird", "bˈɜɹd"},
      {"go", "ɡˈO"},
      {"now", "nˈW"},
      {"can't", "kˈænt"},
      {"Paris", "pˈɛɹɪs"},
      {"NASA", "nˈæsə"},
      {"I", "ˈI"},
      {"zero", "zˈɪɹO"},
      {"one", "wˈʌn"},
      {"two", "tˈu"},
      {"three", "θɹˈi"},
      {"five", "fˈIv"},
      {"ten", "tˈɛn"},
      {"twenty", "twˈɛnti"},
      {"hundred", "hˈʌndɹəd"},
      {"thousand", "θˈWzənd"},
      {"point", "pˈYnt"},
      {"dollars", "dˈɑləɹz"},
      {"percent", "pəɹsˈɛnt"},
      {"run", "ɹˈʌn"},
      {"stop", "stˈɑp"},
      {"make", "mˈAk"},
      {"fire", "fˈIəɹ"},
  };
  const std::pair<const char*, const char*> british_only[] = {
      {"car", "kˈɑː"}, {"water", "wˈɔːtə"},   {"bird", "bˈɜːd"},
      {"go", "ɡˈəʊ"},  {"dollars", "dˈɒləz"}, {"fire", "fˈaɪə"},
  };
  lexicon::Dictionary gold;
  for (auto [word, phonemes] : american) gold.insert_or_assign(word, Entry{std::string(phonemes)});
  if (british) {
    for (auto [word, phonemes] : british_only) {
      gold.insert_or_assign(word, Entry{std::string(phonemes)});
    }
  }
  gold.insert_or_assign("read",
                        Entry{british ? read_tags("ɹˈiːd", "ɹˈɛd") : read_tags("ɹˈid", "ɹˈɛd")});
  return gold;
}

lexicon::Dictionary silver_words() {
  lexicon::Dictionary silver;
  silver.emplace("hello", Entry{std::string("həlˈO")});
  silver.emplace("banana", Entry{std::string("bənˈænə")});
  silver.emplace("go", Entry{std::string("ɡˈoʊ")});  // gold settles it first
  return silver;
}

// Values as a request may give them: wrapped in slashes or not, empty, or
// with characters outside the vocabulary.
frontend::PronunciationMap user_map() {
  return {{"hello", "/hɛlˈO/"}, {"zork", "zˈɔɹk"}, {"Paris", "pˈæɹɪs"},
          {"ABC", ""},          {"x", "//"},       {"café", "kæfˈA"},
          {"two words", "tˈu"}, {"go", "/ɡˈO1ɡ/"}, {"NYC", "ˌɛnwˌIsˈi"}};
}

struct Options {
  bool british;
  Accent accent;
  bool with_map;
};

// The service pairs the accent with the American dictionaries only.
Options options_of(std::uint8_t byte) {
  Options options{(byte & 1) != 0, Accent{}, (byte & 8) != 0};
  if (!options.british) {
    const unsigned accent = (byte >> 1) & 3;
    options.accent.value = accent == 1   ? Accent::NewYork
                           : accent == 2 ? Accent::NewYorkBroad
                                         : Accent::None;
  }
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Lexicon american(gold_words(false), silver_words(), false);
  static const Lexicon british(gold_words(true), silver_words(), true);
  static const frontend::PronunciationMap map = user_map();
  static const frontend::PronunciationMap no_map;
  static const frontend::Keep keep = in_vocabulary;
  if (size == 0) return 0;
  const Options options = options_of(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Requests and command lines reach the frontend as UTF-8 only.
  if (!text::is_valid_utf8(text)) return 0;
  (void)frontend::prepare(text, options.british ? british : american,
                          options.with_map ? map : no_map, options.accent, app::MAX_PHONEMES, keep);
  return 0;
}
