#include "frontend/split.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "frontend/normalise.h"
#include "frontend/tables.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

constexpr std::string_view PARAGRAPH_SEPARATOR = "\n\n";
constexpr float PARAGRAPH_PAUSE = 0.45f;

// Compared with a whole word, so the hyphen inside a compound is left alone.
constexpr std::array<std::string_view, 4> DASH_WORDS = {"—", "–", "--", "-"};
constexpr std::u32string_view LEADING_MARKS = U"\"'“‘([{«¡¿";
// The straight apostrophe is not in this set; core_and_suffix tests for it separately and cuts it
// off as well.
constexpr std::u32string_view TRAILING_MARKS = U".,!?;:\"”’)]}»…";
// The marks that may stand after a closing emphasis star.
constexpr std::u32string_view STAR_SKIP_MARKS = U".,!?;:\"”'’)";

// Words whose dot marks the abbreviation, not the end of a sentence.
constexpr std::array<std::string_view, 23> DOTTED_ABBREVIATIONS = {
    "mr",  "ms",  "dr",  "st",  "jr",  "sr",  "vs",   "mt",   "lt",   "rd",   "mrs",   "etc",
    "sgt", "gen", "col", "ave", "e.g", "i.e", "prof", "dept", "capt", "blvd", "approx"};

bool holds(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Takes the position by value, so next_char does not advance the caller's offset.
char32_t char_at(std::string_view s, std::size_t pos) { return text::next_char(s, pos); }

// A run of single letters between dots, as in U.S: every part cut at the
// dots (empty ones included) is exactly one alphabetic character.
bool is_initials(std::string_view core) {
  // A single letter without an inner dot is not a run, so the dot after "I" still ends its
  // sentence.
  if (core.find('.') == std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = core.find('.', start);
    std::string_view part = core.substr(start, dot == std::string_view::npos ? dot : dot - start);
    std::size_t pos = 0;
    // next_char moves pos past one character, so bytes left over mean a longer part: "U.S" passes,
    // "Ph.D" fails at "Ph" and "a..b" at its empty part.
    if (part.empty() || !text::is_alphabetic(text::next_char(part, pos)) || pos != part.size())
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Whether the dot that follows `core` belongs to it rather than ending a
// sentence.
bool keeps_dot(std::string_view core, std::optional<std::string_view> next) {
  std::string lower = text::to_lower(core);
  if (listed(DOTTED_ABBREVIATIONS, lower)) return true;
  // Looks at the raw next word: "No. 5" keeps its dot, while "no. (5" does not, because the
  // bracket comes first.
  if (lower == "no" && next && !next->empty() && text::is_digit(static_cast<char32_t>((*next)[0])))
    return true;
  return is_initials(core);
}

// The marker must be the very last piece: in "5, ms" the comma follows it, so "ms" is normalised
// like other words.
bool ends_with_number(const std::vector<Piece>& out) {
  if (out.empty()) return false;
  const Piece::Punct* punct = out.back().punct();
  return punct && punct->mark == NUMBER_CLOSE;
}

// Scanning back over the marks that may follow it, the word's last other
// character is a star.
bool closes_emphasis(std::string_view word) {
  std::size_t end = word.size();
  while (end > 0) {
    std::size_t start = text::previous_char_start(word, end);
    char32_t c = char_at(word, start);
    if (c == U'*') return true;
    if (!holds(STAR_SKIP_MARKS, c)) return false;
    end = start;
  }
  return false;
}

// A word that closes emphasis loses its first star, and the word is then
// `unstarred`.
bool without_closing_star(std::string_view& word, std::string& unstarred) {
  if (!closes_emphasis(word)) return false;
  unstarred = word;
  unstarred.erase(unstarred.find('*'), 1);
  word = unstarred;
  return true;
}

// Byte length of the leading marks that are split off the word.
std::size_t leading_marks_length(std::string_view word) {
  std::size_t lead = 0;
  while (lead < word.size()) {
    std::size_t at = lead;
    if (!holds(LEADING_MARKS, text::next_char(word, at))) break;
    lead = at;
  }
  return lead;
}

// The word without its leading marks, cut into its core and the marks
// split off its end.
std::pair<std::string_view, std::string_view> core_and_suffix(std::string_view rest) {
  std::size_t cut = rest.size();
  while (cut > 0) {
    std::size_t start = text::previous_char_start(rest, cut);
    char32_t c = char_at(rest, start);
    if (c != U'\'' && !holds(TRAILING_MARKS, c)) break;
    cut = start;
  }
  std::string_view core = rest.substr(0, cut);
  std::string_view suffix = rest.substr(cut);
  // A possessive plural keeps its apostrophe: dogs'.
  if (!suffix.empty() && suffix[0] == '\'' && !core.empty() && core.back() == 's') {
    core = rest.substr(0, cut + 1);
    suffix.remove_prefix(1);
  }
  return {core, suffix};
}

// A money amount with the next word's scale glued on, so that "$2.5 million"
// is read as "$2.5million" is and not as dollars and cents before the scale;
// with the marks split off the scale word, and whether it closes emphasis.
struct ScaledMoney {
  std::string core;
  std::string suffix;
  bool closes;
};

std::optional<ScaledMoney> scaled_money(std::string_view core,
                                        std::optional<std::string_view> next) {
  // A scale word that opens emphasis would say the amount with the wrong one.
  if (!next || next->starts_with('*') || !is_money_amount(core)) return std::nullopt;
  std::string_view word = *next;
  std::string unstarred;
  const bool closes = without_closing_star(word, unstarred);
  const auto [scale, suffix] = core_and_suffix(word);
  if (!is_scale_word(scale)) return std::nullopt;
  return ScaledMoney{std::string(core).append(scale), std::string(suffix), closes};
}

class Splitter {
 public:
  std::vector<Piece> run(const std::vector<Tok>& toks) {
    for (const Tok& tok : toks) {
      if (const auto* run = std::get_if<Tok::Text>(&tok.value)) {
        text_run(run->text);
      } else if (const auto* link = std::get_if<Tok::Link>(&tok.value)) {
        // The link text stays one word, neither split nor normalised, but takes on emphasis that
        // is still open.
        out_.push_back(Piece{Piece::Word{link->text, link->phonemes, emphasis_, false}});
      } else {
        out_.push_back(std::get<Piece>(tok.value));
      }
    }
    return std::move(out_);
  }

 private:
  void text_run(std::string_view run) {
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      std::size_t separator = run.find(PARAGRAPH_SEPARATOR, start);
      // Empty paragraphs get a pause too, but pauses do not add up: for four newlines the second
      // one meets an empty sentence buffer, and flush_sentence keeps the larger value, 0.45.
      if (!first) out_.push_back(Piece{Piece::Pause{PARAGRAPH_PAUSE}});
      paragraph(
          run.substr(start, separator == std::string_view::npos ? separator : separator - start));
      if (separator == std::string_view::npos) return;
      start = separator + PARAGRAPH_SEPARATOR.size();
    }
  }

  void paragraph(std::string_view text) {
    words_.clear();
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
      std::size_t at = pos;
      bool space = text::is_white_space(text::next_char(text, pos));
      if (space && word_start != std::string_view::npos) {
        words_.push_back(text.substr(word_start, at - word_start));
        word_start = std::string_view::npos;
      } else if (!space && word_start == std::string_view::npos) {
        word_start = at;
      }
    }
    if (word_start != std::string_view::npos) words_.push_back(text.substr(word_start));
    for (std::size_t i = 0; i < words_.size();) i += split_word(i);
  }

  std::optional<std::string_view> word_after(std::size_t i) const {
    return i + 1 < words_.size() ? std::optional(words_[i + 1]) : std::nullopt;
  }

  void punct(char32_t c) {
    // Marks without a mapping vanish here, among them "¡", "¿" and a straight apostrophe cut from
    // a word's edge.
    if (std::optional<char32_t> mark = normalise_punct(c))
      out_.push_back(Piece{Piece::Punct{*mark}});
  }

  void puncts(std::string_view marks) {
    std::size_t pos = 0;
    while (pos < marks.size()) punct(text::next_char(marks, pos));
  }

  // Splits the i-th word of the paragraph; gives the number of words it took,
  // two where a scale word joined a money amount.
  std::size_t split_word(std::size_t i) {
    std::string_view word = words_[i];
    if (word.size() > 1 && word[0] == '*') {
      word.remove_prefix(1);
      emphasis_ = true;
    }
    std::string unstarred;
    const bool closes = without_closing_star(word, unstarred);
    std::size_t taken = 1;
    if (listed(DASH_WORDS, word)) {
      out_.push_back(Piece{Piece::Punct{U'—'}});
    } else {
      const std::size_t lead = leading_marks_length(word);
      puncts(word.substr(0, lead));
      const auto [core, suffix] = core_and_suffix(word.substr(lead));
      const std::optional<ScaledMoney> scaled =
          suffix.empty() && !closes ? scaled_money(core, word_after(i)) : std::nullopt;
      if (scaled) {
        normalise_core(scaled->core, scaled->suffix, word_after(i + 1));
        if (scaled->closes) emphasis_ = false;
        taken = 2;
      } else {
        normalise_core(core, suffix, word_after(i));
      }
    }
    if (closes) emphasis_ = false;
    return taken;
  }

  void normalise_core(std::string_view core, std::string_view suffix,
                      std::optional<std::string_view> next) {
    // A unit written after a number is left for the unit reading, which
    // knows that "ms" after 5 means milliseconds and not an abbreviation;
    // so its full stop is no abbreviation's and still ends the sentence.
    if (ends_with_number(out_) && find_unit(core)) {
      out_.push_back(word_piece(core, emphasis_));
    } else {
      if (!suffix.empty() && suffix[0] == '.' && keeps_dot(core, next)) suffix.remove_prefix(1);
      normalise_token(core, next, emphasis_, out_);
    }
    puncts(suffix);
  }

  bool emphasis_ = false;
  std::vector<std::string_view> words_;
  std::vector<Piece> out_;
};

}  // namespace

// Folds brackets and quotes into few forms; Grouper recognises only the straight double quote, ")"
// and "”" as closing marks, so "]" and "’" must be mapped to reach a finished sentence.
std::optional<char32_t> normalise_punct(char32_t c) {
  switch (c) {
    case U'!':
    case U'"':
    case U'(':
    case U')':
    case U',':
    case U'.':
    case U':':
    case U';':
    case U'?':
    case U'“':
    case U'”':
    case U'…':
      return c;
    case U'[':
    case U'{':
      return U'(';
    case U']':
    case U'}':
      return U')';
    case U'«':
    case U'‘':
      return U'“';
    case U'»':
    case U'’':
      return U'”';
    default:
      return std::nullopt;
  }
}

std::vector<Piece> split_words(const std::vector<Tok>& toks) { return Splitter().run(toks); }

std::string word_core(std::string_view word) {
  if (word.size() > 1 && word[0] == '*') word.remove_prefix(1);
  std::string unstarred;
  without_closing_star(word, unstarred);
  if (listed(DASH_WORDS, word)) return {};
  return std::string(core_and_suffix(word.substr(leading_marks_length(word))).first);
}

}  // namespace corvane::frontend
