#include "frontend/sentences.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "frontend/phonemise.h"
#include "frontend/tables.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

constexpr float SENTENCE_PAUSE = 0.12f;

bool is_sentence_end(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'…'; }
bool is_closing_mark(char32_t c) { return c == U'"' || c == U')' || c == U'”'; }

bool holds_word(const std::vector<Piece>& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.word(); });
}

// The reading of a word after a number, or nothing when it is no unit and
// not am/pm.
bool read_after_number(const Piece::Word& word, double value, std::vector<Piece>& out) {
  std::string lower = text::to_lower(word.text);
  // A lone x after a number is said as the letter (5 x 3), not as "times".
  if (lower != "x") {
    if (std::optional<Unit> unit = find_unit(lower)) {
      push_words(word.emphasis, value == 1.0 ? unit->singular : unit->plural, out);
      return true;
    }
  }
  if (lower == "am" || lower == "pm" || lower == "a.m" || lower == "p.m") {
    std::erase(lower, '.');
    out.push_back(Piece{Piece::Word{std::move(lower), std::nullopt, word.emphasis, true}});
    return true;
  }
  return false;
}

class Grouper {
 public:
  Grouper(const Lexicon& lexicon, const PronunciationMap& dict, Accent accent,
          std::uint64_t max_phonemes, const Keep& keep)
      : lexicon_(lexicon), dict_(dict), accent_(accent), max_phonemes_(max_phonemes), keep_(keep) {}

  std::vector<Chunk> run(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
      std::visit([this](const auto& value) { take(value); }, piece.value);
    }
    flush(0.0f);
    return std::move(out_);
  }

 private:
  void take(const Piece::Word& word) {
    if (!buffer_has_word_) {
      for (char32_t mark : leading_marks_) buffer_.push_back(Piece{Piece::Punct{mark}});
      leading_marks_.clear();
      buffer_has_word_ = true;
    }
    buffer_.push_back(Piece{word});
  }

  void take(const Piece::Punct& punct) {
    if (buffer_has_word_) {
      buffer_.push_back(Piece{punct});
    } else if (is_closing_mark(punct.mark)) {
      close_last_chunk(punct.mark);
      return;
    } else {
      leading_marks_.push_back(punct.mark);
    }
    if (is_sentence_end(punct.mark)) flush(SENTENCE_PAUSE);
  }

  void take(const Piece::Pause& pause) { flush(pause.seconds); }

  void take(const Piece::Speed& speed) {
    flush(0.0f);
    speed_ = speed.factor;
  }

  void take(const Piece::Pitch& pitch) {
    flush(0.0f);
    pitch_ = pitch.factor;
  }

  // A closing quote or parenthesis after a finished sentence goes to the
  // end of that sentence's phonemes, as long as the chunk stays within the
  // budget the model can take; past it the mark is dropped.
  void close_last_chunk(char32_t mark) {
    if (out_.empty()) return;
    if (counted_chunks_ != out_.size()) {
      last_chars_ = text::char_count(out_.back().phonemes);
      counted_chunks_ = out_.size();
    }
    if (last_chars_ >= max_phonemes_) return;
    text::append_utf8(out_.back().phonemes, mark);
    ++last_chars_;
  }

  void flush(float pause) {
    leading_marks_.clear();
    flush_sentence(lexicon_, dict_, accent_, max_phonemes_, keep_, buffer_, out_, pause, speed_,
                   pitch_);
    buffer_has_word_ = false;
  }

  const Lexicon& lexicon_;
  const PronunciationMap& dict_;
  Accent accent_;
  std::uint64_t max_phonemes_;
  const Keep& keep_;

  // The sentence buffer. Marks that come before its first word wait as
  // bare characters: a buffer that never gets a word is dropped whole, and a
  // text of a million marks then costs a million characters, not pieces.
  std::vector<Piece> buffer_;
  std::u32string leading_marks_;
  bool buffer_has_word_ = false;
  float speed_ = 1.0f;
  float pitch_ = 1.0f;
  std::vector<Chunk> out_;
  // The character count of the last chunk's phonemes, valid while the
  // output holds `counted_chunks_` chunks.
  std::size_t counted_chunks_ = 0;
  std::uint64_t last_chars_ = 0;
};

}  // namespace

std::vector<Piece> attach_units(std::vector<Piece> pieces) {
  // Rewritten in place, the kept pieces moving down over the markers: a
  // text of a million marks then needs no second list of a million pieces.
  std::size_t kept = 0;
  std::optional<double> pending;
  std::vector<Piece> unit_words;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (const Piece::Punct* punct = pieces[i].punct(); punct && punct->mark == NUMBER_OPEN) {
      // The hidden word holding the digits, then the closing marker.
      pending.reset();
      if (i + 1 < pieces.size() && pieces[i + 1].word()) {
        pending = is_number(pieces[i + 1].word()->text);
        ++i;
      }
      const Piece::Punct* close = i + 1 < pieces.size() ? pieces[i + 1].punct() : nullptr;
      if (close && close->mark == NUMBER_CLOSE) ++i;
      continue;
    }
    // Punctuation between a number and the next word keeps the number
    // pending; every other piece ends it.
    std::optional<double> number =
        pieces[i].punct() ? std::nullopt : std::exchange(pending, std::nullopt);
    const Piece::Word* word = pieces[i].word();
    unit_words.clear();
    if (word && !word->phonemes && number && read_after_number(*word, *number, unit_words)) {
      // The markers before the word left room for its unit words; should a
      // unit ever say more words than that, the rest moves up to make room.
      std::size_t room = i + 1 - kept;
      if (unit_words.size() > room) {
        std::size_t extra = unit_words.size() - room;
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i + 1), extra,
                      Piece{Piece::Punct{NUMBER_CLOSE}});
        i += extra;
      }
      for (Piece& unit_word : unit_words) pieces[kept++] = std::move(unit_word);
      continue;
    }
    if (kept != i) pieces[kept] = std::move(pieces[i]);
    ++kept;
  }
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(kept), pieces.end());
  return pieces;
}

std::vector<Chunk> group_sentences(const std::vector<Piece>& pieces, const Lexicon& lexicon,
                                   const PronunciationMap& dict, Accent accent,
                                   std::uint64_t max_phonemes, const Keep& keep) {
  return Grouper(lexicon, dict, accent, max_phonemes, keep).run(pieces);
}

void flush_sentence(const Lexicon& lexicon, const PronunciationMap& dict, Accent accent,
                    std::uint64_t max_phonemes, const Keep& keep, std::vector<Piece>& buffer,
                    std::vector<Chunk>& out, float pause, float speed, float pitch) {
  if (holds_word(buffer)) {
    std::vector<Chunk> chunks = phonemise(buffer, lexicon, dict, accent, max_phonemes, keep);
    for (Chunk& chunk : chunks) {
      chunk.speed = speed;
      chunk.pitch = pitch;
    }
    if (!chunks.empty()) chunks.back().pause = pause;
    std::move(chunks.begin(), chunks.end(), std::back_inserter(out));
  } else if (!out.empty()) {
    out.back().pause = std::max(out.back().pause, pause);
  }
  buffer.clear();
}

}  // namespace corvane::frontend
