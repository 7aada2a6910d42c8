/*
 * Cuts a sentence of words and punctuation marks into chunks of phonemes for a given limit, each
 * with its text and the place of each word in it. cut_chunks pairs words with pronunciations by
 * order and feeds everything to a Cutter, which grows text and phonemes side by side. When the
 * next word would not fit, the Cutter closes a chunk at the latest soft break, or at the end of
 * what it holds, and carries the rest over. Word spans count characters of their own chunk's
 * phonemes, not bytes, so a cut has to shift those it carries over.
 */
#include "frontend/chunks.h"

#include <optional>
#include <string_view>

#include "platform/text.h"

namespace corvane::frontend {

namespace {

// Byte offset where s stops beginning with whitespace.
std::size_t leading_space_end(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // next_char moves the position it is given, so it works on a copy and pos stays in front of
    // the first character that is not whitespace.
    std::size_t next = pos;
    if (!text::is_white_space(text::next_char(s, next))) break;
    pos = next;
  }
  return pos;
}

std::string_view without_leading_space(std::string_view s) {
  return s.substr(leading_space_end(s));
}

// Scans forward because UTF-8 is decoded from the front, remembering the end of the last character
// that is not whitespace. A blank string gives an empty view.
std::string_view without_trailing_space(std::string_view s) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    if (!text::is_white_space(text::next_char(s, pos))) end = pos;
  }
  return s.substr(0, end);
}

bool is_soft_break(char32_t mark) {
  return mark == U',' || mark == U';' || mark == U':' || mark == U'—';
}

// Where a chunk may be cut: counted after the mark that allows it.
struct CutPoint {
  // The units differ: characters for phonemes, bytes for text, and a number of words for spans.
  std::uint64_t phoneme_chars = 0;
  std::size_t text_bytes = 0;
  std::size_t spans = 0;
};

// The state of one sentence being cut.
class Cutter {
 public:
  explicit Cutter(std::uint64_t max_phonemes) : max_phonemes_(max_phonemes) {}

  // A silent word leaves no trace, not even in the text. With a limit of 10 and 6 characters held,
  // a word of 3 fits (6 + 3 + 1 = 10), while one of 4 makes 11 and causes a cut first.
  void word(const std::string& text, const std::string& phonemes, bool guessed) {
    if (phonemes.empty()) return;
    const std::uint64_t n = text::char_count(phonemes);
    // The 1 counts a separating space whether or not one is written.
    if (phoneme_chars_ + n + 1 > max_phonemes_) cut();
    if (!phonemes_.empty() && !no_space_) append_phonemes(" ");
    if (!text_.empty() && !no_space_) text_ += ' ';
    // Taken after the space is written, so the span covers only the word's own phonemes, with to
    // one past the last.
    const std::uint64_t from = phoneme_chars_;
    append_phonemes(phonemes, n);
    text_ += text;
    spans_.push_back(WordSpan{text, from, from + n, guessed});
    no_space_ = false;
  }

  void punct(char32_t mark) {
    const bool empty = phonemes_.empty();
    if (mark == U'"' && inside_quote_) {
      // Cleared even when the mark itself is dropped at the start of a chunk; otherwise the next
      // straight quote would be taken for a closing one.
      inside_quote_ = false;
      if (!empty) append_both(mark);
    } else if (mark == U'"' || mark == U'(' || mark == U'“') {
      if (mark == U'"') inside_quote_ = true;
      if (!empty) append_both(U' ');
      // The next word joins directly onto the opening mark.
      no_space_ = true;
      append_both(mark);
    } else if (mark == U'—') {
      append_both(U' ');
      append_both(mark);
    } else if (!empty) {
      append_both(mark);
    } else {
      return;  // closing marks and pauses mean nothing at the start of a chunk
    }
    // Recorded after the mark is written, so the mark stays with the earlier chunk. A later break
    // replaces an earlier one, which makes chunks as long as the breaks allow.
    if (is_soft_break(mark)) soft_break_ = CutPoint{phoneme_chars_, text_.size(), spans_.size()};
  }

  // Hands over the buffers by moving them, so this must be the last call. Blank phonemes make no
  // chunk.
  std::vector<Chunk> finish() {
    if (!text::is_blank(phonemes_)) {
      result_.push_back(Chunk{std::move(text_), std::move(phonemes_), std::move(spans_)});
    }
    return std::move(result_);
  }

 private:
  void append_phonemes(std::string_view s) { append_phonemes(s, text::char_count(s)); }
  void append_phonemes(std::string_view s, std::uint64_t chars) {
    phonemes_ += s;
    phoneme_chars_ += chars;
  }
  void append_both(char32_t mark) {
    text::append_utf8(phonemes_, mark);
    ++phoneme_chars_;
    text::append_utf8(text_, mark);
  }

  void cut() {
    const CutPoint at = soft_break_.value_or(CutPoint{phoneme_chars_, text_.size(), spans_.size()});
    const std::size_t phoneme_bytes = text::byte_offset(phonemes_, at.phoneme_chars);
    const std::string_view head = std::string_view(phonemes_).substr(0, phoneme_bytes);
    const std::string rest_phonemes(
        without_leading_space(std::string_view(phonemes_).substr(phoneme_bytes)));
    const std::uint64_t rest_chars = text::char_count(rest_phonemes);
    // Counts the head and the whitespace removed after it. With "ab, cd" cut after the comma, 6
    // characters less the 2 left give 4, and the span 4 to 6 becomes 0 to 2.
    const std::uint64_t shift = phoneme_chars_ - rest_chars;
    // Also shortens spans_ to the words of the head, so it must come before spans_ is moved into
    // the chunk.
    std::vector<WordSpan> rest_spans = rebase_spans(spans_, at.spans, shift);
    const std::string rest_text(
        without_leading_space(std::string_view(text_).substr(at.text_bytes)));

    Chunk chunk;
    chunk.phonemes = std::string(without_trailing_space(head));
    // Empty when the first word of a sentence is itself over the limit; then there is nothing to
    // close.
    if (!chunk.phonemes.empty()) {
      chunk.text = text_.substr(0, at.text_bytes);
      chunk.words = std::move(spans_);
      result_.push_back(std::move(chunk));
    }
    phonemes_ = rest_phonemes;
    phoneme_chars_ = rest_chars;
    text_ = rest_text;
    spans_ = std::move(rest_spans);
    // The break refers to the old buffers and would be wrong in the new ones. The quote state is
    // kept, since a quotation may run across a cut.
    soft_break_.reset();
  }

  const std::uint64_t max_phonemes_;
  std::string text_;
  std::string phonemes_;
  std::uint64_t phoneme_chars_ = 0;  // characters of phonemes_
  std::vector<WordSpan> spans_;
  bool no_space_ = true;
  bool inside_quote_ = false;
  std::optional<CutPoint> soft_break_;
  std::vector<Chunk> result_;
};

}  // namespace

std::vector<Chunk> cut_chunks(const std::vector<Piece>& pieces,
                              const Pronunciations& pronunciations, std::uint64_t max_phonemes) {
  static const std::string kNoPhonemes;
  Cutter cutter(max_phonemes);
  // Advances for words only, as punctuation has no entry in pronunciations.
  std::size_t next_word = 0;
  for (const Piece& piece : pieces) {
    if (const Piece::Word* word = piece.word()) {
      // A word without its pronunciation is passed over like a silent one.
      const std::size_t at = next_word++;
      const bool known = at < pronunciations.size();
      cutter.word(word->text, known ? pronunciations[at].first : kNoPhonemes,
                  known && pronunciations[at].second);
    } else if (const Piece::Punct* punct = piece.punct()) {
      cutter.punct(punct->mark);
    }
  }
  return cutter.finish();
}

// Splits the list at first: later spans are returned with their offsets lowered by shift, and
// earlier ones stay in spans. If first is at or past the end, spans is left as it was.
std::vector<WordSpan> rebase_spans(std::vector<WordSpan>& spans, std::size_t first,
                                   std::uint64_t shift) {
  std::vector<WordSpan> moved;
  if (first >= spans.size()) return moved;
  moved.reserve(spans.size() - first);
  for (std::size_t i = first; i < spans.size(); ++i) {
    WordSpan& span = spans[i];
    // A span whose own phonemes begin with whitespace can start inside the
    // whitespace a cut removes; it then starts at 0, never below.
    span.from = span.from > shift ? span.from - shift : 0;
    span.to = span.to > shift ? span.to - shift : 0;
    moved.push_back(std::move(span));
  }
  // Drops the entries that were moved from.
  spans.resize(first);
  return moved;
}

}  // namespace corvane::frontend
