// The records that the frontend stages hand to one another and to the
// request service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::frontend {

// One word of a chunk: character positions [from, to) in the chunk's phonemes.
struct WordSpan {
  std::string text;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool guessed = false;
};

// One unit of synthesis.
struct Chunk {
  std::string text;
  std::string phonemes;
  std::vector<WordSpan> words;
  float pause = 0.0f;
  float speed = 1.0f;
  float pitch = 1.0f;
};

// The hidden markers around the digits of a number, as Piece::Punct.
inline constexpr char32_t NUMBER_OPEN = U'\u0001';
inline constexpr char32_t NUMBER_CLOSE = U'\u0002';

struct Piece {
  struct Word {
    std::string text;
    std::optional<std::string> phonemes;  // given by a pronunciation link
    bool emphasis = false;
    bool spell = false;
  };
  struct Punct {
    char32_t mark;
  };
  struct Pause {
    float seconds;
  };
  struct Speed {
    float factor;
  };
  struct Pitch {
    float factor;
  };
  std::variant<Word, Punct, Pause, Speed, Pitch> value;

  const Word* word() const { return std::get_if<Word>(&value); }
  Word* word() { return std::get_if<Word>(&value); }
  const Punct* punct() const { return std::get_if<Punct>(&value); }
};

struct Tok {
  struct Text {
    std::string text;
  };
  struct Link {
    std::string text;
    std::string phonemes;
  };
  std::variant<Text, Link, Piece> value;
};

// (word as its span holds it, its phonemes), each exact text once.
using GuessedList = std::vector<std::pair<std::string, std::string>>;

GuessedList guessed(const std::vector<Chunk>& chunks);

}  // namespace corvane::frontend
