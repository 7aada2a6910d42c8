/*
 * Checks which tokens scan_markup cuts out of text holding pronunciation links and braced
 * directives. The tokens go through render, which flattens them to one short string, so a table
 * row can state input and outcome side by side. Text that does not parse as markup is expected
 * back unchanged as plain text. The last test feeds runs of about a million openers and compares
 * the first token by itself, outside render.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "frontend/markup.h"

namespace corvane::frontend {
namespace {

std::string number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

// One token per bracketed item: T(text) L(text|phonemes) P(pause) S(speed) H(pitch).
std::string render(const std::vector<Tok>& toks) {
  std::string out;
  for (const Tok& tok : toks) {
    if (const auto* run = std::get_if<Tok::Text>(&tok.value)) {
      out += "T(" + run->text + ")";
    } else if (const auto* link = std::get_if<Tok::Link>(&tok.value)) {
      out += "L(" + link->text + "|" + link->phonemes + ")";
    } else {
      // Whatever is neither Text nor Link has to be a Piece; std::get throws if it is not.
      const Piece& piece = std::get<Piece>(tok.value);
      if (const auto* pause = std::get_if<Piece::Pause>(&piece.value)) {
        out += "P(" + number(pause->seconds) + ")";
      } else if (const auto* speed = std::get_if<Piece::Speed>(&piece.value)) {
        out += "S(" + number(speed->factor) + ")";
      } else if (const auto* pitch = std::get_if<Piece::Pitch>(&piece.value)) {
        out += "H(" + number(pitch->factor) + ")";
      } else {
        // No expected string holds a question mark, so any other kind of Piece fails its row.
        out += "?";
      }
    }
  }
  return out;
}

struct Case {
  const char* text;
  const char* toks;
};

TEST(ScanMarkup, LinksAndPlainText) {
  // A label ends at the "](/" sequence, not at the first "]", which is why "[a] b" survives as a
  // label. Label and phonemes may both be empty.
  const Case cases[] = {
      {"", ""},
      {"no markup here,\nsecond line", "T(no markup here,\nsecond line)"},
      {"say [tomato](/təmˈAtO/) now", "T(say )L(tomato|təmˈAtO)T( now)"},
      {"[](/x/)", "L(|x)"},
      {"[x](//)", "L(x|)"},
      // The "/)" must start after the "](/".
      {"[x](/)", "T([x](/))"},
      {"[a] b](/x/)", "L(a] b|x)"},
      {"[two\nlines](/x/)", "L(two\nlines|x)"},
      // An unclosed bracket before a link stays plain; the link still counts.
      {"[a remark and [word](/w/) after", "T([a remark and )L(word|w)T( after)"},
      {"[a](/b/)[c](/d/)", "L(a|b)L(c|d)"},
      {"[a](/b c", "T([a](/b c)"},
      {"[a](/b/){pause 1}", "L(a|b)P(1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(scan_markup(c.text)), c.toks) << c.text;
}

TEST(ScanMarkup, Directives) {
  // Values are clamped, not rejected: pause to 0..10, speed to 0.5..2, pitch to 0.7..1.4. So 80%
  // is read as 80 and becomes 2, and inf lands on the upper limit, while nan leaves the directive
  // as text. The ms suffix divides by 1000 for a pause only.
  const Case cases[] = {
      {"a{pause 1}b", "T(a)P(1)T(b)"},
      {"{PAUSE 500MS}", "P(0.5)"},
      // "ms" is a third word here, so the value is 500 seconds.
      {"{pause 500 ms}", "P(10)"},
      {"{pause 2s}", "P(2)"},
      {"{break 250ms}", "P(0.25)"},
      {"{ break \t 0.25 }", "P(0.25)"},
      {"{pause 0.5sec}", "T({pause 0.5sec})"},
      {"{pause -3}", "P(0)"},
      {"{speed 3}", "S(2)"},
      {"{speed 0.1}", "S(0.5)"},
      {"{pitch 2}", "H(1.4)"},
      {"{pitch 0.1}", "H(0.7)"},
      {"{rate 1.2}", "S(1.2)"},
      {"{speed 1.5ms}", "S(1.5)"},
      {"{speed 80%}", "S(2)"},
      {"{pause 1e-1}", "P(0.1)"},
      {"{pause nan}", "T({pause nan})"},
      {"{speed -NaN}", "T({speed -NaN})"},
      {"{speed inf}", "S(2)"},
      {"{pitch -inf}", "H(0.7)"},
      {"{pause 1,5}", "T({pause 1,5})"},
      {"{/}", "S(1)H(1)"},
      {"{/speed please}", "S(1)"},
      {"{/rate}", "S(1)"},
      {"{/pitch}", "H(1)"},
      {"{speed 1.2 please}", "S(1.2)"},
      {"{pause}", "T({pause})"},
      {"{}", "T({})"},
      {"{  }", "T({  })"},
      {"{a note}", "T({a note})"},
      {"{pausepause 1}", "T({pausepause 1})"},
      {"{pause 1", "T({pause 1)"},
      {"{pause {1}}", "T({pause {1}})"},
      {"{{pause 1}", "T({)P(1)"},
      // Lowercasing is the full mapping: the Kelvin sign becomes k.
      {"{BREA\u212A 2}", "P(2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(scan_markup(c.text)), c.toks) << c.text;
}

// Many unclosed openers: each still fails on its own and the markup after
// them is still found.
TEST(ScanMarkup, LongRunsOfOpeners) {
  // Searching to the end again from each opener would take on the order of 10^12 steps at this
  // length.
  const std::size_t n = 1 << 20;
  struct Big {
    std::string text;
    std::string first_run;
    std::string rest;
  };
  // In the second row the last bracket pairs with "](/x/)", so n - 1 brackets stay text and the
  // label is empty.
  const Big cases[] = {
      {std::string(n, '[') + "[a](/b/)", std::string(n, '['), "L(a|b)"},
      {std::string(n, '[') + "](/x/)", std::string(n - 1, '['), "L(|x)"},
      {std::string(n, '{') + "{pause 1}", std::string(n, '{'), "P(1)"},
      {std::string(n, '{') + "}", std::string(n, '{') + "}", ""},
      {std::string(n, '[') + "x", std::string(n, '[') + "x", ""},
  };
  for (const Big& c : cases) {
    std::vector<Tok> toks = scan_markup(c.text);
    // Calling front() on an empty vector is undefined, so stop here.
    ASSERT_FALSE(toks.empty());
    const auto* run = std::get_if<Tok::Text>(&toks.front().value);
    ASSERT_NE(run, nullptr);
    // A plain boolean check keeps a failure from printing megabytes of brackets.
    EXPECT_TRUE(run->text == c.first_run) << c.rest;
    // run points into this element, so it must not be used after the erase.
    toks.erase(toks.begin());
    EXPECT_EQ(render(toks), c.rest);
  }
}

}  // namespace
}  // namespace corvane::frontend
