/*
 * Feeds raw text through prepare() and compares the resulting chunks as strings. prepared()
 * renders each chunk in full, with phonemes, word spans, pause, speed and pitch, while
 * texts_and_pauses() keeps just the text and the pause, for sentences with words outside the small
 * lexicon. Both build their lexicon once, on first use, and let each phoneme character through the
 * filter. The tables go from pauses and closing marks to directives, units and the many ways a
 * number can be written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/prepare.h"

namespace corvane::frontend {
namespace {

std::string number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

// text|phonemes|spans|pause|speed|pitch, a span written word:from-to.
std::string render(const Chunk& chunk) {
  // The offsets count characters of the phoneme string, with the end exclusive: ɡˈO is 0-3, and
  // after a space nˈW is 4-7.
  std::string spans;
  for (const WordSpan& span : chunk.words) {
    if (!spans.empty()) spans += ' ';
    spans += span.text + ":" + std::to_string(span.from) + "-" + std::to_string(span.to);
  }
  return chunk.text + "|" + chunk.phonemes + "|" + spans + "|" + number(chunk.pause) + "|" +
         number(chunk.speed) + "|" + number(chunk.pitch);
}

// Lists the words whose phonemes the full renderings spell out, so those do not depend on the
// guessing rules. "x", "m" and "pm" are left out on purpose of the table's reach: they are read by
// letter names.
Lexicon small_lexicon() {
  const std::pair<const char*, const char*> words[] = {
      {"go", "ɡˈO"},
      {"now", "nˈW"},
      {"stop", "stˈɑp"},
      {"one", "wˈʌn"},
      {"five", "fˈIv"},
      {"point", "pˈYnt"},
      {"zero", "zˈɪɹO"},
      {"twenty", "twˈɛnti"},
      {"sixty", "sˈɪksti"},
      {"kilometer", "kəlˈɑməɾəɹ"},
      {"kilometers", "kəlˈɑməɾəɹz"},
      {"kilograms", "kˈɪləɡɹæmz"},
      {"milliseconds", "mˈɪləsˌɛkəndz"},
      {"meters", "mˈiɾəɹz"},
      {"degrees", "dəɡɹˈiz"},
      {"celsius", "sˈɛlsiəs"},
      {"Celsius", "sˈɛlsiəs"},
      {"per", "pəɹ"},
      {"hour", "ˈWəɹ"},
  };
  lexicon::Dictionary gold;
  for (auto [word, phonemes] : words) gold.emplace(word, Entry{std::string(phonemes)});
  return Lexicon(std::move(gold), {}, false);
}

// The budget has a default so that a row needs to name it only when it tests the limit.
struct Case {
  const char* text;
  std::vector<std::string> chunks;
  std::uint64_t max_phonemes = 510;
};

std::vector<std::string> prepared(const Case& c) {
  static const Lexicon lexicon = small_lexicon();
  std::vector<std::string> out;
  for (const Chunk& chunk :
       prepare(c.text, lexicon, {}, Accent{}, c.max_phonemes, [](char32_t) { return true; })) {
    out.push_back(render(chunk));
  }
  return out;
}

TEST(Prepare, SentencesAndPauses) {
  const Case cases[] = {
      {"", {}},
      {" \n\n\t ", {}},
      {"{pause 2}{speed 1.5}{pitch 1.2}", {}},
      {"{pause 2}go", {"go|ɡˈO|go:0-3|0|1|1"}},
      {"go now", {"go now|ɡˈO nˈW|go:0-3 now:4-7|0|1|1"}},
      {"go. now.", {"go.|ɡˈO.|go:0-3|0.12|1|1", "now.|nˈW.|now:0-3|0.12|1|1"}},
      {"go. {pause 2} now", {"go.|ɡˈO.|go:0-3|2|1|1", "now|nˈW|now:0-3|0|1|1"}},
      {"go. {pause 0.05} now", {"go.|ɡˈO.|go:0-3|0.12|1|1", "now|nˈW|now:0-3|0|1|1"}},
      {"go.\n\nnow", {"go.|ɡˈO.|go:0-3|0.45|1|1", "now|nˈW|now:0-3|0|1|1"}},
      {"go... now", {"go.|ɡˈO.|go:0-3|0.12|1|1", "now|nˈW|now:0-3|0|1|1"}},
      // A sentence whose words have no phonemes lays its pause nowhere.
      {"go{pause 1}é{pause 3}", {"go|ɡˈO|go:0-3|1|1|1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepared(c), c.chunks) << c.text;
}

TEST(Prepare, ClosingMarks) {
  // A closing quote after the full stop joins the phonemes but not the text, and does not start a
  // new chunk. An opening quote takes up one phoneme character, so "go" moves to 1-4. In the
  // budget row ɡˈO. takes 4 of the 8 characters, which leaves room for four brackets.
  const Case cases[] = {
      {"“go.” now", {"“go.|“ɡˈO.”|go:1-4|0.12|1|1", "now|nˈW|now:0-3|0|1|1"}},
      {"\"go.\"", {"go.|ɡˈO.\"|go:0-3|0.12|1|1"}},
      {") go", {"go|ɡˈO|go:0-3|0|1|1"}},
      {"go (now) stop.", {"go (now) stop.|ɡˈO (nˈW) stˈɑp.|go:0-3 now:5-8 stop:10-15|0.12|1|1"}},
      // Marks after a finished sentence stop at the phoneme budget.
      {"go.))))))))))))))))))))", {"go.|ɡˈO.))))|go:0-3|0.12|1|1"}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(prepared(c), c.chunks) << c.text;
}

TEST(Prepare, SpeedAndPitchLastAcrossSentences) {
  // A chunk holds one speed and one pitch, so a change in the middle of a sentence cuts it there,
  // with a pause of 0. The new value stays in force past the full stop until a closing directive
  // returns it to 1. "rate" sets the same field as "speed".
  const Case cases[] = {
      {"go {speed 1.5}now stop. go",
       {"go|ɡˈO|go:0-3|0|1|1", "now stop.|nˈW stˈɑp.|now:0-3 stop:4-9|0.12|1.5|1",
        "go|ɡˈO|go:0-3|0|1.5|1"}},
      {"{pitch 1.2}go. now{/pitch} stop",
       {"go.|ɡˈO.|go:0-3|0.12|1|1.2", "now|nˈW|now:0-3|0|1|1.2", "stop|stˈɑp|stop:0-5|0|1|1"}},
      {"{rate 0.6}go.\n\n{/}now", {"go.|ɡˈO.|go:0-3|0.45|0.6|1", "now|nˈW|now:0-3|0|1|1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepared(c), c.chunks) << c.text;
}

TEST(Prepare, UnitsAfterNumbers) {
  // The number is compared by value, not by its wording: 1.0 is spoken as three words and still
  // takes "kilometer". Each new number replaces the pending one, so in "60 km/h 1 km" the first
  // unit is plural and the second singular. Without a pending number "m" is just the letter, ˈɛm.
  const Case cases[] = {
      {"5 km", {"five kilometers|fˈIv kəlˈɑməɾəɹz|five:0-4 kilometers:5-16|0|1|1"}},
      {"1.0 km",
       {"one point zero kilometer|wˈʌn pˈYnt zˈɪɹO kəlˈɑməɾəɹ|one:0-4 point:5-10 zero:11-16 "
        "kilometer:17-27|0|1|1"}},
      {"5 x", {"five x|fˈIv ˈɛks|five:0-4 x:5-9|0|1|1"}},
      {"5 pm", {"five pm|fˈIv pˌiˈɛm|five:0-4 pm:5-11|0|1|1"}},
      {"5 ms", {"five milliseconds|fˈIv mˈɪləsˌɛkəndz|five:0-4 milliseconds:5-18|0|1|1"}},
      {"20 °C",
       {"twenty degrees Celsius|twˈɛnti dəɡɹˈiz sˈɛlsiəs|twenty:0-7 degrees:8-15 "
        "Celsius:16-24|0|1|1"}},
      {"60 km/h",
       {"sixty kilometers per hour|sˈɪksti kəlˈɑməɾəɹz pəɹ ˈWəɹ|sixty:0-7 kilometers:8-19 "
        "per:20-23 hour:24-28|0|1|1"}},
      {"5 kg", {"five kilograms|fˈIv kˈɪləɡɹæmz|five:0-4 kilograms:5-15|0|1|1"}},
      // Only a value of exactly 1 takes the singular.
      {"1.5 km",
       {"one point five kilometers|wˈʌn pˈYnt fˈIv kəlˈɑməɾəɹz|one:0-4 point:5-10 five:11-15 "
        "kilometers:16-27|0|1|1"}},
      {"60 km/h 1 km",
       {"sixty kilometers per hour one kilometer|sˈɪksti kəlˈɑməɾəɹz pəɹ ˈWəɹ wˈʌn kəlˈɑməɾəɹ|"
        "sixty:0-7 kilometers:8-19 per:20-23 hour:24-28 one:29-33 kilometer:34-44|0|1|1"}},
      // Punctuation keeps the number pending; a link or a directive ends it.
      {"5. M", {"five.|fˈIv.|five:0-4|0.12|1|1", "meters|mˈiɾəɹz|meters:0-7|0|1|1"}},
      {"5 [go](/ɡˈO/) m", {"five go m|fˈIv ɡˈO ˈɛm|five:0-4 go:5-8 m:9-12|0|1|1"}},
      {"5 {pause 1} m", {"five|fˈIv|five:0-4|1|1|1", "m|ˈɛm|m:0-3|0|1|1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepared(c), c.chunks) << c.text;
}

// The text and pause of each chunk, text|pause.
std::vector<std::string> texts_and_pauses(const char* text) {
  static const Lexicon lexicon = small_lexicon();
  std::vector<std::string> out;
  for (const Chunk& chunk :
       prepare(text, lexicon, {}, Accent{}, 510, [](char32_t) { return true; })) {
    out.push_back(chunk.text + "|" + number(chunk.pause));
  }
  return out;
}

TEST(Prepare, NoNumberGoesUnspoken) {
  // Dots and colons inside a number separate groups that are each read out, and do not end the
  // sentence, so each row gives a single chunk. The groups of an address are read as whole
  // numbers, 192 as "one hundred ninety two", while in the date 01 becomes "oh one" and 2024 is
  // read as a year.
  const std::pair<const char*, const char*> cases[] = {
      {"Version 1.2.3 is out.", "Version one two three is out.|0.12"},
      {"Meet at 12:30:45 today.", "Meet at twelve thirty forty five today.|0.12"},
      {"Ping 192.168.0.1 now.",
       "Ping one hundred ninety two one hundred sixty eight zero one now.|0.12"},
      {"A 16:9 screen.", "A sixteen nine screen.|0.12"},
      {"On 15.01.2024 we met.", "On fifteen oh one twenty twenty four we met.|0.12"},
      {"It costs 5€ each.", "It costs five each.|0.12"},
  };
  for (auto [text, chunk] : cases) {
    EXPECT_EQ(texts_and_pauses(text), std::vector<std::string>{chunk}) << text;
  }
}

// A typographic minus sign gives the chunks a hyphen-minus gives, so a unit
// after the number still reads its value.
TEST(Prepare, MinusSignBeforeANumber) {
  struct MinusCase {
    const char* minus;
    const char* hyphen;
    const char* chunk;
  };
  const MinusCase cases[] = {
      {"It was \u22125 \u00b0C.", "It was -5 \u00b0C.", "It was minus five degrees Celsius.|0.12"},
      {"Temp \u22125 now.", "Temp -5 now.", "Temp minus five now.|0.12"},
      {"A loss of \u22123.5%.", "A loss of -3.5%.",
       "A loss of minus three point five percent.|0.12"},
  };
  for (const MinusCase& c : cases) {
    EXPECT_EQ(texts_and_pauses(c.minus), std::vector<std::string>{c.chunk}) << c.minus;
    // Compares the phonemes, spans, speed and pitch as well, which the check above leaves out.
    EXPECT_EQ(prepared({c.minus, {}}), prepared({c.hyphen, {}})) << c.minus;
  }
}

// A number glued to a sign, a unit, a currency, a scale word, letters or a
// hyphen is said as itself.
TEST(Prepare, NumbersSaidAsThemselves) {
  // The dots in "1.59 p.m." belong to the time, so the sentence runs on to "left". A unit glued to
  // its number is expanded if it is known, as °C is, and otherwise kept as written, as mAh is. The
  // sign is spoken before the amount even when a currency symbol stands between them.
  const std::pair<const char*, const char*> cases[] = {
      {"It was -40\u00b0C at night.", "It was minus forty degrees Celsius at night.|0.12"},
      {"The stock fell \u2212$5 today.", "The stock fell minus five dollars today.|0.12"},
      {"A fee of $0.002 per call.", "A fee of zero point zero zero two dollars per call.|0.12"},
      {"At 1.59 p.m. we left.", "At one fifty nine pm we left.|0.12"},
      {"She said \u20185.30 pm\u2019 and left.",
       "She said \u201cfive thirty pm\u201d and left.|0.12"},
      {"A 5,000mAh battery.", "A five thousand mAh battery.|0.12"},
      {"A tolerance of 1e-5 is fine.", "A tolerance of one e minus five is fine.|0.12"},
      {"In the 1980's it rained.", "In the nineteen eighties it rained.|0.12"},
      {"Mail asdf123@abc.com now.", "Mail asdf one hundred twenty three at abc dot com now.|0.12"},
  };
  for (auto [text, chunk] : cases) {
    EXPECT_EQ(texts_and_pauses(text), std::vector<std::string>{chunk}) << text;
  }
  // The full stop after a scale word still ends the sentence.
  EXPECT_EQ(texts_and_pauses("Revenue hit $2.5 million. Then it fell."),
            (std::vector<std::string>{"Revenue hit two point five million dollars.|0.12",
                                      "Then it fell.|0.12"}));
}

TEST(Prepare, AUnitKeepsItsSentenceEnd) {
  // The same letters are read in two ways. After a number "ms" is a unit and its dot ends the
  // sentence; without one, "Ms." is a title that takes the dot with it, so "Smith" stays in the
  // same chunk.
  EXPECT_EQ(texts_and_pauses("It took 5 ms. Then it stopped."),
            (std::vector<std::string>{"It took five milliseconds.|0.12", "Then it stopped.|0.12"}));
  EXPECT_EQ(texts_and_pauses("Ms. Smith left."), std::vector<std::string>{"miz Smith left.|0.12"});
}

// A text of nothing but unclosed openers is plain marks with no word to say.
TEST(Prepare, LongRunsOfOpenersGiveNothingToSay) {
  // With 1,048,576 openers, looking for a closer from each one to the end of the text would take
  // about 5.5 * 10^11 steps, so the test finishes in reasonable time only if that search is not
  // repeated.
  const std::size_t n = 1 << 20;
  for (char opener : {'[', '{'}) {
    // Case stores a bare pointer. The temporary string lives until the end of the full expression,
    // which covers the call to prepared().
    EXPECT_EQ(prepared({std::string(n, opener).c_str(), {}}), std::vector<std::string>{}) << opener;
  }
}

}  // namespace
}  // namespace corvane::frontend
