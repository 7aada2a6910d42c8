#include "accent/accent.h"

#include <array>
#include <cstddef>
#include <optional>

#include "platform/text.h"

namespace corvane {

namespace {

struct AccentName {
  std::string_view name;
  Accent::Value accent;
};

const std::array<AccentName, 7> kAccentNames = {{
    {"ny", Accent::NewYork},
    {"nyc", Accent::NewYork},
    {"new-york", Accent::NewYork},
    {"ny-broad", Accent::NewYorkBroad},
    {"nyc-broad", Accent::NewYorkBroad},
    {"new-york-broad", Accent::NewYorkBroad},
    {"brooklyn", Accent::NewYorkBroad},
}};

// The vowels of the phoneme alphabet and ɚ.
constexpr std::u32string_view ACCENT_VOWELS = U"AIOWYQaeiouæɐɑɒɔəɛɜɪʊʌᵊᵻɚ";
// The consonants before which æ is tensed.
constexpr std::u32string_view TENSERS = U"mnbdɡfθsʃ";
// Words whose æ is never tensed.
const std::array<std::string_view, 15> SHORT_A_WORDS = {
    "a",   "an",  "am",   "as",   "at",   "and",  "can",   "had",
    "has", "ran", "have", "that", "than", "swam", "began",
};

bool is_mark(char32_t c) { return c == U'ˈ' || c == U'ˌ' || c == U'ː'; }
bool is_accent_vowel(char32_t c) { return ACCENT_VOWELS.find(c) != ACCENT_VOWELS.npos; }
bool is_tenser(char32_t c) { return TENSERS.find(c) != TENSERS.npos; }

bool is_short_a_word(std::string_view word) {
  for (std::string_view listed : SHORT_A_WORDS)
    if (listed == word) return true;
  return false;
}

// The nearest position after `at` (or before it) whose character is not a mark.
std::optional<std::size_t> next_sound(const std::u32string& s, std::size_t at) {
  for (std::size_t i = at + 1; i < s.size(); ++i)
    if (!is_mark(s[i])) return i;
  return std::nullopt;
}

std::optional<std::size_t> previous_sound(const std::u32string& s, std::size_t at) {
  for (std::size_t i = at; i > 0; --i)
    if (!is_mark(s[i - 1])) return i - 1;
  return std::nullopt;
}

// æ is tensed before a tensing consonant that does not begin a syllable of
// its own, that is, one not followed by a vowel.
bool tenses_ash(const std::u32string& s, std::size_t at, std::string_view word) {
  if (is_short_a_word(word)) return false;
  auto next = next_sound(s, at);
  if (!next || !is_tenser(s[*next])) return false;
  auto after = next_sound(s, *next);
  return !after || !is_accent_vowel(s[*after]);
}

// What an r after a vowel leaves behind, or nothing when it stays.
std::optional<std::u32string_view> dropped_r(const std::u32string& s, std::size_t at,
                                             bool linking) {
  auto prev = previous_sound(s, at);
  if (!prev || !is_accent_vowel(s[*prev])) return std::nullopt;
  auto next = next_sound(s, at);
  if (next && is_accent_vowel(s[*next])) return std::nullopt;
  if (!next && linking) return std::nullopt;
  switch (s[*prev]) {
    case U'ɐ':
    case U'ə':
    case U'ᵊ':
      return U"";
    case U'ɑ':
    case U'ɜ':
      return U"ː";
    default:
      return U"ə";
  }
}

std::u32string new_york(std::string_view word, const std::u32string& in, bool linking) {
  std::u32string out;
  out.reserve(in.size() + 4);
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == U'æ' && tenses_ash(in, i, word)) {
      out += U"ɛə";
    } else if (c == U'ɔ') {
      auto next = next_sound(in, i);
      bool stays = next && (in[*next] == U'ɹ' || in[*next] == U'ə');
      out += stays ? U"ɔ" : U"ɔə";
    } else if (c == U'ɹ') {
      if (auto left = dropped_r(in, i, linking)) {
        out += *left;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Stopped th at the very start, and -ing said with n.
void broaden(std::string_view word, std::u32string& out) {
  if (!out.empty()) {
    if (out.front() == U'ð') {
      out.front() = U'd';
    } else if (out.front() == U'θ') {
      out.front() = U't';
    }
  }
  if (word.size() >= 5 && word.ends_with("ing") && out.ends_with(U"ɪŋ")) out.back() = U'n';
}

}  // namespace

Accent Accent::from_name(std::string_view name) {
  std::string normal = text::to_lower(text::trim(name));
  for (char& c : normal)
    if (c == ' ' || c == '_') c = '-';
  for (const AccentName& entry : kAccentNames)
    if (entry.name == normal) return Accent{entry.accent};
  return Accent{};
}

namespace accent {

std::string apply(Accent accent, std::string_view word, std::string_view phonemes, bool linking) {
  if (accent.value == Accent::None) return std::string(phonemes);
  std::u32string out = new_york(word, text::decode(phonemes), linking);
  if (accent.value == Accent::NewYorkBroad) broaden(word, out);
  return text::encode(out);
}

}  // namespace accent

}  // namespace corvane
