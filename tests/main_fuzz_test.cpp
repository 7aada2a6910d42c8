// A bounded, deterministic fuzz of `serve`: random and mutated request lines
// of every command, deep nesting, huge texts, hostile markup, odd numbers and
// NUL bytes. The program must neither crash nor hang, must exit with status 0,
// and must answer every line that is not blank (and not a quit) with exactly
// one reply line, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace corvane {
namespace {

using process::DataFolder;
using process::Finished;

// splitmix64: the same sequence on every platform and standard library.
class Random {
 public:
  // Two generators built with the same seed give the same draws, so a failing seed can be run
  // again by itself.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves by a fixed odd step and only the returned copy is mixed. Nothing from the
    // mixing flows back, so the state walks through all 64-bit values before it repeats, and a
    // seed of 0 works as well as another.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // An empty range gives 0 without drawing a number; the test for zero also keeps the modulo from
  // dividing by zero. The result is otherwise in 0..n-1.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  // below(100) gives 0..99, so chance(0) never holds, chance(100) always does, and chance(3) holds
  // for the draws 0, 1 and 2.
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  // The array length is deduced from the argument, so a table can grow without a count to keep in
  // step. The reference points into the table, and an entry listed twice is drawn twice as often.
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// ---- what the loop must do with a line, worked out independently -----------

bool valid_utf8(std::string_view s) {
  // Reads one character per round: the lead byte gives the length and the top bits, and each
  // following byte adds six more. The empty string is valid.
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    char32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      // The leads 0xc0 and 0xc1 are left out of this range because they could only spell
      // characters below 0x80 in two bytes. The mask keeps the payload bits of the lead.
      length = 2, code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3, code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4, code = c & 0x07;
    } else {
      return false;
    }
    // A character cut off by the end of the text is invalid. The test must come before the loop
    // below, which reads s[i + k] unchecked.
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // The smallest code that needs each length, indexed by length; entries 0 and 1 are only
    // padding. The bytes e0 80 af decode to 0x2f, below the 0x800 that three bytes require, so
    // they are refused as overlong. The bytes ed a0 80 give 0xd800, a surrogate, and f4 90 80 80
    // give 0x110000, past the last code point.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

// Invalid bytes become "?", so a mutated line stays a line the loop reads on.
std::string repaired_utf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    bool done = false;
    for (std::size_t length = 1; length <= 4 && i + length <= s.size(); ++length) {
      if (valid_utf8(s.substr(i, length))) {
        out.append(s.substr(i, length));
        i += length;
        done = true;
        break;
      }
    }
    if (!done) {
      out += '?';
      ++i;
    }
  }
  return out;
}

constexpr char32_t WHITE_SPACE[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,
                                    0xa0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                    0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028,
                                    0x2029, 0x202f, 0x205f, 0x3000};

// A line (valid UTF-8, its line feed and one carriage return before it
// removed) that holds nothing but White_Space characters.
bool blank(std::string_view line) {
  // The caller must pass valid UTF-8, since the following bytes are read without a bounds check.
  // An empty line counts as blank.
  std::size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // The shift makes the mask for the lead byte: 0x1f for two bytes, 0x0f for three, 0x07 for
    // four. For U+3000, written e3 80 80, the lead leaves 3 and the two following bytes shift it
    // up to 0x3000.
    char32_t code = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (line[i + k] & 0x3f);
    if (std::find(std::begin(WHITE_SPACE), std::end(WHITE_SPACE), code) == std::end(WHITE_SPACE))
      return false;
    i += length;
  }
  return true;
}

// ---- building requests ---------------------------------------------------------

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and would then
    // be taken for a control character.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Pieces of request texts: words the stand-in dictionaries know and do not
// know, numbers of every shape, markup well and badly formed, symbols, and
// characters that are hard on a text frontend.
constexpr const char* TEXT_PIECES[] = {
    "hello",
    "world",
    "zork",
    "Paris",
    "NASA",
    "read",
    "record",
    "I",
    "the",
    "a",
    "tomato",
    "can't",
    "well-known",
    "AT&T",
    "a+b=c",
    "O'Neill",
    "x",
    "Q",
    "ABC",
    "iPhone",
    "42",
    "1984",
    "3.14",
    "-7",
    "1,000,000",
    "99999999999999999999999",
    "1e308",
    "0x1F",
    "5km",
    "5 km",
    "$3.50",
    "£20",
    "€1.5bn",
    "50%",
    "10:30",
    "10:30pm",
    "3rd",
    "1990s",
    "'90s",
    "1/2",
    "#1",
    "Mr.",
    "Dr.",
    "etc.",
    "e.g.",
    "U.S.A.",
    "J. R. R.",
    "[tomato](/təmˈɑːtO/)",
    "[",
    "]",
    "](/",
    "/)",
    "[x](/)",
    "[](//)",
    "[a] b](/ɐ/)",
    "{pause 0.2}",
    "{pause 1e308}",
    "{pause -1e308}",
    "{pause 500ms}",
    "{break 2s}",
    "{speed nan}",
    "{speed 3}",
    "{rate 80%}",
    "{pitch inf}",
    "{pitch -inf}",
    "{/}",
    "{/speed}",
    "{/pitch}",
    "{",
    "}",
    "{}",
    "{ }",
    "{pause {1}}",
    "*",
    "**",
    "*hello*",
    "*zork*",
    "* *",
    "[ { * ]( /)",
    "\n\n",
    "\n",
    " \n \n",
    "&",
    "@",
    "#",
    "%",
    "+",
    "=",
    "/",
    "...",
    "…",
    "—",
    "–",
    "“",
    "”",
    "'",
    "\"",
    "!",
    "?",
    ";",
    ":",
    "(",
    ")",
    "é",
    "ß",
    "İ",
    "ﬁ",
    "😀",
    "\u0301",
    "ʘ",
    "日本",
    "Ω",
    "\u200b",
    "\u00a0",
    "\u2028",
    "\u0085",
    "www.example.com",
    "me@example.org",
    "http://a.b/c?d=e",
    "\t",
    "\r",
    "\x01",
    "\x02",
    "\x7f",
    "\x1f",
    "ˈ",
    "ː",
    "ɹ",
    "ʤ",
    "",  // a NUL
};

// Strings together the given number of pieces, with a space after about four in five. The rest run
// into their neighbour, which makes joined words and markup split over pieces.
std::string random_text(Random& rng, std::size_t pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    std::string_view piece = rng.pick(TEXT_PIECES);
    // A view made from a plain C string stops at the first NUL, so a text holding one has to be
    // given its length explicitly.
    if (piece.empty()) piece = std::string_view("\0", 1);  // the NUL piece
    text += piece;
    if (rng.chance(80)) text += ' ';
  }
  return text;
}

// JSON number literals kept as text, so that the exact spelling reaches the program. Converting
// them to double first would lose such cases as "-0", "1E2" or an integer beyond 64 bits.
constexpr const char* NUMBERS[] = {
    "0",
    "-0",
    "1",
    "1.5",
    "0.5",
    "2",
    "3",
    "-1",
    "0.1",
    "1e308",
    "-1e308",
    "1e-320",
    "5e-324",
    "18446744073709551615",
    "-9223372036854775808",
    "123456789012345678901234567890",
    "1E2",
    "0.699",
    "1.4000001",
    "-0.0",
};

// Complete JSON values, quotes included, which are pasted behind "voice": unchanged. They mix
// strings, objects and values of other kinds, with repeated keys and extreme weights among them.
constexpr const char* VOICES[] = {
    R"("af_heart")",
    R"("bf_emma*0.5+af_heart*0.5")",
    R"("am_michael*2+bm_george")",
    R"("")",
    R"("+")",
    R"("*")",
    R"("af_heart*nan")",
    R"("af_heart*-1")",
    R"("af_heart*1e40")",
    R"("../af_heart")",
    R"("af heart")",
    R"("nobody")",
    R"("bz_nobody")",
    R"("af_bella*0.5*2")",
    R"({"af_heart":1e308,"bf_emma":-0.0})",
    R"({"af_heart":"2"})",
    R"({})",
    R"({"":1})",
    R"(["af_heart"])",
    R"(7)",
    R"(null)",
    R"({"af_heart":1,"af_heart":0})",
    R"({"bm_george":18446744073709551615,"af_heart":1e-45})",
};

// Also pasted in as raw JSON. Some are not objects, or hold values that are not strings.
constexpr const char* DICTS[] = {
    R"({"hello":"/hɛˈloʊ/","zork":"zˈɔɹk"})",
    R"({"zork":"","x":7,"":"a"})",
    R"({"the":"/ /","world":"//","tomato":"/"})",
    R"({"hello":"\u0000"})",
    R"(["hello"])",
    R"({"hello":{"a":1}})",
    R"("dict")",
};

constexpr const char* ACCENTS[] = {
    R"("ny")",    R"("NYC_broad")", R"("brooklyn")", R"(" New York ")",
    R"("bronx")", R"("")",          R"(3)",          R"(null)",
};

// Plain text, unlike the tables above: the quote in here would break a request unless the joined
// result goes through json_string, as random_chunk does.
constexpr const char* PHONEME_PIECES[] = {
    "h", "ə", "l", "ˈ",  "ˌ", "O", "ː", " ", "ɹ",  "t", "Q",      "W", "A", ".", ",", "!", "?", "—",
    "…", "“", "”", "\"", "(", ")", "Z", "9", "日", "😀", "\u0301", "ʘ", "æ", "ŋ", "ʤ", "ɾ", "ᵊ",
};

// The limit counts pieces, not bytes. Many pieces take two or more bytes, so the result can be
// longer than max_length, and it can also be empty.
std::string random_phonemes(Random& rng, std::size_t max_length) {
  std::string out;
  const std::size_t n = rng.below(max_length + 1);
  for (std::size_t i = 0; i < n; ++i) out += rng.pick(PHONEME_PIECES);
  return out;
}

std::string random_span(Random& rng, std::size_t length) {
  // Mostly spans that read, so the chunk reaches the renderer; sometimes
  // far out of range, and now and then one that does not read.
  const auto position = [&]() -> std::string {
    // One roll decides between the cases: 0 to 4 give the largest 64-bit value, 5, 6 and 7 one
    // unreadable form each, and the other 92 a usual position.
    const std::size_t roll = rng.below(100);
    if (roll < 5) return "18446744073709551615";
    if (roll < 6) return "-1";
    if (roll < 7) return "3.0";
    if (roll < 8) return "null";
    // Reaches from 0 to length + 3, so a few positions lie just past the end. The two ends of a
    // span are drawn separately, so "from" may also be larger than "to".
    return std::to_string(rng.below(length + 4));
  };
  const std::string text = json_string(random_text(rng, 1));
  // About one span in fifty gets a number where a boolean belongs.
  const std::string guessed = rng.chance(98) ? (rng.chance(50) ? "true" : "false") : "0";
  if (rng.chance(50)) {
    return "[" + text + "," + position() + "," + position() + "," + guessed + "]";
  }
  return R"({"text":)" + text + R"(,"from":)" + position() + R"(,"to":)" + position() +
         R"(,"guessed":)" + guessed + "}";
}

// Builds a chunk either as an array, where the place gives the meaning, or as an object with named
// fields. Most are well formed; the rest have a wrong length, a missing or repeated field, or an
// unknown key.
std::string random_chunk(Random& rng) {
  const std::string phonemes = random_phonemes(rng, 120);
  // This is the size in bytes. The phonemes hold characters of several bytes, so a position drawn
  // from it can lie beyond their number of characters.
  const std::size_t length = phonemes.size();
  std::string words = "[";
  for (std::size_t i = 0, n = rng.below(9); i < n; ++i) {
    if (i > 0) words += ",";
    words += random_span(rng, length);
  }
  words += "]";
  // The order here must match `names` below, and it is also the order of the array form.
  const std::string fields[] = {json_string(random_text(rng, 3)),
                                json_string(phonemes),
                                words,
                                rng.pick(NUMBERS),
                                rng.pick(NUMBERS),
                                rng.pick(NUMBERS)};
  const char* names[] = {"text", "phonemes", "words", "pause", "speed", "pitch"};
  std::string chunk;
  if (rng.chance(50)) {
    chunk = "[";
    // Mostly the right six elements, otherwise 0 to 7 of them. A seventh has no field to come from
    // and is written as "1".
    const std::size_t n = rng.chance(85) ? 6 : rng.below(8);
    for (std::size_t i = 0; i < n; ++i) chunk += (i ? "," : "") + (i < 6 ? fields[i] : "1");
    return chunk + "]";
  }
  chunk = "{";
  for (std::size_t i = 0; i < 6; ++i) {
    if (rng.chance(2)) continue;  // a missing field
    if (chunk.size() > 1) chunk += ",";
    // Now and then a field goes out under a name drawn from all six. That usually repeats one key
    // and leaves another out.
    chunk += json_string(names[rng.chance(98) ? i : rng.below(6)]) + ":" + fields[i];
  }
  // The key differs from "text" only by its capital, so it is an unknown key. The size test avoids
  // a leading comma when no field was written.
  if (rng.chance(20)) chunk += std::string(chunk.size() > 1 ? "," : "") + R"("Text":1)";
  return chunk + "}";
}

// One request line, and the id its reply must carry.
struct Request {
  std::string line;
  std::optional<std::string> id;  // the reply's "id" as written, when known
};

// Puts together the members of one request, most of them by chance, and returns the line with the
// id written into it. The line is valid JSON in itself, though its values may be refused.
Request random_request(Random& rng, std::uint64_t serial, const std::string& scratch) {
  // Repeated entries act as weights: "say" is drawn 3 times in 11, "render" and "phonemize" twice
  // each. The last three are not among the commands used elsewhere in these tests.
  constexpr const char* COMMANDS[] = {"say",       "say",  "say", "render", "render", "phonemize",
                                      "phonemize", "info", "Say", "",       "nope"};
  const std::string command = rng.pick(COMMANDS);
  std::vector<std::string> members;
  members.push_back(R"("cmd":)" + json_string(command));
  const std::string id = std::to_string(serial);
  members.push_back(R"("id":)" + id);
  // A render request normally takes its content from the chunk, so it seldom has a text as well.
  // The texts for "say" are kept shorter, at most 11 pieces against 39 for the other commands.
  if (command != "render" || rng.chance(10)) {
    members.push_back(R"("text":)" +
                      json_string(random_text(rng, rng.below(command == "say" ? 12 : 40))));
  }
  if (rng.chance(40)) members.push_back(R"("voice":)" + std::string(rng.pick(VOICES)));
  if (rng.chance(20)) members.push_back(R"("dict":)" + std::string(rng.pick(DICTS)));
  if (rng.chance(15)) members.push_back(R"("accent":)" + std::string(rng.pick(ACCENTS)));
  if (rng.chance(20)) members.push_back(R"("speed":)" + std::string(rng.pick(NUMBERS)));
  if (rng.chance(20)) members.push_back(R"("pitch":)" + std::string(rng.pick(NUMBERS)));
  if (rng.chance(40)) {
    constexpr const char* STREAMS[] = {"true", "true", "false", R"("true")", "1", "null"};
    members.push_back(R"("stream":)" + std::string(rng.pick(STREAMS)));
  }
  if (rng.chance(10)) {
    // The cases are an empty path, the folder itself, a file in a folder that was never made, and
    // a file directly in the scratch folder.
    const std::string outs[] = {json_string(""), json_string(scratch),
                                json_string(scratch + "/no/such/x.wav"),
                                json_string(scratch + "/out.wav")};
    members.push_back(R"("out":)" + rng.pick(outs));
  }
  if (command == "render" && rng.chance(95)) members.push_back(R"("chunk":)" + random_chunk(rng));
  if (rng.chance(5)) members.push_back(R"("extra":[1,{"a":null}])");
  // Keys in any order; the reader sorts them.
  for (std::size_t i = members.size(); i > 1; --i) std::swap(members[i - 1], members[rng.below(i)]);
  std::string line = "{";
  for (std::size_t i = 0; i < members.size(); ++i) line += (i ? "," : "") + members[i];
  return {line + "}", id};
}

// Byte-level damage to a request line; the result may be any line at all.
constexpr const char* INSERTIONS[] = {
    "{",
    "}",
    "[",
    "]",
    "\"",
    "\\",
    "\\u0000",
    "\\ud800",
    "\\udc00",
    "\\u12",
    "\\uD83D\\uDE00",
    ":",
    ",",
    "1e999",
    "-",
    "null",
    "true",
    "é",
    "\x01",
    "\t",
    "\r",
    " ",
    "\u00a0",
    "\u2028",
    R"("cmd":"say",)",
    R"(,"stream":true)",
    "{pause 1e308}",
    "[ { * ]( /)",
    "0",
    ".5",
    "tru",
};

// Makes one to four edits and then repairs the line, so that it is still one line of valid UTF-8.
// Whether it is still JSON is left open, and so is its id, which is why random_lines drops the id
// of a damaged request.
std::string mutated(Random& rng, std::string line) {
  for (std::size_t k = 0, n = 1 + rng.below(4); k < n; ++k) {
    // The position may equal the size, meaning the end of the line. Erasing, inserting and taking
    // a substring all accept that; only the overwriting case below has to test for it.
    const std::size_t at = rng.below(line.size() + 1);
    switch (rng.below(6)) {
      case 0:
        line.erase(at, 1 + rng.below(8));
        break;
      case 1: {
        std::string_view insert = rng.pick(INSERTIONS);
        line.insert(at, insert);
        break;
      }
      case 2:
        line.insert(at, 1, '\0');
        break;
      case 3:
        if (at < line.size()) line[at] = static_cast<char>(rng.below(256));
        break;
      case 4:
        // Repeats up to 16 bytes in place, which can double a key, a bracket or part of a
        // character.
        line.insert(at, line.substr(at, 1 + rng.below(16)));
        break;
      default:
        line.resize(at);
        break;
    }
  }
  for (char& c : line) {
    // A line feed would split the line into two, and the replies could no longer be matched one to
    // one.
    if (c == '\n') c = ' ';
  }
  // Needed because the edits work on bytes and can cut a character in half. The program stops at a
  // line that is not UTF-8, so everything after it would go unanswered.
  line = repaired_utf8(line);
  // A quit would end the run early; the loop's handling of it has its own tests.
  for (std::size_t at; (at = line.find("quit")) != std::string::npos;) line[at + 3] = 'z';
  return line;
}

// Arrays and objects take turns, beginning with an array on the outside. The second loop closes
// them in reverse: depth 3 around 1 gives [{"a":[1]}].
std::string nested(std::size_t depth, std::string_view inner) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += i % 2 ? R"({"a":)" : "[";
  out += inner;
  for (std::size_t i = depth; i > 0; --i) out += (i - 1) % 2 ? "}" : "]";
  return out;
}

// Lines that go to the limits: nesting around the limit of 127 and far past
// it, texts of hundreds of kilobytes, and long ids and maps.
std::vector<Request> extreme_requests(Random& rng, std::uint64_t& serial) {
  std::vector<Request> out;
  // The callers write std::to_string(serial) into the line before this body runs, so the id kept
  // here is the same number. The increment comes last for that reason.
  const auto add = [&](std::string line, bool with_id) {
    out.push_back({std::move(line),
                   with_id ? std::optional<std::string>(std::to_string(serial)) : std::nullopt});
    ++serial;
  };
  for (std::size_t depth : {126, 127, 128, 20000}) {
    add(nested(depth, "1"), false);
    // Brackets that are opened and never closed.
    add(std::string(depth, '['), false);
    // The object around it counts as one level, so depth - 1 inside gives the full depth in all.
    add(R"({"cmd":"info","voice":)" + nested(depth - 1, R"("bf_emma")") + "}", false);
  }
  // 120 levels, the innermost pair of brackets and the request object make 122. That stays under
  // the limit of 127, so the line can be read and its id is expected in the reply.
  add(R"({"cmd":"render","id":)" + std::to_string(serial) + R"(,"chunk":)" + nested(120, "[]") +
          "}",
      true);
  add(R"({"cmd":"phonemize","id":)" + std::to_string(serial) + R"(,"dict":)" +
          nested(100, R"({"x":"y"})") + "}",
      true);

  std::string prose;
  while (prose.size() < 300000) prose += random_text(rng, 50) + ". ";
  add(R"({"cmd":"phonemize","id":)" + std::to_string(serial) + R"(,"text":)" + json_string(prose) +
          "}",
      true);
  std::string markup;
  while (markup.size() < 200000) markup += "[ { * ]( /) {pause 1e308} *[x](/ɐ/ {speed 2}{/} ";
  add(R"({"cmd":"phonemize","id":)" + std::to_string(serial) + R"(,"text":)" + json_string(markup) +
          "}",
      true);
  // Long texts that "say" turns into little or no sound.
  std::string quiet;
  while (quiet.size() < 200000) quiet += " \n\t😀{/}\u00a0";
  add(R"({"cmd":"say","id":)" + std::to_string(serial) + R"(,"text":)" + json_string(quiet) + "}",
      true);
  add(R"({"cmd":"say","stream":true,"id":)" + std::to_string(serial) + R"(,"text":)" +
          json_string(quiet) + "}",
      true);
  // An array-form chunk with 200,000 phonemes and a single span that covers them all.
  add(R"({"cmd":"render","id":)" + std::to_string(serial) + R"(,"chunk":["a",)" +
          json_string(std::string(200000, 'Z')) + R"(,[["a",0,200000,false]],0,1,1]})",
      true);
  // Passed without an id because the check would look for the serial number, while this request
  // carries a long string instead.
  add(R"({"cmd":"nope","id":)" + json_string(std::string(300000, 'i')) + "}", false);
  std::string dict = "{";
  for (int i = 0; i < 20000; ++i) {
    if (i > 0) dict += ',';
    std::string word = "w";
    word += std::to_string(i);
    dict += json_string(word) + R"(:"ɐ")";
  }
  // The dictionary runs from w0 to w19999, so the text asks for two words that are in it and one
  // just past its end.
  add(R"({"cmd":"phonemize","id":)" + std::to_string(serial) +
          R"(,"text":"w1 w19999 w20000","dict":)" + dict + "}}",
      true);
  // A million small objects in one line, and a chunk of many spans.
  std::string objects = "[{}";
  // The loop starts at 1 because the first object is already in the string. The line is an array
  // at the top, so there is no id to expect.
  for (int i = 1; i < 1000000; ++i) objects += ",{}";
  add(objects + "]", false);
  std::string spans;
  for (int i = 0; i < 20000; ++i) {
    if (i > 0) spans += ',';
    spans += R"({"text":"a","from":0,"to":2,"guessed":false})";
  }
  add(R"({"cmd":"render","id":)" + std::to_string(serial) + R"(,"chunk":{"words":[)" + spans +
          R"(],"text":"a","phonemes":"hˈA","pause":0,"speed":1,"pitch":1}})",
      true);
  add(std::string(300000, ' ') + "\u00a0", false);  // not blank: a no-break space is no JSON space
  add(std::string(300000, ' '), false);             // blank
  return out;
}

// ---- running and checking --------------------------------------------------------

// The members of a reply line as raw text, read by a small scanner of its
// own: the lines may be megabytes long, and the check should not lean on
// the reader under test.
class Members {
 public:
  // The line must be one object with nothing before or after it. Keys and values are views into
  // the caller's text, which therefore has to outlive this object.
  explicit Members(std::string_view line) : rest_(line) {
    well_formed_ = take('{') && members() && rest_.empty();
  }
  bool well_formed() const { return well_formed_; }
  // The member's value as written, or nothing.
  std::optional<std::string_view> operator[](std::string_view key) const {
    // Keys are compared as they are written, without decoding escapes. If a key is repeated, the
    // first one is returned.
    for (const auto& [k, v] : members_) {
      if (k == key) return v;
    }
    return std::nullopt;
  }

 private:
  // Consumes the character only if it comes next; otherwise the rest of the text is left as it
  // was.
  bool take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      // JSON allows no raw control characters inside a string, so a reply that failed to escape
      // one is reported as badly formed.
      if (static_cast<unsigned char>(rest_[i]) < 0x20) return false;
      if (rest_[i] == '\\') {
        ++i;
      } else if (rest_[i] == '"') {
        rest_.remove_prefix(i + 1);
        return true;
      }
    }
    return false;
  }
  // Any value; nested arrays and objects are only balanced, not read.
  bool value() {
    if (rest_.empty()) return false;
    if (rest_.front() == '"') return string();
    if (rest_.front() != '[' && rest_.front() != '{') {
      // A number, true, false or null runs up to the next separator and is not checked further.
      // Reaching the end of the text is an error, since at least the closing brace of the reply
      // must follow.
      const std::size_t end = rest_.find_first_of(",}]");
      if (end == 0 || end == std::string_view::npos) return false;
      rest_.remove_prefix(end);
      return true;
    }
    // Both kinds of bracket share one counter. Strings are skipped whole, so brackets inside them
    // do not count.
    int depth = 0;
    while (!rest_.empty()) {
      const char c = rest_.front();
      if (c == '"') {
        if (!string()) return false;
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') --depth;
      rest_.remove_prefix(1);
      if (depth == 0) return true;
    }
    return false;
  }
  // Called once the opening brace has been taken.
  bool members() {
    if (take('}')) return true;
    do {
      const std::string_view at = rest_;
      if (!string()) return false;
      // The text consumed includes both quotes, hence the 2: for "ok" four bytes are gone, and the
      // key is the two after the first quote.
      const std::string_view key = at.substr(1, at.size() - rest_.size() - 2);
      if (!take(':')) return false;
      const std::string_view start = rest_;
      if (!value()) return false;
      members_.emplace_back(key, start.substr(0, start.size() - rest_.size()));
    } while (take(','));
    return take('}');
  }

  // What has not been read yet; each scanning step removes what it accepts from the front.
  std::string_view rest_;
  std::vector<std::pair<std::string_view, std::string_view>> members_;
  bool well_formed_ = false;
};

// Runs the lines through one serve process and checks the output against
// them. `ends_early` is a last line (not valid UTF-8) that must end the loop.
void expect_answered(const std::vector<Request>& requests, const std::string& ends_early = "",
                     const std::string& after = "") {
  std::string input;
  // The requests that must get a reply, in input order. The pointers refer into `requests`, which
  // stays unchanged during the call.
  std::vector<const Request*> answered;
  for (const Request& r : requests) {
    input += r.line + "\n";
    std::string_view read = r.line;
    // Removes a single carriage return, the form in which blank() expects its line.
    if (read.ends_with('\r')) read.remove_suffix(1);
    if (!blank(read)) answered.push_back(&r);
  }
  // The bad line and what follows it are not added to `answered`, so a reply to either shows up
  // below as one too many. `after` has no effect without `ends_early`.
  if (!ends_early.empty()) input += ends_early + "\n" + after;

  const Finished done = process::run_program({"serve", "--data", CORVANE_STANDIN}, input);
  ASSERT_FALSE(done.signalled) << "the program crashed";
  ASSERT_EQ(done.status, 0) << "the program did not end by itself: " << done.err.substr(0, 500);
  EXPECT_EQ(done.err, "");
  EXPECT_TRUE(done.out.ends_with('\n'));

  const std::vector<std::string> lines = process::lines_of(done.out);
  ASSERT_FALSE(lines.empty());
  // The greeting comes before all replies and belongs to no request, so the loop below starts at
  // 1.
  EXPECT_EQ(lines[0], R"({"ready":true})");
  std::size_t replies = 0;
  std::size_t parts = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view shown = std::string_view(lines[i]).substr(0, 300);
    const Members line(lines[i]);
    ASSERT_TRUE(line.well_formed()) << shown;
    ASSERT_LT(replies, answered.size()) << "a reply too many: " << shown;
    const Request& request = *answered[replies];
    // A part line belongs to the request whose final reply is still to come, so it does not move
    // on to the next request. Having an "ok" is what marks the final reply.
    if (line["part"]) {
      EXPECT_FALSE(line["ok"]) << shown;
      ++parts;
    } else {
      const std::optional<std::string_view> ok = line["ok"];
      ASSERT_TRUE(ok == "true" || ok == "false") << shown;
      if (ok == "false") {
        // Values are raw text, so an error message must begin with its quote. A missing "error"
        // fails here too.
        EXPECT_TRUE(line["error"].value_or("").starts_with('"')) << shown;
      } else if (const std::optional<std::string_view> count = line["parts"]) {
        // A reply that gives a number of parts must agree with the part lines seen since the
        // previous reply.
        EXPECT_EQ(*count, std::to_string(parts)) << request.line.substr(0, 300);
      }
      parts = 0;
      ++replies;
    }
    if (request.id) {
      // Part lines are checked for the id as well as final replies. A wrong id here also reveals
      // replies that came in the wrong order.
      EXPECT_EQ(line["id"], *request.id) << request.line.substr(0, 300);
    }
  }
  EXPECT_EQ(parts, 0u) << "part lines without their reply";
  EXPECT_EQ(replies, answered.size()) << "lines left unanswered";
}

std::vector<Request> random_lines(Random& rng, std::size_t count, std::uint64_t& serial,
                                  const std::string& scratch) {
  std::vector<Request> out;
  for (std::size_t i = 0; i < count; ++i) {
    constexpr const char* BLANK[] = {"", "  \t ", "\r", "\u3000", "\u2028 \u0085", "\u00a0"};
    // The serial number advances even if the request is then damaged or replaced, so no id is used
    // twice in a run.
    Request request = random_request(rng, serial++, scratch);
    if (rng.chance(45)) request = {mutated(rng, request.line), std::nullopt};
    // Blank lines, and a no-break space, which is blank too.
    if (rng.chance(3)) request = {rng.pick(BLANK), std::nullopt};
    out.push_back(std::move(request));
  }
  return out;
}

TEST(ServeFuzz, EveryLineGetsOneReply) {
  DataFolder scratch;  // where "out" may write
  constexpr std::uint64_t SEEDS[] = {1, 2, 3, 4, 5, 6};
  for (std::uint64_t seed : SEEDS) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random rng(seed);
    // Starts each seed in a range of its own, so an id in a failure message also tells which seed
    // it came from.
    std::uint64_t serial = seed * 1000000;
    expect_answered(random_lines(rng, 300, serial, scratch.path()));
  }
}

TEST(ServeFuzz, LinesAtTheLimits) {
  DataFolder scratch;
  Random rng(99);
  std::uint64_t serial = 1;
  std::vector<Request> lines = extreme_requests(rng, serial);
  // Ordinary requests around them show the service still answers normally.
  std::vector<Request> mixed;
  // Each extreme line is followed by an ordinary one with a known id, so trouble left behind by
  // the first shows at once.
  for (Request& r : lines) {
    mixed.push_back(std::move(r));
    mixed.push_back(random_request(rng, serial++, scratch.path()));
  }
  expect_answered(mixed);
}

// A line that is not UTF-8 ends the loop quietly: the replies before it stand,
// nothing after it is read, and the exit status is 0.
TEST(ServeFuzz, ALineThatIsNotUtf8EndsTheLoopCleanly) {
  DataFolder scratch;
  // Bytes that never occur in UTF-8, a following byte without its lead, characters cut short,
  // overlong forms, a surrogate and a code beyond U+10FFFF.
  constexpr const char* BAD[] = {
      "\xff",
      "\x80",
      "\xc3",
      "\xc0\x80",
      "\xe0\x80\xaf",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "\xf0\x9f\x98",
      "\xfe\xfe",
  };
  for (std::uint64_t seed = 1; seed <= 9; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random rng(1000 + seed);
    std::uint64_t serial = seed * 100;
    const std::vector<Request> before = random_lines(rng, 6, serial, scratch.path());
    // The invalid bytes inside a request's string, or anywhere else.
    std::string bad = random_request(rng, serial++, scratch.path()).line;
    // Looks for a quote from a random place on, so that the bytes land right before it, often at
    // the end of a string. If no quote follows, they go in at any place.
    const std::size_t quote = bad.find("\"", 1 + rng.below(bad.size() - 1));
    bad.insert(quote == std::string::npos ? rng.below(bad.size()) : quote, rng.pick(BAD));
    // Guards the test itself: if the line were valid by accident, the program would rightly read
    // on and the check would blame it.
    ASSERT_FALSE(valid_utf8(bad));
    // Two good requests that must stay unread. Any reply to them would exceed the number expected.
    const std::string after = random_request(rng, serial++, scratch.path()).line + "\n" +
                              R"({"cmd":"info","id":"after"})" + "\n";
    expect_answered(before, bad, after);
  }
}

}  // namespace
}  // namespace corvane
