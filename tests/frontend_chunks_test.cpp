/*
 * Tests for cutting a sentence into chunks under a phoneme budget, for moving word spans to a new
 * chunk and for listing guessed pronunciations. A small builder fills a piece list and a parallel
 * pronunciation list, cut_chunks turns both into chunks, and a helper compares the text, phonemes
 * and spans. Span positions are half-open and count characters of the phoneme string, so correct
 * text with a wrong offset still fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/chunks.h"
#include "frontend/records.h"

namespace corvane::frontend {
namespace {

// A sentence buffer with one pronunciation per word, written in reading order.
struct Sentence {
  std::vector<Piece> pieces;
  Pronunciations pronunciations;

  // Adds the word and its pronunciation together, because cut_chunks pairs the two lists by order.
  // The returned reference lets calls chain on a temporary; the finished sentence is copied out
  // before that temporary dies.
  Sentence& word(std::string text, std::string phonemes, bool guessed = false) {
    pieces.push_back(Piece{Piece::Word{std::move(text), std::nullopt, false, false}});
    pronunciations.emplace_back(std::move(phonemes), guessed);
    return *this;
  }
  Sentence& punct(char32_t mark) {
    pieces.push_back(Piece{Piece::Punct{mark}});
    return *this;
  }
  // Adds no pronunciation entry, which suits pauses and the like. A word passed here would shift
  // the pairing for the words after it.
  Sentence& piece(Piece p) {
    pieces.push_back(std::move(p));
    return *this;
  }
};

struct Span {
  std::string text;
  std::uint64_t from, to;
  bool guessed = false;
};

struct Expected {
  std::string text;
  std::string phonemes;
  std::vector<Span> words;
};

// The size checks are ASSERTs because the loops index `got` by the length of `want`. A failed one
// leaves this helper, but the caller still goes on to its next case.
void expect_chunks(const std::vector<Chunk>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("chunk " + std::to_string(i));
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].phonemes, want[i].phonemes);
    // These neutral values hold even for the sentence with pause, speed and pitch pieces:
    // cut_chunks must not apply them.
    EXPECT_EQ(got[i].pause, 0.0f);
    EXPECT_EQ(got[i].speed, 1.0f);
    EXPECT_EQ(got[i].pitch, 1.0f);
    ASSERT_EQ(got[i].words.size(), want[i].words.size());
    for (std::size_t j = 0; j < want[i].words.size(); ++j) {
      const WordSpan& span = got[i].words[j];
      const Span& expected = want[i].words[j];
      EXPECT_EQ(span.text, expected.text) << "span " << j;
      EXPECT_EQ(span.from, expected.from) << "span " << j;
      EXPECT_EQ(span.to, expected.to) << "span " << j;
      EXPECT_EQ(span.guessed, expected.guessed) << "span " << j;
    }
  }
}

struct CutCase {
  const char* name;
  Sentence sentence;
  // Counted in characters of the phoneme string, with marks and joining spaces: "aa, bb; cc" is 10
  // and passes a budget of 8, though its letters alone are 6.
  std::uint64_t max_phonemes;
  std::vector<Expected> chunks;
};

TEST(CutChunks, Sentences) {
  // In the first row the phonemes reach 5 with the comma, 9 with the second word and 14 with the
  // third, past the budget of 12. The cut goes back to the comma, and the spans 6-9 and 10-14 lose
  // the 6 characters of "wˈʌn, " to become 0-3 and 4-8. With no soft break to go back to, the cut
  // falls just before the overflowing word.
  const CutCase cases[] = {
      {"cut at the last comma, the rest rebased to 0",
       Sentence().word("one", "wˈʌn").punct(U',').word("two", "tˈu", true).word("three", "θɹˈi"),
       12,
       {{"one,", "wˈʌn,", {{"one", 0, 4}}},
        {"two three", "tˈu θɹˈi", {{"two", 0, 3, true}, {"three", 4, 8}}}}},
      {"silent words only", Sentence().word("a", "").word("b", ""), 510, {}},
      {"marks the empty buffer drops", Sentence().punct(U',').punct(U')').punct(U'.'), 510, {}},
      {"a silent word leaves no trace",
       Sentence().word("a", "ɐ").word("b", "").word("c", "sˈi"),
       510,
       {{"a c", "ɐ sˈi", {{"a", 0, 1}, {"c", 2, 5}}}}},
      {"parentheses hug their word",
       Sentence().punct(U'(').word("word", "wˈɜɹd").punct(U')'),
       510,
       {{"(word)", "(wˈɜɹd)", {{"word", 1, 6}}}}},
      {"straight quotes open and close",
       Sentence().word("he", "hi").punct(U'"').word("no", "nO").punct(U'"').word("ok", "O"),
       510,
       {{"he \"no\" ok", "hi \"nO\" O", {{"he", 0, 2}, {"no", 4, 6}, {"ok", 8, 9}}}}},
      {"typographic quotes",
       Sentence().word("he", "hi").punct(U'“').word("no", "nO").punct(U'”'),
       510,
       {{"he “no”", "hi “nO”", {{"he", 0, 2}, {"no", 4, 6}}}}},
      {"a closing mark at the start is dropped",
       Sentence().punct(U')').punct(U',').word("so", "sO").punct(U'.'),
       510,
       {{"so.", "sO.", {{"so", 0, 2}}}}},
      {"a leading dash keeps its space, the word follows it directly",
       Sentence().punct(U'—').word("so", "sO"),
       510,
       {{" —so", " —sO", {{"so", 2, 4}}}}},
      {"the dash is a soft break",
       Sentence().word("a", "aa").punct(U'—').word("b", "bb").word("c", "cc"),
       8,
       {{"a —", "aa —", {{"a", 0, 2}}}, {"b c", "bb cc", {{"b", 0, 2}, {"c", 3, 5}}}}},
      {"the last soft break wins",
       Sentence().word("a", "aa").punct(U',').word("b", "bb").punct(U';').word("c", "cc"),
       8,
       {{"a, b;", "aa, bb;", {{"a", 0, 2}, {"b", 4, 6}}}, {"c", "cc", {{"c", 0, 2}}}}},
      {"no soft break: cut at the end, no space before the next word",
       Sentence().word("ab", "ab").word("cd", "cd").word("ef", "ef"),
       5,
       {{"ab cd", "ab cd", {{"ab", 0, 2}, {"cd", 3, 5}}}, {"ef", "ef", {{"ef", 0, 2}}}}},
      {"one over the budget cuts",
       Sentence().word("ab", "ab").word("cd", "cd"),
       4,
       {{"ab", "ab", {{"ab", 0, 2}}}, {"cd", "cd", {{"cd", 0, 2}}}}},
      {"a word longer than the budget stands alone",
       Sentence().word("long", "abcd").word("ef", "ef"),
       3,
       {{"long", "abcd", {{"long", 0, 4}}}, {"ef", "ef", {{"ef", 0, 2}}}}},
      {"after a soft-break cut the overflowing word may pass the budget",
       Sentence().word("a", "aa").punct(U',').word("b", "bbbb").word("c", "ccccc"),
       9,
       {{"a,", "aa,", {{"a", 0, 2}}}, {"b c", "bbbb ccccc", {{"b", 0, 4}, {"c", 5, 10}}}}},
      {"punctuation never cuts",
       Sentence().word("ab", "ab").punct(U'?').punct(U'!').punct(U'…'),
       3,
       {{"ab?!…", "ab?!…", {{"ab", 0, 2}}}}},
      // 4 characters but 6 bytes each: a count in bytes would cut.
      {"the budget counts characters",
       Sentence().word("ex", "ˈɛks").word("ex", "ˈɛks"),
       9,
       {{"ex ex", "ˈɛks ˈɛks", {{"ex", 0, 4}, {"ex", 5, 9}}}}},
      // The soft break's text position is in bytes of a text with multibyte words.
      {"a cut inside multibyte text",
       Sentence().word("naïve", "nɑˈiv").punct(U',').word("café", "kæfˈA").word("olé", "Olˈa"),
       12,
       {{"naïve,", "nɑˈiv,", {{"naïve", 0, 5}}},
        {"café olé", "kæfˈA Olˈa", {{"café", 0, 5}, {"olé", 6, 10}}}}},
      {"pauses, speeds and pitches are passed over",
       Sentence()
           .word("a", "ɐ")
           .piece(Piece{Piece::Pause{0.5f}})
           .piece(Piece{Piece::Speed{2.0f}})
           .piece(Piece{Piece::Pitch{0.5f}})
           .word("b", "bi"),
       510,
       {{"a b", "ɐ bi", {{"a", 0, 1}, {"b", 2, 4}}}}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_chunks(cut_chunks(c.sentence.pieces, c.sentence.pronunciations, c.max_phonemes),
                  c.chunks);
  }
}

// The second word has no entry left in the shorter pronunciation list, so it adds neither text nor
// phonemes, nor a trailing space.
TEST(CutChunks, WordWithoutPronunciationIsPassedOver) {
  Sentence s = Sentence().word("a", "ɐ");
  s.pieces.push_back(Piece{Piece::Word{"b", std::nullopt, false, false}});
  expect_chunks(cut_chunks(s.pieces, s.pronunciations, 510), {{"a", "ɐ", {{"a", 0, 1}}}});
}

// Spans before index `first` stay; the rest are returned with `shift` taken off both ends.
// Positions are unsigned, so the subtraction has to stop at 0 instead of wrapping: a shift of 8
// turns 6-9 into 0-1 and 10-14 into 2-6.
TEST(RebaseSpans, MovesTheTailAndShiftsIt) {
  struct Case {
    const char* name;
    std::size_t first;
    std::uint64_t shift;
    std::vector<Span> kept, moved;
  } cases[] = {
      {"tail shifted", 1, 6, {{"one", 0, 4}}, {{"two", 0, 3, true}, {"three", 4, 8}}},
      {"nothing to move", 3, 6, {{"one", 0, 4}, {"two", 6, 9, true}, {"three", 10, 14}}, {}},
      {"shift past a span's start stops at 0",
       1,
       8,
       {{"one", 0, 4}},
       {{"two", 0, 1, true}, {"three", 2, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case because the call shortens it in place.
    std::vector<WordSpan> spans = {
        {"one", 0, 4, false}, {"two", 6, 9, true}, {"three", 10, 14, false}};
    std::vector<WordSpan> moved = rebase_spans(spans, c.first, c.shift);
    auto check = [](const std::vector<WordSpan>& got, const std::vector<Span>& want) {
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].from, want[i].from);
        EXPECT_EQ(got[i].to, want[i].to);
        EXPECT_EQ(got[i].guessed, want[i].guessed);
      }
    };
    check(spans, c.kept);
    check(moved, c.moved);
  }
}

Chunk chunk_of(std::string phonemes, std::vector<WordSpan> words) {
  Chunk chunk;
  chunk.phonemes = std::move(phonemes);
  chunk.words = std::move(words);
  return chunk;
}

// Words are told apart by exact text, and a repeated one keeps its first phonemes. Slicing is by
// character: span 3-7 of "ðə ˈɛks" gives "ˈɛks", while byte 3 lies inside "ə". An end of 9 on a
// five-character string is clamped.
TEST(Guessed, ListsEachGuessedWordOnce) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    GuessedList want;
  } cases[] = {
      {"no chunks", {}, {}},
      {"nothing guessed", {chunk_of("kˈæt", {{"cat", 0, 4, false}})}, {}},
      {"first occurrence wins, across chunks and within one",
       {chunk_of("zˈɔɹp zˈɔəp", {{"zorp", 0, 5, true}, {"zorp", 6, 11, true}}),
        chunk_of("zˈɑɹp", {{"zorp", 0, 5, true}})},
       {{"zorp", "zˈɔɹp"}}},
      {"case matters",
       {chunk_of("zˈɔɹp zˈɔɹp", {{"Zorp", 0, 5, true}, {"zorp", 6, 11, true}})},
       {{"Zorp", "zˈɔɹp"}, {"zorp", "zˈɔɹp"}}},
      {"positions are characters",
       {chunk_of("ðə ˈɛks", {{"the", 0, 2, false}, {"ex", 3, 7, true}})},
       {{"ex", "ˈɛks"}}},
      {"a span running past the phonemes takes what there is",
       {chunk_of("blˈɪk", {{"blick", 0, 9, true}})},
       {{"blick", "blˈɪk"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(guessed(c.chunks), c.want);
  }
}

}  // namespace
}  // namespace corvane::frontend
