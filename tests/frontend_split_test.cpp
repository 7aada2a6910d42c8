/*
 * Checks how text, links and directives are split into the pieces that later steps speak.
 * split_text() wraps a string in a single text token for split_words(), and render() writes the
 * pieces in a compact notation, so each row compares two short strings. Tests of links and
 * directives build their tokens by hand, because emphasis and paragraph counting behave
 * differently across token borders. The last test calls normalise_punct() directly, one character
 * at a time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "frontend/split.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

// Prints the float 0.45f as 0.45, without the digits of its rounding error.
std::string number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

// Pieces separated by spaces: _word_ emphasised, word~ spelled, word/ph/
// with given phonemes, [m] a mark, < and > the number markers, {p..} {s..}
// {h..} pause, speed and pitch.
std::string render(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& piece : pieces) {
    if (!out.empty()) out += ' ';
    // The phonemes and the ~ go inside the underscores, so a word with all three marks would read
    // _word/ph/~_.
    if (const Piece::Word* word = piece.word()) {
      std::string w = word->text;
      if (word->phonemes) w += "/" + *word->phonemes + "/";
      if (word->spell) w += "~";
      out += word->emphasis ? "_" + w + "_" : w;
    } else if (const Piece::Punct* punct = piece.punct()) {
      // The number markers travel as punctuation pieces with reserved mark values. They are tested
      // before the general case, so they show as < and > and cannot be confused with a mark in
      // brackets.
      if (punct->mark == NUMBER_OPEN) {
        out += "<";
      } else if (punct->mark == NUMBER_CLOSE) {
        out += ">";
      } else {
        out += "[" + text::encode(punct->mark) + "]";
      }
    } else if (const auto* pause = std::get_if<Piece::Pause>(&piece.value)) {
      out += "{p" + number(pause->seconds) + "}";
    } else if (const auto* speed = std::get_if<Piece::Speed>(&piece.value)) {
      out += "{s" + number(speed->factor) + "}";
    } else if (const auto* pitch = std::get_if<Piece::Pitch>(&piece.value)) {
      out += "{h" + number(pitch->factor) + "}";
    }
  }
  return out;
}

std::vector<Piece> split_text(const std::string& text) {
  return split_words({Tok{Tok::Text{text}}});
}

struct Case {
  const char* text;
  const char* pieces;
};

TEST(SplitWords, EmphasisAndDashes) {
  // A star at the start of a word turns emphasis on for the words that follow until a closing
  // star, or to the end of the text if there is none. The closing star is also found in front of
  // trailing marks, as in "*word*,". A star standing alone closes the emphasis and leaves no
  // piece. A hyphen standing alone, a double hyphen and an en dash all become an em dash.
  const Case cases[] = {
      {"*one* two", "_one_ two"},
      {"*one two* three", "_one_ _two_ three"},
      {"*a b * c", "_a_ _b_ c"},
      {"*", ""},
      {"*word*, next", "_word_ [,] next"},
      {"*word*\" next", "_word_ [\"] next"},
      // Both leading stars go, the trailing ones stay in the core.
      {"**bold** next", "_bold_ next"},
      {"*never closed. still", "_never_ _closed_ [.] _still_"},
      {"a — b – c -- d - e", "a [—] b [—] c [—] d [—] e"},
      {"*-* x", "[—] x"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

TEST(SplitWords, Punctuation) {
  // Marks are taken off both ends of a word, one piece each and in their written order. A straight
  // apostrophe is not a mark: at the end of "dogs'" it stays in the word, and in front of "'tis"
  // it disappears. The curly one becomes a closing quote instead.
  const Case cases[] = {
      {".", "[.]"},
      {"...", "[.] [.] [.]"},
      {"(", "[(]"},
      {"(aside)", "[(] aside [)]"},
      {"\"said,\" he", "[\"] said [,] [\"] he"},
      {"[x] {y} «z» ‘q’", "[(] x [)] [(] y [)] [“] z [”] [“] q [”]"},
      {"¡hola! ¿qué? 'tis…", "hola [!] qué [?] tis […]"},
      {"dogs' toys", "dogs' toys"},
      {"cats'. end", "cats' [.] end"},
      {"dogs’ toys", "dogs [”] toys"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

TEST(SplitWords, AbbreviationDots) {
  // A known abbreviation takes its dot with it, whatever its case, so no sentence ends there.
  // "No." is read as "number" only with a capital and a digit after it; before "five" or at the
  // end it is an ordinary word with a full stop. Initials such as U.S. become one word to be
  // spelled. Between < and > stands the number as digits, after its spoken words.
  const Case cases[] = {
      {"Mr. Smith", "mister Smith"},
      {"DR. Who", "doctor Who"},
      {"St. Louis", "saint Louis"},
      {"e.g. this", "for example this"},
      {"i.e. that", "that is that"},
      {"U.S. army", "US~ army"},
      {"No. 5", "number five < 5 >"},
      {"no. 5", "no five < 5 >"},
      {"it is No.", "it is No [.]"},
      {"No. five", "No [.] five"},
      // Initials need one letter between every pair of dots.
      {"a..b. x", "ab~ [.] x"},
      {"end.", "end [.]"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

TEST(SplitWords, Paragraphs) {
  // Each full pair of adjacent newlines gives one pause: three make one, four make two. Anything
  // between the newlines, a space or a carriage return, breaks the pair. No-break and em spaces
  // separate words like a plain space.
  const Case cases[] = {
      {"a\n\nb", "a {p0.45} b"}, {"a\n\n\nb", "a {p0.45} b"}, {"a\n\n\n\nb", "a {p0.45} {p0.45} b"},
      {"a\r\n\r\nb", "a b"},     {"a\n \nb", "a b"},          {"a\u00A0b\u2003c", "a b c"},
      {"\n\n", "{p0.45}"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

// A unit word after a number reaches the unit reading as written, while the
// same word elsewhere is still normalised.
TEST(SplitWords, UnitAfterNumberIsKept) {
  // Only a number in front counts: in "ms 5" the word comes first and is normalised to "miz". The
  // full stop is still split off a unit, as in "kg.".
  const Case cases[] = {
      {"5 ms", "five < 5 > ms"},  {"20 °C", "twenty < 20 > °C"},  {"60 km/h", "sixty < 60 > km/h"},
      {"5 kg", "five < 5 > kg"},  {"5 kg.", "five < 5 > kg [.]"}, {"Ms. Smith", "miz Smith"},
      {"ms 5", "miz five < 5 >"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

// A scale word after a money amount is read with it, as if glued on; its
// marks and its closing star still apply after the amount.
TEST(SplitWords, MoneyBeforeAScaleWord) {
  // The currency name goes after the scale word, and a money amount carries no number markers,
  // unlike the plain "5 million". The scale word matches in upper or lower case but must be the
  // whole word, so "millions" stays apart. In "$5m million" the glued m has already filled that
  // role, and the second word is left alone. A star that closes after "million" emphasises all the
  // words of the amount.
  const Case cases[] = {
      {"$2.5 million", "two point five million dollars"},
      {"$45 billion.", "forty five billion dollars [.]"},
      {"\u00a33.2 Billion, then", "three point two billion pounds [,] then"},
      {"$5 THOUSAND", "five thousand dollars"},
      {"\u20ac1 trillion", "one trillion euros"},
      {"-$5 million", "minus five million dollars"},
      {"$-5 million", "minus five million dollars"},
      {"\u2212$0.002 million", "minus zero point zero zero two million dollars"},
      {"($5 million)", "[(] five million dollars [)]"},
      {"*$5 million* now", "_five_ _million_ _dollars_ now"},
      {"*$5 million*, now", "_five_ _million_ _dollars_ [,] now"},
      {"$5 million people", "five million dollars people"},
      // No scale word right after the amount: each word as before.
      {"$5, million", "five dollars [,] million"},
      {"$5 (million)", "five dollars [(] million [)]"},
      {"$5 *million* now", "five dollars _million_ now"},
      {"*$5* million", "_five_ _dollars_ million"},
      {"$5 millions", "five dollars millions"},
      {"$5m million", "five million dollars million"},
      {"$abc million", "abc million"},
      {"5 million", "five < 5 > million"},
      {"$5", "five dollars"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(split_text(c.text)), c.pieces) << c.text;
}

TEST(SplitWords, LinksAndDirectives) {
  struct TokCase {
    std::vector<Tok> toks;
    const char* pieces;
  };
  // Emphasis opened in one text token runs on through links and directives until a later token
  // closes it. A link becomes a single word, with its spaces and comma kept. An empty link still
  // gives a word whose phonemes are set but empty, which is why it renders as // and not as
  // nothing.
  const TokCase cases[] = {
      {{Tok{Tok::Text{"*say "}}, Tok{Tok::Link{"New York, NY", "nˈu jˈɔɹk"}},
        Tok{Tok::Text{" now*"}}},
       "_say_ _New York, NY/nˈu jˈɔɹk/_ _now_"},
      {{Tok{Tok::Link{"", ""}}}, "//"},
      {{Tok{Tok::Text{"*a"}}, Tok{Piece{Piece::Pause{1.0f}}}, Tok{Tok::Text{"b*"}}},
       "_a_ {p1} _b_"},
      // Each run counts its paragraphs afresh.
      {{Tok{Tok::Text{"a\n\nb"}}, Tok{Piece{Piece::Speed{1.5f}}}, Tok{Tok::Text{"\n\nc"}},
        Tok{Piece{Piece::Pitch{1.2f}}}},
       "a {p0.45} b {s1.5} {p0.45} c {h1.2}"},
  };
  for (const TokCase& c : cases) EXPECT_EQ(render(split_words(c.toks)), c.pieces) << c.pieces;
}

TEST(NormalisePunct, MapsOntoTheModelsMarks) {
  // The 32-bit string makes the loop step by whole characters, which a UTF-8 string would not do
  // for the curly quotes and the ellipsis.
  const std::u32string kept = U"!\"(),.:;?“”…";
  for (char32_t c : kept) EXPECT_EQ(normalise_punct(c), c);
  const std::pair<char32_t, char32_t> mapped[] = {{U'[', U'('}, {U'{', U'('}, {U']', U')'},
                                                  {U'}', U')'}, {U'«', U'“'}, {U'‘', U'“'},
                                                  {U'»', U'”'}, {U'’', U'”'}};
  for (auto [from, to] : mapped) EXPECT_EQ(normalise_punct(from), to);
  // An empty result means that the character has no mark to stand for it, which is how ¡ and ¿
  // vanish in the splitting tests above.
  for (char32_t c : std::u32string(U"'¡¿")) EXPECT_EQ(normalise_punct(c), std::nullopt);
}

}  // namespace
}  // namespace corvane::frontend
