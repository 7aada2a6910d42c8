// The full dictionary question: a word in its case forms, or a listed stem
// with a contraction or an ending attached.
#include <array>
#include <cstddef>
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

// No word ends in two of these, so the order of the rows doesn't matter.
const std::array<Contraction, 6> kContractions = {{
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

// Needs bytes to be at most w.size(), or the subtraction wraps; callers test the ending first.
std::string_view without(std::string_view w, std::size_t bytes) {
  return w.substr(0, w.size() - bytes);
}

}  // namespace

// Tries the whole word first, so a listed form beats a built one. After that each step strips an
// ending, looks up the rest with the stem's role and adds the ending's sound to what it finds.
std::optional<std::string> Lexicon::lookup(std::string_view word, Role role) const {
  if (auto found = lookup_cased(word, role)) return found;

  lexicon::Scratch lower_scratch;
  std::string_view lower = lexicon::lowered(word, lower_scratch);
  lexicon::Scratch apostrophe_scratch;
  // Endings are stripped from the lowercase form; lookup_cased still reaches a capitalised stem,
  // so "Paris's" finds "Paris" by way of "paris".
  std::string_view w = lower;
  if (lower.find(kTypographicApostrophe) != lower.npos) {
    std::string straight;
    straight.reserve(lower.size());
    for (std::size_t at = 0; at < lower.size();) {
      // Copying the other bytes singly is enough, since in UTF-8 a whole character can't match in
      // the middle of another.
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
      // Both "dog's" and "dogs'" come down to "dog", whose last sound then picks the ending.
      if (contraction.appended.empty()) return add_s(*stem);
      stem->append(contraction.appended);
      return stem;
    }
  }
  // Keeps short words such as "gas" from being read as a stem with an ending.
  if (n <= 3) return std::nullopt;

  lexicon::Scratch built;
  if (w.ends_with("ies")) {
    if (auto stem = lookup_cased(built.assign(without(w, 3), "y"), r)) return add_s(*stem);
  }
  // "boxes" is settled here by "box"; "makes" finds no "mak" and goes on to the next step, which
  // tries "make".
  if (w.ends_with("es")) {
    if (auto stem = lookup_cased(without(w, 2), r)) return add_s(*stem);
  }
  // The test for a second s keeps "bless" from being read as a plural of "bles".
  if (w.ends_with("s") && w[n - 2] != 's') {
    if (auto stem = lookup_cased(without(w, 1), r)) return add_s(*stem);
  }
  // From here on a stem has at least three bytes, so "used" isn't taken for "us" with an ending.
  if (n == 4) return std::nullopt;

  if (w.ends_with("ed")) {
    std::string_view stem = without(w, 2);
    if (auto found = lookup_cased(stem, r)) return add_ed(*found);
    // "baked" needs the e put back, "stopped" the doubled letter removed, and "replied" the y
    // restored further down.
    if (auto found = lookup_cased(built.assign(stem, "e"), r)) return add_ed(*found);
    if (auto single = undoubled(stem)) {
      if (auto found = lookup_cased(*single, r)) return add_ed(*found);
    }
    if (w.ends_with("ied")) {
      if (auto found = lookup_cased(built.assign(without(w, 3), "y"), r)) return add_ed(*found);
    }
    return std::nullopt;
  }
  // The same three-byte minimum for -ing: "bring" isn't split.
  if (n <= 5) return std::nullopt;

  if (w.ends_with("ing")) {
    std::string_view stem = without(w, 3);
    std::optional<std::string> found = lookup_cased(stem, r);
    if (!found) found = lookup_cased(built.assign(stem, "e"), r);
    if (!found) {
      if (auto single = undoubled(stem)) found = lookup_cased(*single, r);
    }
    // This ending sounds the same after every stem, so unlike -s and -ed it needs no look at the
    // last sound.
    if (found) found->append("\u026A\u014B");
    return found;
  }
  return std::nullopt;
}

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
