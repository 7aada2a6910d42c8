/*
 * Turns the word pieces of one sentence buffer into phoneme strings and passes them to the chunk
 * cutter. The work runs in passes over one list with an entry per word piece: each word is
 * pronounced, filtered and, if emphasised, stressed; then "the" is settled; then the accent is
 * applied. Index i names the same word in the lowercased context, the pronunciations and the given
 * flags, so none of them may skip a word the others keep. The last two passes look ahead at the
 * next word's phonemes, so the first must have finished.
 */
#include "frontend/phonemise.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "frontend/chunks.h"
#include "platform/text.h"
#include "rules/rules.h"

namespace corvane::frontend {
namespace {

constexpr std::string_view PRIMARY = "ˈ";
constexpr std::string_view SECONDARY = "ˌ";

// Words up to this many characters try every compound split; longer ones
// skip the parts that no dictionary key can match.
constexpr std::size_t LONG_WORD = 64;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Replaced text is not scanned again, so `to` may contain `from`. `from` must not be empty: the
// scan advances by its length and would never end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  out.append(text, start);
  return out;
}

std::string keep_only(std::string_view phonemes, const Keep& keep) {
  std::string kept;
  kept.reserve(phonemes.size());
  for (std::size_t pos = 0; pos < phonemes.size();) {
    const std::size_t start = pos;
    if (keep(text::next_char(phonemes, pos))) kept.append(phonemes, start, pos - start);
  }
  return kept;
}

// The first character after any leading stress marks is a vowel.
bool starts_with_vowel(std::string_view phonemes) {
  for (std::size_t pos = 0; pos < phonemes.size();) {
    const char32_t c = text::next_char(phonemes, pos);
    if (c != U'ˈ' && c != U'ˌ') return rules::is_vowel(c);
  }
  return false;
}

// The result is a view into `value`, so the caller copies it if it must outlive the dictionary
// entry. A value of slashes alone becomes empty.
std::string_view strip_slashes(std::string_view value) {
  while (!value.empty() && value.front() == '/') value.remove_prefix(1);
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  return value;
}

bool is_acronym(std::string_view text) {
  return text.size() >= 2 && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The one character of a text of exactly one character.
std::optional<char32_t> only_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t c = text::next_char(text, pos);
  if (pos != text.size()) return std::nullopt;
  return c;
}

// `guessed` marks a compound split or a rule-based guess and travels on to the chunk cutter.
// `given` marks phonemes that came with the piece, which the accent pass leaves alone.
struct Pronounced {
  std::string phonemes;
  bool guessed = false;
  bool given = false;
};

// One sentence buffer being pronounced.
class Sentence {
 public:
  // The default tense is fixed once for the whole buffer: "yesterday" anywhere in it makes the
  // verb after "they" past tense, even when it comes last.
  Sentence(const std::vector<Piece>& pieces, const Lexicon& lexicon, const PronunciationMap& dict)
      : lexicon_(lexicon), dict_(dict), context_(lowercase_words(pieces)) {
    const bool past = std::any_of(context_.begin(), context_.end(),
                                  [](const std::string& w) { return listed(TENSE_WORDS, w); });
    tense_default_ = past ? Role::PastTense : Role::Verb;
  }

  // The index is signed so that the first word can ask for i - 1 and i - 2. Outside the sentence
  // the answer is an empty word, which is in none of the word lists.
  std::string_view context(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < context_.size() ? std::string_view(context_[i])
                                                                   : std::string_view();
  }

  // The first source that answers wins, so a dictionary entry overrides both the spell flag and
  // the acronym test. `i` must be the word's position among the word pieces, not among all pieces.
  Pronounced pronounce(const Piece::Word& word, std::size_t i) {
    if (word.phonemes) return {*word.phonemes, false, true};
    const std::string& text = word.text;
    const std::string& lower = context_[i];
    if (auto found = dict_.find(text); found != dict_.end()) {
      return {std::string(strip_slashes(found->second))};
    }
    if (auto found = dict_.find(lower); found != dict_.end()) {
      return {std::string(strip_slashes(found->second))};
    }
    const bool british = lexicon_.british();
    if (word.spell) return {join_spelled(letter_name(text, british))};
    // Capitals are looked up as a word only if the lexicon finds them as written and not in
    // lowercase. If it finds both "IT" and "it", the capitals are spelled out.
    if (is_acronym(text) &&
        !(lexicon_.lookup(text, Role::Default) && !lexicon_.lookup(lower, Role::Default))) {
      return {join_spelled(letter_name(text, british))};
    }
    if (lower == "a") {
      // Only a capital "A" that ends the sentence without also starting it is the letter name, as
      // in "vitamin A"; otherwise it is the article.
      const bool stressed = text == "A" && i >= 1 && context(i + 1).empty();
      return {stressed ? "ˈA" : "ɐ"};
    }
    if (auto c = only_character(text); c && text::is_alphabetic(*c) && lower != "i") {
      return {join_spelled(letter_name(text, british))};
    }
    const auto at = static_cast<std::ptrdiff_t>(i);
    const Role role =
        choose_role(lower, context(at - 1), context(at - 2), context(at + 1), tense_default_);
    if (auto found = lexicon_.lookup(text, role)) return {std::move(*found)};
    if (auto compound = split_compound(lower)) return {std::move(*compound), true};
    std::string guessed = rules::guess(text);
    // The guess takes no accent, so British gets the same two changes that separate the columns
    // for "o" and "r" in LETTER_NAMES.
    if (british) guessed = replace_all(replace_byte(guessed, 'O', 'Q'), "ɑɹ", "ɑː");
    return {std::move(guessed), true};
  }

 private:
  // Two dictionary words, the longest left part first; the right part's
  // primary stresses become secondary.
  std::optional<std::string> split_compound(std::string_view lower) {
    std::vector<std::size_t> starts;  // byte offset of every character, then the end
    for (std::size_t pos = 0; pos < lower.size(); text::next_char(lower, pos)) {
      starts.push_back(pos);
    }
    const std::size_t n = starts.size();
    starts.push_back(lower.size());
    // Each part needs at least three characters, so six is the shortest word that can split, and
    // only as 3 + 3.
    if (n <= 5) return std::nullopt;
    std::size_t highest = n - 3;
    std::size_t lowest = 3;
    if (n > LONG_WORD) {
      // Both parts must be found, so neither may be longer than a part that
      // some key can match; this keeps a very long word linear.
      const std::size_t longest = longest_part();
      highest = std::min(highest, longest);
      // The right part has n - k characters, which bounds k from below. With n = 100 and longest =
      // 60, k runs from 60 to 40; with longest = 40 the range is empty and nothing is looked up.
      // The test also keeps the unsigned subtraction from wrapping.
      if (n > longest) lowest = std::max(lowest, n - longest);
    }
    for (std::size_t k = highest; k >= lowest && k >= 3; --k) {
      const std::string_view left = lower.substr(0, starts[k]);
      auto left_found = lexicon_.lookup(left, Role::Default);
      if (!left_found) continue;
      auto right_found = lexicon_.lookup(lower.substr(starts[k]), Role::Default);
      if (!right_found) continue;
      return *left_found + replace_all(*right_found, PRIMARY, SECONDARY);
    }
    return std::nullopt;
  }

  // The most characters a word can have and still be found: a key has at
  // least as many bytes as characters, a stem drops at most the longest
  // ending, and case forms and the typographic apostrophe never shorten it.
  std::size_t longest_part() const { return lexicon_.longest_word() + Lexicon::longest_ending(); }

  const Lexicon& lexicon_;
  const PronunciationMap& dict_;
  std::vector<std::string> context_;
  Role tense_default_ = Role::Verb;
};

// A primary stress already present is enough. Otherwise the first secondary stress is promoted,
// and only a word with no mark at all is left to the rules.
std::string emphasise(std::string phonemes) {
  if (phonemes.find(PRIMARY) != std::string::npos) return phonemes;
  if (const std::size_t at = phonemes.find(SECONDARY); at != std::string::npos) {
    return phonemes.replace(at, SECONDARY.size(), PRIMARY);
  }
  return rules::stress(phonemes);
}

}  // namespace

std::vector<std::string> lowercase_words(const std::vector<Piece>& pieces) {
  std::vector<std::string> words;
  for (const Piece& piece : pieces) {
    if (const Piece::Word* word = piece.word()) words.push_back(text::to_lower(word->text));
  }
  return words;
}

Role choose_role(std::string_view word, std::string_view previous, std::string_view before_previous,
                 std::string_view next, Role tense_default) {
  // Must come before the list tests: in "is used to" the auxiliary "is" would otherwise make
  // "used" a past participle.
  if (word == "used" && next == "to") return Role::PastTense;
  if (listed(DETERMINER_WORDS, previous)) return Role::Noun;
  if (listed(AUXILIARY_WORDS, previous)) return Role::PastParticiple;
  if (listed(MODAL_WORDS, previous)) return Role::Verb;
  // An adverb between a pronoun and its verb does not hide the pronoun.
  const std::string_view subject = previous.ends_with("ly") ? before_previous : previous;
  if (listed(THIRD_PERSON_PRONOUNS, subject)) return Role::PastTense;
  if (listed(OTHER_PRONOUNS, subject)) return tense_default;
  return Role::Default;
}

std::vector<std::string_view> letter_name(std::string_view word, bool british) {
  std::vector<std::string_view> names;
  for (char c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') continue;
    // The table is indexed by position and its `letter` field is not consulted, so its rows must
    // stay in alphabetical order.
    const LetterName& name = LETTER_NAMES[c - 'a'];
    names.push_back(british ? name.british : name.american);
  }
  return names;
}

std::string join_spelled(const std::vector<std::string_view>& names) {
  std::string joined;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // For "TV", "tˈi" and "vˈi" join as "tˌivˈi", leaving the main stress on the last letter.
    joined +=
        k + 1 < names.size() ? replace_all(names[k], PRIMARY, SECONDARY) : std::string(names[k]);
  }
  return joined;
}

// Works on bytes, so both characters must be ASCII; a byte from inside a longer UTF-8 character
// would corrupt the text.
std::string replace_byte(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::vector<Chunk> phonemise(const std::vector<Piece>& pieces, const Lexicon& lexicon,
                             const PronunciationMap& dict, Accent accent,
                             std::uint64_t max_phonemes, const Keep& keep) {
  Sentence sentence(pieces, lexicon, dict);
  Pronunciations pronunciations;
  std::vector<bool> given;
  for (const Piece& piece : pieces) {
    const Piece::Word* word = piece.word();
    if (!word) continue;
    // One entry is added per word, even if its phonemes end up empty, so the current size is this
    // word's index.
    Pronounced p = sentence.pronounce(*word, pronunciations.size());
    std::string phonemes = keep_only(p.phonemes, keep);
    if (word->emphasis) phonemes = emphasise(std::move(phonemes));
    pronunciations.emplace_back(std::move(phonemes), p.guessed);
    given.push_back(p.given);
  }

  // The article before a vowel sound; the next word is not yet rewritten
  // when its article is.
  for (std::size_t i = 0; i < pronunciations.size(); ++i) {
    if (sentence.context(static_cast<std::ptrdiff_t>(i)) != "the") continue;
    // Stress marks are skipped, so a next word starting "ˈæ" gives "ði"; a consonant, or no next
    // word, gives "ðə".
    const bool vowel_next =
        i + 1 < pronunciations.size() && starts_with_vowel(pronunciations[i + 1].first);
    pronunciations[i].first = vowel_next ? "ði" : "ðə";
  }

  if (accent.value != Accent::None) {
    for (std::size_t i = 0; i < pronunciations.size(); ++i) {
      if (given[i]) continue;
      // Going forward, the next word still has its phonemes from before the accent, so linking
      // does not depend on what the accent makes of them. A given word is not rewritten but still
      // counts as the next word.
      const bool linking =
          i + 1 < pronunciations.size() && starts_with_vowel(pronunciations[i + 1].first);
      pronunciations[i].first =
          keep_only(accent::apply(accent, sentence.context(static_cast<std::ptrdiff_t>(i)),
                                  pronunciations[i].first, linking),
                    keep);
    }
  }

  return cut_chunks(pieces, pronunciations, max_phonemes);
}

}  // namespace corvane::frontend
