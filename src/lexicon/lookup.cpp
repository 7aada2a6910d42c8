// The full dictionary question: a word in its case forms, or a listed stem
// with a contraction or an ending attached.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lexicon/case_forms.h"
#include "lexicon/lexicon.h"
#include "platform/text.h"

namespace corvane {

namespace {

constexpr std::string_view kTypographicApostrophe = "\u2019";

bool is_mark(char32_t c) { return c == U'\u02C8' || c == U'\u02CC' || c == U'\u02D0'; }

// The last character of a pronunciation that is not a stress or length mark,
// or 0 when there is none.
char32_t last_sound(std::string_view phonemes) {
  // Steps back one character at a time, so for "siː" the length mark is passed over and i is
  // returned.
  std::size_t end = phonemes.size();
  while (end > 0) {
    const std::size_t start = text::previous_char_start(phonemes, end);
    std::size_t pos = start;
    char32_t c = text::next_char(phonemes, pos);
    if (!is_mark(c)) return c;
    end = start;
  }
  return 0;
}

// The view leaves out the literal's terminator, so the 0 that last_sound gives for no sound is in
// no set, and add_s and add_ed fall to their last branch.
bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != set.npos; }

// The stems of an inflected verb are verbs; a plural's stem keeps its role.
Role stem_role(Role role) {
  switch (role) {
    case Role::Default:
    case Role::Noun:
      return role;
    case Role::Verb:
    case Role::PastTense:
    case Role::PastParticiple:
      break;
  }
  return Role::Verb;
}

struct Contraction {
  std::string_view ending;
  std::string_view appended;  // empty: the -s ending by the stem's last sound
};

constexpr std::array<Contraction, 6> kContractions = {{
    {"'ll", "l"},
    {"'ve", "v"},
    {"'re", "\u0279"},
    {"'d", "d"},
    {"'s", ""},
    {"s'", ""},
}};

bool is_vowel_letter(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// runn gives run, stopp gives stop; a doubled vowel, two different
// characters or a non-ASCII ending give none.
std::optional<std::string_view> undoubled(std::string_view stem) {
  std::size_t n = stem.size();
  if (n < 2) return std::nullopt;
  char last = stem[n - 1];
  if (static_cast<unsigned char>(last) >= 0x80 || stem[n - 2] != last || is_vowel_letter(last))
    return std::nullopt;
  return stem.substr(0, n - 1);
}

// Endings are a few bytes: compared in place, they cost no library call.
constexpr bool has_ending(std::string_view w, std::string_view ending) {
  if (w.size() < ending.size()) return false;
  const std::size_t start = w.size() - ending.size();
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (w[start + i] != ending[i]) return false;
  }
  return true;
}

// Needs bytes to be at most w.size(), or the subtraction wraps; callers test the ending first.
std::string_view without(std::string_view w, std::size_t bytes) {
  return w.substr(0, w.size() - bytes);
}

// How a stem is made once an ending is cut off.
enum class Stem : std::uint8_t {
  Bare,       // walked: walk
  PlusE,      // hoped: hope
  Undoubled,  // stopped: stop
  PlusY,      // tried: try
};

struct StemRule {
  std::string_view ending;
  Stem stem;
};

// Each list in the order its stems are tried.
constexpr std::array<StemRule, 3> S_STEMS = {{
    {"ies", Stem::PlusY},
    {"es", Stem::Bare},
    {"s", Stem::Bare},
}};
constexpr std::array<StemRule, 4> ED_STEMS = {{
    {"ed", Stem::Bare},
    {"ed", Stem::PlusE},
    {"ed", Stem::Undoubled},
    {"ied", Stem::PlusY},
}};
constexpr std::array<StemRule, 3> ING_STEMS = {{
    {"ing", Stem::Bare},
    {"ing", Stem::PlusE},
    {"ing", Stem::Undoubled},
}};

// The characters a rule takes off a word: its ending, less a letter put
// back, or with the doubled consonant. The endings are ASCII, so their
// bytes are their characters.
constexpr std::size_t removed_by(const StemRule& rule) {
  switch (rule.stem) {
    case Stem::Bare:
      return rule.ending.size();
    case Stem::Undoubled:
      return rule.ending.size() + 1;
    case Stem::PlusE:
    case Stem::PlusY:
      break;
  }
  return rule.ending.size() - 1;
}

// The most characters any ending takes off a word, contractions included.
constexpr std::size_t LONGEST_ENDING = [] {
  std::size_t most = 0;
  for (const Contraction& contraction : kContractions) {
    most = std::max(most, contraction.ending.size());
  }
  for (std::span<const StemRule> rules :
       {std::span<const StemRule>(S_STEMS), std::span<const StemRule>(ED_STEMS),
        std::span<const StemRule>(ING_STEMS)}) {
    for (const StemRule& rule : rules) most = std::max(most, removed_by(rule));
  }
  return most;
}();

// The stem that `rule` makes of `w`, or none when `w` lacks the rule's
// ending or has no doubled consonant to undo.
std::optional<std::string_view> stem_text(std::string_view w, const StemRule& rule,
                                          lexicon::Scratch& built) {
  if (!has_ending(w, rule.ending)) return std::nullopt;
  const std::string_view cut = without(w, rule.ending.size());
  switch (rule.stem) {
    case Stem::Bare:
      return cut;
    case Stem::PlusE:
      return built.assign(cut, "e");
    case Stem::PlusY:
      return built.assign(cut, "y");
    case Stem::Undoubled:
      break;
  }
  return undoubled(cut);
}

}  // namespace

std::optional<std::string> Lexicon::lookup(std::string_view word, Role role) const {
  if (auto found = lookup_cased(word, role)) return found;

  lexicon::Scratch lower_scratch;
  std::string_view lower = lexicon::lowered(word, lower_scratch);
  lexicon::Scratch apostrophe_scratch;
  std::string_view w = lower;
  if (lower.find(kTypographicApostrophe) != lower.npos) {
    std::string straight;
    straight.reserve(lower.size());
    for (std::size_t at = 0; at < lower.size();) {
      if (lower.substr(at).starts_with(kTypographicApostrophe)) {
        straight += '\'';
        at += kTypographicApostrophe.size();
      } else {
        straight += lower[at++];
      }
    }
    w = apostrophe_scratch.take(std::move(straight));
    if (auto found = lookup_cased(w, role)) return found;
  }

  const Role r = stem_role(role);
  const std::size_t n = w.size();

  for (const Contraction& contraction : kContractions) {
    if (!w.ends_with(contraction.ending)) continue;
    if (auto stem = lookup_cased(without(w, contraction.ending.size()), r)) {
      if (contraction.appended.empty()) return add_s(*stem);
      stem->append(contraction.appended);
      return stem;
    }
  }
  if (n <= 3) return std::nullopt;

  lexicon::Scratch built;
  const auto stem_entry = [&](const StemRule& rule) -> std::optional<std::string> {
    const std::optional<std::string_view> stem = stem_text(w, rule, built);
    if (!stem) return std::nullopt;
    return lookup_cased(*stem, r);
  };

  for (const StemRule& rule : S_STEMS) {
    // The bare -s never follows another s: "class" is no plural of "clas".
    if (rule.ending.size() == 1 && w[n - 2] == 's') continue;
    if (auto stem = stem_entry(rule)) return add_s(*stem);
  }
  if (n == 4) return std::nullopt;

  if (w.ends_with("ed")) {
    for (const StemRule& rule : ED_STEMS) {
      if (auto stem = stem_entry(rule)) return add_ed(*stem);
    }
    return std::nullopt;
  }
  if (n <= 5) return std::nullopt;

  if (w.ends_with("ing")) {
    for (const StemRule& rule : ING_STEMS) {
      if (auto stem = stem_entry(rule)) {
        stem->append("\u026A\u014B");
        return stem;
      }
    }
  }
  return std::nullopt;
}

std::size_t Lexicon::longest_ending() { return LONGEST_ENDING; }

// The vowel that separates an ending from a stem ending in a like sound.
static std::string_view variety_vowel(bool british) { return british ? "\u026A" : "\u1D7B"; }

// A stem ending in s, such as "box", takes the separating vowel and z; one ending in t, such as
// "cat", takes s; one ending in g, such as "dog", takes z.
std::string Lexicon::add_s(std::string_view stem) const {
  char32_t last = last_sound(stem);
  std::string out(stem);
  if (is_one_of(last, U"sz\u0283\u0292\u02A7\u02A4")) {
    out += variety_vowel(british_);
    out += 'z';
  } else if (is_one_of(last, U"ptkf\u03B8")) {
    out += 's';
  } else {
    out += 'z';
  }
  return out;
}

// Likewise "want" takes the vowel and d, "stop" takes t, and "beg" takes d.
std::string Lexicon::add_ed(std::string_view stem) const {
  char32_t last = last_sound(stem);
  std::string out(stem);
  if (is_one_of(last, U"td")) {
    out += variety_vowel(british_);
    out += 'd';
  } else if (is_one_of(last, U"pkf\u03B8s\u0283\u02A7")) {
    out += 't';
  } else {
    out += 'd';
  }
  return out;
}

}  // namespace corvane
