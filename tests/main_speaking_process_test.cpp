// "say", "render" and "phonemize" end to end: the real program on the
// stand-in data folder, through `serve` and through the command line.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/text.h"
#include "process.h"

namespace corvane {
namespace {

using process::Args;
using process::DataFolder;
using process::Finished;
namespace fs = std::filesystem;

// Turns sample counts into seconds, and is also the rate the WAV header must state.
constexpr int RATE = 24000;
// The program writes this line before it answers requests.
constexpr std::string_view READY = R"({"ready":true})";

// ---- reading replies -------------------------------------------------------

json::Value parsed(const std::string& line) {
  Result<json::Value> value = json::parse(line);
  // Reply lines can carry a whole sound as base64, so the failure message shows just the first 300
  // characters.
  EXPECT_TRUE(value.ok()) << line.substr(0, 300);
  return value.ok() ? std::move(*value) : json::Value();
}

const json::Value& member(const json::Value& object, std::string_view key) {
  // Static, so that the reference returned for a missing key stays valid after the call. The test
  // fails but can go on reading.
  static const json::Value missing;
  const json::Value* found = object.find(key);
  EXPECT_NE(found, nullptr) << "no \"" << key << "\" in "
                            << json::write_compact(object).substr(0, 300);
  return found == nullptr ? missing : *found;
}

// Gives the keys in the object's own order, and none for a value that is not an object. Comparing
// the full list catches extra keys as well as missing ones.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  if (!object.is_object()) return keys;
  for (const auto& [key, value] : object.as_object()) keys.push_back(key);
  return keys;
}

// The reply lines of one serve session, ready line checked and dropped.
std::vector<json::Value> serve_lines(const std::string& data,
                                     const std::vector<std::string>& requests) {
  // The requests are joined into one input, one per line, so a request must not contain a raw
  // newline.
  std::string input;
  for (const std::string& request : requests) input += request + "\n";
  const Finished done = process::run_program({"serve", "--data", data}, input);
  // A request that fails is answered in its reply line; the session itself must still end with
  // status 0 and an empty error output.
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  std::vector<std::string> lines = process::lines_of(done.out);
  std::vector<json::Value> values;
  // Without the ready line the result is empty, which the callers' size assertions then turn into
  // a stop.
  if (lines.empty() || lines[0] != READY) {
    ADD_FAILURE() << "no ready line: " << done.out.substr(0, 300);
    return values;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) values.push_back(parsed(lines[i]));
  return values;
}

// Each character adds 6 bits, and a byte is taken off as soon as 8 are waiting. For "Ukl" the
// values are 20, 36 and 37: after "k" 12 bits wait and 1316 >> 4 gives 82, "R"; after "l" 10 bits
// wait and the next byte is 73, "I".
std::string base64_decoded(std::string_view text) {
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=')
      break;
    else {
      ADD_FAILURE() << "not base64: " << c;
      return bytes;
    }
    // Bits already used drift off the top of the unsigned value, which is well defined. No more
    // than 12 bits ever wait, so nothing still needed is lost.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    // One test is enough: at most 6 bits are left over, so a character completes one byte at most.
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return bytes;
}

// Goes from the last byte to the first, so the last one ends up highest: C0 5D 00 00 gives 0x5DC0,
// which is 24000. The range must lie inside bytes, and size is at most 4.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    // Without the unsigned cast, a byte of 0x80 or more could be negative and its sign bits would
    // overwrite the bytes already gathered.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The samples of a 16-bit mono 24000 Hz WAV, its header checked.
std::vector<std::int16_t> wav_samples(std::string_view wav) {
  std::vector<std::int16_t> samples;
  // The checks below read fixed places in a 44-byte header, so anything shorter has to return
  // first.
  if (wav.size() < 44) {
    ADD_FAILURE() << "a WAV of " << wav.size() << " bytes";
    return samples;
  }
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size does not count its own 8 bytes of tag and length.
  EXPECT_EQ(little_endian(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(little_endian(wav, 20, 2), 1u);  // PCM
  EXPECT_EQ(little_endian(wav, 22, 2), 1u);  // mono
  EXPECT_EQ(little_endian(wav, 24, 4), static_cast<std::uint32_t>(RATE));
  EXPECT_EQ(little_endian(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  // The data must fill the rest of the file, so no further chunk may follow it.
  EXPECT_EQ(little_endian(wav, 40, 4), wav.size() - 44);
  // Testing at + 1 keeps a last odd byte from being read as half a sample.
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    // The cast brings back the sign: 0xFFFF becomes -1.
    samples.push_back(static_cast<std::int16_t>(little_endian(wav, at, 2)));
  }
  return samples;
}

// For replies and parts that carry their sound in "wav". A reply to a request with "out" has
// "file" in its place.
std::vector<std::int16_t> samples_of(const json::Value& reply) {
  return wav_samples(base64_decoded(member(reply, "wav").as_string()));
}

// Seconds rounded to milliseconds, halves away from zero, as replies write them.
double milliseconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// One word or phoneme with its start and end, in seconds from the beginning of the sound it came
// with.
struct Timed {
  std::string text;
  double start;
  double end;
};

// The two lists name their text differently: words keep it under "text", phonemes under "p". The
// caller has to pass the matching pair.
std::vector<Timed> timings(const json::Value& reply, const char* key, const char* text_key) {
  std::vector<Timed> out;
  for (const json::Value& item : member(reply, key).as_array()) {
    out.push_back({member(item, text_key).as_string(), member(item, "start").number(),
                   member(item, "end").number()});
  }
  return out;
}

// The whole content of a file; empty when it cannot be read.
std::string file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The stand-in model gives each token (2 + id mod 6) / speed frames of 600
// samples and each of the two pads 1.5 frames; characters outside the
// vocabulary take no token.
std::size_t standin_samples(std::string_view phonemes) {
  // Read once and kept for later calls. The leading * copies the vocabulary out of the parsed
  // document, which is a temporary and gone when the statement ends.
  static const json::Value vocab = [] {
    return *parsed(file_bytes(std::string(CORVANE_STANDIN) + "/tokenizer.json"))
                .find("model")
                ->find("vocab");
  }();
  double frames = 0;
  bool any = false;
  for (char32_t c : text::decode(phonemes)) {
    const json::Value* id = vocab.find(text::encode(c));
    // A character without an id adds no frames and does not count as speech by itself.
    if (id == nullptr) continue;
    any = true;
    frames += 2 + static_cast<double>(id->as_uint() % 6);
  }
  // The 3.0 is the two pads together. A single token with id 7 takes 2 + 1 frames, so with the
  // pads 6 frames or 3600 samples; a text without tokens gets no pads and gives 0.
  return any ? static_cast<std::size_t>((frames + 3.0) * 600) : 0;
}

// ---- whole and streamed "say" ----------------------------------------------

// One session says the same two sentences streamed and whole.
class TwoSentences : public ::testing::Test {
 protected:
  // Runs once for the suite, so the program is started once and both tests read the same lines: 0
  // and 1 are the parts, 2 closes the streamed say, 3 is the whole say.
  static void SetUpTestSuite() {
    lines_ = new std::vector<json::Value>(serve_lines(
        CORVANE_STANDIN, {R"({"cmd":"say","id":"s","stream":true,"text":"Hello zork. Go home."})",
                          R"({"cmd":"say","id":"w","text":"Hello zork. Go home."})"}));
  }
  static void TearDownTestSuite() {
    // Static storage outlives the fixtures, so the lines are released here by hand.
    delete lines_;
    lines_ = nullptr;
  }
  static const std::vector<json::Value>& lines() { return *lines_; }

  // Both forms of the say must report this same list. "zork" is the one word of the text that had
  // to be guessed.
  static constexpr const char* GUESSED = R"([{"phonemes":"zˈɔɹk","word":"zork"}])";

 private:
  static std::vector<json::Value>* lines_;
};
std::vector<json::Value>* TwoSentences::lines_ = nullptr;

TEST_F(TwoSentences, StreamedSayGivesAPartLinePerChunkThenTheReply) {
  // An assertion rather than an expectation, because the lines are indexed below without further
  // checks.
  ASSERT_EQ(lines().size(), 4u);
  const char* texts[] = {"Hello zork.", "Go home."};
  for (int i = 0; i < 2; ++i) {
    const json::Value& line = lines()[i];
    // A part line has no "ok" key; that comes with the closing line, which tells a host that the
    // say is finished.
    EXPECT_EQ(keys_of(line), (std::vector<std::string>{"id", "part"}));
    EXPECT_EQ(json::write_compact(member(line, "id")), R"("s")");
    const json::Value& part = member(line, "part");
    EXPECT_EQ(keys_of(part), (std::vector<std::string>{"duration", "index", "pause", "phonemes",
                                                       "text", "wav", "words"}));
    EXPECT_EQ(json::write_compact(member(part, "index")), std::to_string(i));
    EXPECT_EQ(member(part, "text").as_string(), texts[i]);
    // This is 0.12 held in single precision and written out as a double, so the text is compared
    // instead of a rounded number.
    EXPECT_EQ(json::write_compact(member(part, "pause")), "0.11999999731779099");
    const std::size_t samples = samples_of(part).size();
    EXPECT_GT(samples, 0u);
    // The duration covers the sound in "wav" alone; the pause after it is told separately and not
    // rendered. Both sides round in the same way, so they can be compared exactly.
    EXPECT_EQ(member(part, "duration").number(), milliseconds(double(samples) / RATE));
  }
  // The closing line of a streamed say carries a count of parts and no sound or timings, as those
  // have already been sent.
  EXPECT_EQ(json::write_compact(lines()[2]),
            std::string(R"({"guessed":)") + GUESSED + R"(,"id":"s","ok":true,"parts":2})");
}

TEST_F(TwoSentences, WholeSayPutsTheFirstPauseBetweenTheChunksAndNothingAfter) {
  ASSERT_EQ(lines().size(), 4u);
  const json::Value& first = member(lines()[0], "part");
  const json::Value& second = member(lines()[1], "part");
  const json::Value& whole = lines()[3];
  EXPECT_EQ(keys_of(whole), (std::vector<std::string>{"duration", "guessed", "id", "ok", "phonemes",
                                                      "wav", "words"}));
  EXPECT_EQ(json::write_compact(member(whole, "guessed")), GUESSED);

  const std::vector<std::int16_t> a = samples_of(first);
  const std::vector<std::int16_t> b = samples_of(second);
  const std::vector<std::int16_t> all = samples_of(whole);
  constexpr std::size_t GAP = 2880;  // 0.12 s
  // The comparisons below step through the whole sound by these lengths, so a wrong total must
  // stop the test here.
  ASSERT_EQ(all.size(), a.size() + GAP + b.size()) << "the last chunk's pause is not rendered";
  EXPECT_TRUE(std::equal(a.begin(), a.end(), all.begin()));
  EXPECT_TRUE(std::all_of(all.begin() + a.size(), all.begin() + a.size() + GAP,
                          [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), all.begin() + a.size() + GAP));
  EXPECT_EQ(member(whole, "duration").number(), milliseconds(double(all.size()) / RATE));

  // The second chunk's timings move by the first chunk's length and the gap.
  const double offset = double(a.size() + GAP) / RATE;
  for (const char* key : {"words", "phonemes"}) {
    // Compared through string_view because == between two char pointers would compare addresses,
    // not text.
    const char* text_key = key == std::string_view("words") ? "text" : "p";
    const std::vector<Timed> one = timings(first, key, text_key);
    const std::vector<Timed> two = timings(second, key, text_key);
    const std::vector<Timed> joined = timings(whole, key, text_key);
    ASSERT_EQ(joined.size(), one.size() + two.size()) << key;
    for (std::size_t i = 0; i < joined.size(); ++i) {
      const bool later = i >= one.size();
      // Past the first chunk's entries, the index starts again at 0 in the second chunk's list.
      const Timed& piece = later ? two[i - one.size()] : one[i];
      const double shift = later ? offset : 0.0;
      EXPECT_EQ(joined[i].text, piece.text) << key << " " << i;
      // Both times were rounded to a millisecond, each up to 0.5 ms off, so they may differ by 1
      // ms; the rest is room for floating-point error.
      EXPECT_NEAR(joined[i].start, piece.start + shift, 0.0011) << key << " " << i;
      EXPECT_NEAR(joined[i].end, piece.end + shift, 0.0011) << key << " " << i;
    }
  }
}

// Word and phoneme timings stay inside the sound they belong to, and the parts
// of a streamed "say" are timed from their own start: shifted by the parts and
// pauses before them, they give the timings of the whole "say".
TEST(SpeechTimings, StayInsideTheirSoundAndPartsAreTimedFromTheirOwnStart) {
  // 45 rounds of 8 words with no full stop make one sentence of 361 words. It must still come out
  // in at least two parts, so it has to be divided inside the sentence.
  std::string long_sentence;
  for (int i = 0; i < 45; ++i) long_sentence += "the cat and the dog see a bird ";
  const std::string texts[] = {
      "Hello zork. Go home.",
      "I think {pause 0.45} it is 1984, and {speed 2} the water is 5 km away! Really?",
      long_sentence + "today.",
      "[Corvane](/kɔɹvˈAn/) reads *quickly*.\n\nA new paragraph {pitch 1.3} begins here.",
  };
  for (const std::string& text : texts) {
    // The texts contain newlines and must be written as JSON strings: a raw newline would end the
    // request line early.
    const std::string quoted = [&] {
      std::string out;
      json::append_string_literal(out, text);
      return out;
    }();
    const std::vector<json::Value> lines =
        serve_lines(CORVANE_STANDIN, {R"({"cmd":"say","stream":true,"text":)" + quoted + "}",
                                      R"({"cmd":"say","text":)" + quoted + "}"});
    ASSERT_GE(lines.size(), 2u) << text;
    const json::Value& whole = lines.back();
    std::vector<const json::Value*> parts;
    // The last two lines are not parts: one closes the streamed say and the other is the whole
    // say. Writing i + 2 keeps the unsigned comparison from wrapping. The pointers refer into
    // lines, which lives as long as they do.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) parts.push_back(&member(lines[i], "part"));
    EXPECT_EQ(member(lines[lines.size() - 2], "parts").as_uint(), parts.size()) << text;
    EXPECT_GE(parts.size(), 2u) << text;

    // Checks 0 <= start <= end <= duration for each entry and that starts never go backwards. Ends
    // are not compared with the next start, so an overlap would pass.
    const auto inside = [&](const json::Value& reply, const char* what) {
      const double duration = member(reply, "duration").number();
      for (const char* key : {"words", "phonemes"}) {
        const char* text_key = key == std::string_view("words") ? "text" : "p";
        double previous_start = 0;
        for (const Timed& t : timings(reply, key, text_key)) {
          EXPECT_LE(0.0, t.start) << text << ": " << what << " " << key << " " << t.text;
          EXPECT_LE(t.start, t.end) << text << ": " << what << " " << key << " " << t.text;
          EXPECT_LE(t.end, duration) << text << ": " << what << " " << key << " " << t.text;
          EXPECT_LE(previous_start, t.start) << text << ": " << what << " " << key;
          previous_start = t.start;
        }
      }
    };
    inside(whole, "whole");
    for (const json::Value* part : parts) inside(*part, "part");

    std::vector<Timed> shifted;
    // Counts the samples before the current part. Whole samples are added up instead of the
    // rounded durations, whose errors would grow from part to part.
    std::size_t samples = 0;
    for (const json::Value* part : parts) {
      // Taken before this part's own length is added, so the first part is shifted by 0.
      const double offset = double(samples) / RATE;
      for (Timed t : timings(*part, "words", "text")) {
        t.start += offset;
        t.end += offset;
        shifted.push_back(t);
      }
      samples += samples_of(*part).size();
      // The pause has to be rounded, not cut: 0.11999999731779099 * 24000 lies just under 2880 and
      // would become 2879.
      samples += static_cast<std::size_t>(std::round(member(*part, "pause").number() * RATE));
    }
    const std::vector<Timed> joined = timings(whole, "words", "text");
    ASSERT_EQ(joined.size(), shifted.size()) << text;
    for (std::size_t i = 0; i < joined.size(); ++i) {
      EXPECT_EQ(joined[i].text, shifted[i].text) << text;
      EXPECT_NEAR(joined[i].start, shifted[i].start, 0.0011) << text << ": " << joined[i].text;
      EXPECT_NEAR(joined[i].end, shifted[i].end, 0.0011) << text << ": " << joined[i].text;
    }
  }
}

TEST(EmptyText, SaysNothingWithoutFailing) {
  // The same sound is expected from an empty text, a missing text and one of blanks.
  constexpr const char* EMPTY_WAV = "UklGRiQAAABXQVZFZm10IBAAAAABAAEAwF0AAIC7AAACABAAZGF0YQAAAAA=";
  struct Case {
    const char* request;
    std::string reply;
  } cases[] = {
      {R"({"cmd":"say","id":1,"text":""})",
       std::string(R"({"duration":0.0,"guessed":[],"id":1,"ok":true,"phonemes":[],"wav":")") +
           EMPTY_WAV + R"(","words":[]})"},
      {R"({"cmd":"say","id":2})",
       std::string(R"({"duration":0.0,"guessed":[],"id":2,"ok":true,"phonemes":[],"wav":")") +
           EMPTY_WAV + R"(","words":[]})"},
      // Only the boolean true streams.
      {R"({"cmd":"say","id":3,"text":" \t ","stream":"true"})",
       std::string(R"({"duration":0.0,"guessed":[],"id":3,"ok":true,"phonemes":[],"wav":")") +
           EMPTY_WAV + R"(","words":[]})"},
      {R"({"cmd":"say","id":4,"text":"","stream":true})",
       R"({"guessed":[],"id":4,"ok":true,"parts":0})"},
      {R"({"cmd":"phonemize","id":5,"text":""})", R"({"chunks":[],"guessed":[],"id":5,"ok":true})"},
  };
  // The output is compared as raw lines, not parsed and written again, so the order of keys and
  // the form of numbers such as 0.0 are checked as the program wrote them.
  std::string input;
  for (const Case& c : cases) input += std::string(c.request) + "\n";
  const Finished done = process::run_program({"serve", "--data", CORVANE_STANDIN}, input);
  EXPECT_EQ(done.status, 0);
  const std::vector<std::string> lines = process::lines_of(done.out);
  // One line more than there are cases, for the ready line. The streamed empty say adds no part
  // line.
  ASSERT_EQ(lines.size(), std::size(cases) + 1) << done.out.substr(0, 1000);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[i + 1], cases[i].reply) << cases[i].request;
  }
}

// ---- "render" ----------------------------------------------------------------

TEST(Render, BothFormsOfAChunkSpeakAlike) {
  // The word's "to" is 5 because offsets count characters: həlˈO has five, though it takes seven
  // bytes in UTF-8.
  const std::string object_form =
      R"({"text":"hello","phonemes":"həlˈO","pause":0.45,"speed":1,"pitch":1.0,)"
      R"("words":[{"text":"hello","from":0,"to":5,"guessed":false}]})";
  // The same values by position, with the words third and the pause fourth. Each word is an array
  // too.
  const std::string array_form = R"(["hello","həlˈO",[["hello",0,5,false]],0.45,1,1])";
  // Both requests have the same id, so the reply lines can be compared whole.
  const std::vector<json::Value> lines =
      serve_lines(CORVANE_STANDIN, {R"({"cmd":"render","id":1,"chunk":)" + object_form + "}",
                                    R"({"cmd":"render","id":1,"chunk":)" + array_form + "}"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::write_compact(lines[0]), json::write_compact(lines[1]));
  const json::Value& reply = lines[0];
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"duration", "id", "ok", "pause", "phonemes",
                                                      "wav", "words"}));
  // 0.45 has passed through single precision on its way into the reply.
  EXPECT_EQ(json::write_compact(member(reply, "pause")), "0.44999998807907104");
  const std::size_t samples = samples_of(reply).size();
  EXPECT_EQ(samples, standin_samples("həlˈO"));
  const double seconds = double(samples) / RATE;
  EXPECT_EQ(member(reply, "duration").number(), milliseconds(seconds));
  // The word runs from the end of the leading pad to the start of the last one.
  const std::vector<Timed> words = timings(reply, "words", "text");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "hello");
  // A pad of 1.5 frames is 900 samples, and 900 / 24000 is 0.0375 s. The tolerance covers one
  // rounding to a millisecond.
  EXPECT_NEAR(words[0].start, 0.0375, 0.0006);
  EXPECT_NEAR(words[0].end, seconds - 0.0375, 0.0006);
  std::string phonemes;
  for (const Timed& t : timings(reply, "phonemes", "p")) phonemes += t.text;
  EXPECT_EQ(phonemes, "həlO");  // the stress mark gets no phoneme timing
}

TEST(Render, TheChunkSpeedTimesTheRequestSpeedReachesTheModel) {
  // The first argument goes into the chunk and the second into the request, both as JSON number
  // text.
  const auto request = [](const char* chunk_speed, const char* speed) {
    return std::string(R"({"cmd":"render","speed":)") + speed +
           R"(,"chunk":{"text":"t","phonemes":"tˈɛst","words":[],"pause":0,"pitch":1,"speed":)" +
           chunk_speed + "}}";
  };
  // The first two requests reach the same speed by different ways, 2 * 1.5 and 3 * 1; the third is
  // the unhurried one to measure against.
  const std::vector<json::Value> lines =
      serve_lines(CORVANE_STANDIN, {request("2", "1.5"), request("3", "1"), request("1", "1")});
  ASSERT_EQ(lines.size(), 3u);
  // Equal sound for equal products shows that neither speed is dropped or applied apart from the
  // other.
  EXPECT_EQ(member(lines[0], "wav").as_string(), member(lines[1], "wav").as_string());
  const double slow = double(samples_of(lines[2]).size());
  const double fast = double(samples_of(lines[0]).size());
  // Lengths are whole numbers of samples, so a third of the slow one need not match exactly.
  EXPECT_NEAR(fast, slow / 3, 2.0);
}

TEST(Render, WritesTheFileNamedByOut) {
  DataFolder scratch;  // only a writable place here
  const std::string path = (scratch / "piece.wav").string();
  std::string quoted;
  json::append_string_literal(quoted, path);
  const std::string chunk = R"(["hi","hˈI",[],0,1,1])";
  // The same chunk is rendered twice: the first reply carries the sound itself and gives the bytes
  // that the file of the second must hold.
  const std::vector<json::Value> lines = serve_lines(
      CORVANE_STANDIN, {R"({"cmd":"render","chunk":)" + chunk + "}",
                        R"({"cmd":"render","out":)" + quoted + R"(,"chunk":)" + chunk + "}"});
  ASSERT_EQ(lines.size(), 2u);
  // With "out" the reply has "file" in place of "wav"; the timings and the pause stay.
  EXPECT_EQ(keys_of(lines[1]), (std::vector<std::string>{"duration", "file", "id", "ok", "pause",
                                                         "phonemes", "words"}));
  EXPECT_EQ(member(lines[1], "file").as_string(), path);
  EXPECT_EQ(file_bytes(path), base64_decoded(member(lines[0], "wav").as_string()));
}

TEST(Render, AnUnreadableChunkIsReportedBeforeTheModelLoads) {
  DataFolder data;
  const fs::path model = data / "model_quantized.onnx";
  // With the model gone, a request that got as far as loading would answer with load_failure. The
  // other messages therefore prove that the chunk was read first.
  fs::remove(model);
  const std::string load_failure = "The voice model isn't installed (" + model.string() +
                                   " is missing). Add it on Corvane's set-up page.";
  // The error column is the beginning of the message as it stands in the JSON line, which is why
  // the quotes around hello are escaped and one case stops after "expected ".
  struct Case {
    std::string request;
    std::string error;
  } cases[] = {
      {R"({"cmd":"render","id":1})",
       "Not a piece of speech: invalid type: null, expected struct Chunk"},
      {R"({"cmd":"render","id":1,"chunk":"hello"})",
       R"(Not a piece of speech: invalid type: string \"hello\", expected struct Chunk)"},
      {R"({"cmd":"render","id":1,"chunk":["a","b",[]]})",
       "Not a piece of speech: invalid length 3, expected struct Chunk with 6 elements"},
      {R"({"cmd":"render","id":1,"chunk":{"text":"a"}})",
       "Not a piece of speech: missing field `phonemes`"},
      {R"({"cmd":"render","id":1,"chunk":["a","b",[["a",0,1.0,false]],0,1,1]})",
       "Not a piece of speech: invalid type: floating point `1.0`, expected "},
      // A readable chunk goes on to the model, which is missing.
      {R"({"cmd":"render","id":1,"chunk":["a","ɐ",[],0,1,1]})", load_failure},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases) requests.push_back(c.request);
  const std::vector<json::Value> lines = serve_lines(data.path(), requests);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = json::write_compact(lines[i]);
    // Matched at both ends and not as a whole, so the wording after the given beginning is left
    // open. The id in the tail is the same for all the cases.
    EXPECT_TRUE(line.starts_with(R"({"error":")" + cases[i].error)) << line;
    EXPECT_TRUE(line.ends_with(R"(","id":1,"ok":false})")) << line;
  }
}

// ---- "phonemize" and the choice of dictionaries --------------------------------

TEST(Phonemize, MarkupNumbersAndAPronunciationMap) {
  // The map also has an entry whose value is a number, which must not make the request fail.
  const std::vector<json::Value> lines = serve_lines(
      CORVANE_STANDIN,
      {R"({"cmd":"phonemize","id":9,"dict":{"flib":"/flˈɪb/","zork":7},)"
       R"("text":"Hello [tomato](/təmˈɑːtO/), {pause 0.3} it is 42 blorp {speed 1.5} Flib."})"});
  ASSERT_EQ(lines.size(), 1u);
  const json::Value& reply = lines[0];
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"chunks", "guessed", "id", "ok"}));
  const json::Array& chunks = member(reply, "chunks").as_array();
  // The text is divided twice: at the pause after "tomato," and at the speed change before "Flib".
  ASSERT_EQ(chunks.size(), 3u) << json::write_compact(reply);
  // The pause directive ends a chunk; the link's phonemes are used unchanged.
  EXPECT_EQ(json::write_compact(chunks[0]),
            R"({"pause":0.30000001192092896,"phonemes":"həlˈO təmˈɑːtO,","pitch":1.0,)"
            R"("speed":1.0,"text":"Hello tomato,","words":[)"
            R"({"from":0,"guessed":false,"text":"Hello","to":5},)"
            R"({"from":6,"guessed":false,"text":"tomato","to":14}]})");
  // The number is said in words.
  EXPECT_EQ(member(chunks[1], "text").as_string(), "it is forty two blorp");
  // The speed directive starts a chunk of its own speed; the map's value
  // loses its slashes and the lowercase form of the word finds it.
  EXPECT_EQ(json::write_compact(chunks[2]),
            R"({"pause":0.11999999731779099,"phonemes":"flˈɪb.","pitch":1.0,"speed":1.5,)"
            R"("text":"Flib.","words":[{"from":0,"guessed":false,"text":"Flib","to":5}]})");

  // The guessed list is the guessed spans, each with the phonemes its chunk holds.
  std::string expected_guessed = "[";
  for (const json::Value& chunk : chunks) {
    // The offsets count characters, so the text is decoded first; slicing the UTF-8 bytes would
    // cut through letters such as ɪ.
    const std::u32string phonemes = text::decode(member(chunk, "phonemes").as_string());
    for (const json::Value& word : member(chunk, "words").as_array()) {
      if (!member(word, "guessed").as_bool()) continue;
      const std::size_t from = member(word, "from").as_uint();
      const std::size_t to = member(word, "to").as_uint();
      // Longer than the opening bracket means that an entry is already there and needs a comma.
      if (expected_guessed.size() > 1) expected_guessed += ",";
      expected_guessed += R"({"phonemes":")" + text::encode(phonemes.substr(from, to - from)) +
                          R"(","word":")" + member(word, "text").as_string() + "\"}";
    }
  }
  expected_guessed += "]";
  EXPECT_EQ(json::write_compact(member(reply, "guessed")), expected_guessed);
  // Without these two checks, an empty guessed list would match an empty expectation and the
  // comparison above would prove nothing.
  EXPECT_NE(expected_guessed.find(R"("word":"blorp")"), std::string::npos);
  EXPECT_NE(expected_guessed.find(R"("word":"forty")"), std::string::npos);
}

// The stand-in dictionaries say tomato differently: American təmˈAɾO,
// British təmˈɑːtQ. "say" shows which one it used in its phoneme timings.
constexpr const char* AMERICAN = "təmˈAɾO";
constexpr const char* BRITISH = "təmˈɑːtQ";

// Brings dictionary phonemes to the form the timings give, in which stress marks have no entry:
// təmˈɑːtQ becomes təmɑːtQ.
std::string unstressed(std::string phonemes) {
  std::string out;
  for (char32_t c : text::decode(phonemes)) {
    if (c != U'ˈ' && c != U'ˌ') out += text::encode(c);
  }
  return out;
}

// The one word "tomato" is enough to tell the dictionaries apart, so its phonemes reveal which was
// chosen. On equal weights the later voice decides: emma then heart gives American, heart then
// emma gives British.
TEST(DictionaryChoice, AccentAndHeaviestVoiceDecide) {
  struct Case {
    const char* what;
    const char* keys;  // the request's voice and accent
    const char* phonemes;
  } cases[] = {
      {"default voice", "", AMERICAN},
      {"the later of equal weights wins", R"("voice":"bf_emma*0.5+af_heart*0.5")", AMERICAN},
      {"the later of equal weights wins, reversed", R"("voice":"af_heart*0.5+bf_emma*0.5")",
       BRITISH},
      {"the heaviest wins wherever it stands", R"("voice":"bm_george*2+af_heart")", BRITISH},
      {"object form, heavier British", R"("voice":{"af_heart":1,"bf_emma":2})", BRITISH},
      {"any accent means American", R"("voice":"bf_emma","accent":"ny")", AMERICAN},
      {"a broad accent too", R"("voice":"bm_george","accent":"Brooklyn")", AMERICAN},
      {"an unknown accent is none", R"("voice":"bf_emma","accent":"bronx")", BRITISH},
      {"an uninstalled voice beginning with b", R"("voice":"bz_nobody")", BRITISH},
      {"an uninstalled voice beginning otherwise", R"("voice":"zz_nobody")", AMERICAN},
      {"an empty mix counts as af_heart", R"("voice":{})", AMERICAN},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases) {
    // The comma comes with the keys, so the case without any still makes valid JSON.
    const std::string keys = *c.keys ? std::string(",") + c.keys : "";
    requests.push_back(R"({"cmd":"phonemize","text":"tomato")" + keys + "}");
  }
  // "say" chooses the same way (only installed voices can speak).
  const std::size_t spoken[] = {1, 2, 5};
  for (std::size_t i : spoken) {
    // The comma is fixed here, so the cases picked for "say" must have keys of their own.
    requests.push_back(R"({"cmd":"say","text":"tomato",)" + std::string(cases[i].keys) + "}");
  }
  // All the requests share one session, so dictionaries used by earlier ones must not sway the
  // choice for later ones.
  const std::vector<json::Value> lines = serve_lines(CORVANE_STANDIN, requests);
  ASSERT_EQ(lines.size(), requests.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json::Value& chunks = member(lines[i], "chunks");
    ASSERT_TRUE(chunks.is_array() && chunks.as_array().size() == 1) << cases[i].what;
    EXPECT_EQ(member(chunks.as_array()[0], "phonemes").as_string(), cases[i].phonemes)
        << cases[i].what;
  }
  // The "say" replies follow the phonemize replies, so reply k stands at the number of cases plus
  // k.
  for (std::size_t k = 0; k < std::size(spoken); ++k) {
    const Case& c = cases[spoken[k]];
    std::string said;
    for (const Timed& t : timings(lines[std::size(cases) + k], "phonemes", "p")) said += t.text;
    EXPECT_EQ(said, unstressed(c.phonemes)) << "say: " << c.what;
  }
}

TEST(DictionaryChoice, AMissingBritishDictionaryFailsOnlyBritishRequestsUntilItIsBack) {
  DataFolder data;
  const fs::path gold = data / "lexicon" / "gb_gold.json";
  const fs::path kept = data / "gb_gold.kept";
  // Moved out of the lexicon folder but kept, to be put back while the program runs.
  fs::rename(gold, kept);
  // The reason comes from strerror, so the expected text follows the platform's own wording.
  const std::string failure = "Couldn't read " + gold.string() + ": " + std::strerror(ENOENT) +
                              " (os error " + std::to_string(ENOENT) + ")";
  const auto error_line = [&](int id) {
    std::string line = R"({"error":)";
    json::append_string_literal(line, failure);
    return line + R"(,"id":)" + std::to_string(id) + R"(,"ok":false})";
  };
  // An unexpected reply is returned as it is, so the failed comparison shows the line itself.
  const auto phonemes_of = [](const std::string& line) {
    const json::Value reply = parsed(line);
    const json::Value& chunks = member(reply, "chunks");
    return chunks.is_array() && chunks.as_array().size() == 1
               ? member(chunks.as_array()[0], "phonemes").as_string()
               : line;
  };

  // A child that stays open is needed here: the dictionary must come back between two requests,
  // and run_program is given its whole input at the start.
  process::Child child({"serve", "--data", data.path()});
  EXPECT_EQ(child.read_line(), READY);
  ASSERT_TRUE(child.write(R"({"cmd":"phonemize","id":1,"text":"tomato","voice":"bf_emma"})"
                          "\n"));
  EXPECT_EQ(child.read_line(), error_line(1));
  // The failure just before must not reach American requests in the same session.
  ASSERT_TRUE(child.write(R"({"cmd":"phonemize","id":2,"text":"tomato"})"
                          "\n"));
  EXPECT_EQ(phonemes_of(child.read_line().value_or("")), AMERICAN);
  ASSERT_TRUE(child.write(R"({"cmd":"say","id":3,"text":"tomato","voice":"bm_george"})"
                          "\n"));
  // "say" meets the missing dictionary with the same message as "phonemize".
  EXPECT_EQ(child.read_line(), error_line(3));
  // A later British request tries the load again.
  fs::rename(kept, gold);
  ASSERT_TRUE(child.write(R"({"cmd":"phonemize","id":4,"text":"tomato","voice":"bf_emma"})"
                          "\n"));
  EXPECT_EQ(phonemes_of(child.read_line().value_or("")), BRITISH);
  ASSERT_TRUE(child.write(R"({"cmd":"phonemize","id":5,"text":"tomato"})"
                          "\n"));
  EXPECT_EQ(phonemes_of(child.read_line().value_or("")), AMERICAN);
  // Every reply has been read by now, so an empty rest shows that no request was answered twice.
  const Finished done = child.finish("");
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.status, 0);
}

// ---- files ---------------------------------------------------------------------

std::string write_failure(const std::string& path, int error) {
  // With ENOENT on Linux this ends in "No such file or directory (os error 2)". The path is put in
  // unquoted, so an empty one leaves nothing between the space and the colon.
  return "Couldn't write " + path + ": " + std::strerror(error) + " (os error " +
         std::to_string(error) + ")";
}

// The failures must give status 1, one line on the error output and nothing on the standard
// output, so a script can tell them from a written file.
TEST(SayCommand, WritesTheFileOrSaysWhyItCouldNot) {
  DataFolder scratch;
  const std::string missing_folder = (scratch / "no-such-folder" / "a.wav").string();
  const std::string written = (scratch / "a.wav").string();
  const std::string empty = (scratch / "empty.wav").string();
  struct Case {
    std::string what;
    Args args;
    int status;
    std::string out;
    std::string err;
  };
  std::vector<Case> cases = {
      {"folder that does not exist",
       {"say", "--data", CORVANE_STANDIN, "--out", missing_folder, "hello"},
       1,
       "",
       write_failure(missing_folder, ENOENT) + "\n"},
      {"empty path",
       {"say", "--data", CORVANE_STANDIN, "--out", "", "hello"},
       1,
       "",
       write_failure("", ENOENT) + "\n"},
      {"a folder as the path",
       {"say", "--data", CORVANE_STANDIN, "--out", scratch.path(), "hello"},
       1,
       "",
       write_failure(scratch.path(), EISDIR) + "\n"},
      {"no text",
       {"say", "--data", CORVANE_STANDIN, "--out", empty},
       0,
       "{\n  \"duration\": 0.0,\n  \"file\": \"" + empty + "\",\n  \"guessed\": []\n}\n",
       ""},
  };
  // A device that takes no byte: a file not completely written is never
  // reported as written.
  if (fs::exists("/dev/full")) {
    // Opening this Linux device works and writing to it fails with ENOSPC, which reaches the write
    // or close step that the other paths never get to. Where it does not exist the case is left
    // out.
    cases.push_back({"a full device",
                     {"say", "--data", CORVANE_STANDIN, "--out", "/dev/full", "hello"},
                     1,
                     "",
                     write_failure("/dev/full", ENOSPC) + "\n"});
  }
  for (const Case& c : cases) {
    const Finished done = process::run_program(c.args);
    EXPECT_EQ(done.status, c.status) << c.what;
    EXPECT_EQ(done.err, c.err) << c.what;
    EXPECT_EQ(done.out, c.out) << c.what;
  }
  // A missing folder is reported, not created on the way.
  EXPECT_FALSE(fs::exists(missing_folder));
  // No text still gives a complete WAV: the 44-byte header with no samples.
  EXPECT_EQ(fs::file_size(empty), 44u);

  const Finished said =
      process::run_program({"say", "--data", CORVANE_STANDIN, "--out", written, "zork"});
  // The command prints one object over several lines, so the output is parsed as a whole and not
  // line by line.
  const json::Value printed = parsed(said.out);
  EXPECT_EQ(keys_of(printed), (std::vector<std::string>{"duration", "file", "guessed"}));
  EXPECT_EQ(member(printed, "file").as_string(), written);
  EXPECT_EQ(json::write_compact(member(printed, "guessed")),
            R"([{"phonemes":"zˈɔɹk","word":"zork"}])");
  // The length is worked out from the guessed phonemes, so this also shows that what was reported
  // is what was spoken.
  const std::size_t samples = wav_samples(file_bytes(written)).size();
  EXPECT_EQ(samples, standin_samples("zˈɔɹk"));
  EXPECT_EQ(member(printed, "duration").number(), milliseconds(double(samples) / RATE));
}

TEST(SayRequest, OutIsForTheWholeSayOnly) {
  DataFolder scratch;
  const std::string missing_folder = (scratch / "no-such-folder" / "a.wav").string();
  const std::string streamed = (scratch / "streamed.wav").string();
  std::string missing_quoted, streamed_quoted;
  json::append_string_literal(missing_quoted, missing_folder);
  json::append_string_literal(streamed_quoted, streamed);
  const std::vector<json::Value> lines = serve_lines(
      CORVANE_STANDIN,
      {R"({"cmd":"say","id":1,"text":"hello","out":)" + missing_quoted + "}",
       R"({"cmd":"say","id":2,"text":"hello","stream":true,"out":)" + streamed_quoted + "}"});
  // The failed say gives one line; the streamed one gives its part and then its closing line.
  ASSERT_EQ(lines.size(), 3u);
  std::string error = R"({"error":)";
  json::append_string_literal(error, write_failure(missing_folder, ENOENT));
  EXPECT_EQ(json::write_compact(lines[0]), error + R"(,"id":1,"ok":false})");
  // The sound still arrives in the part, since a streamed say takes no notice of "out".
  EXPECT_TRUE(member(member(lines[1], "part"), "wav").is_string());
  EXPECT_EQ(json::write_compact(lines[2]), R"({"guessed":[],"id":2,"ok":true,"parts":1})");
  EXPECT_FALSE(fs::exists(streamed));
}

// ---- a host that has gone ----------------------------------------------------

// The host reads up to a point, then closes its end of the output, as it
// does when it quits or crashes, and sends one more request before closing
// the input. The long "say" stops early instead of rendering for nobody; the
// loop still reads the next request, and a "say" with "out" still writes its
// whole file. Each is timed against the same session read to the end. On a
// non-blocking output the program, waiting for room, learns it from the wait.
TEST(HostGone, ASayForNobodyStopsBeforeItsNextChunk) {
  DataFolder scratch;
  std::string text;
  // Long enough that stopping early saves far more time than starting the program costs.
  for (int i = 0; i < 400; ++i) text += "The quick brown fox jumps over the lazy dog. ";
  // The line ends in a newline because it is written straight to the program's input, not through
  // serve_lines. Id 2 marks it out from the long say.
  const auto say_to_file = [&](const std::string& name) {
    std::string path;
    json::append_string_literal(path, (scratch / name.c_str()).string());
    return R"({"cmd":"say","id":2,"text":"One. Two. Three.","out":)" + path + "}\n";
  };
  struct Case {
    const char* what;
    std::string request;
    int lines_read;  // before the output is closed, the ready line included
    process::Streams streams;
  };
  const std::string streamed = R"({"cmd":"say","id":1,"stream":true,"text":")" + text + "\"}\n";
  // A streamed say can be left after the ready line and its first part, so 2 lines are read. A
  // whole say writes nothing until it is finished, so there the output is closed after the ready
  // line alone.
  const Case cases[] = {
      {"streamed", streamed, 2, {}},
      {"whole", R"({"cmd":"say","id":1,"text":")" + text + "\"}\n", 1, {}},
      {"streamed to a non-blocking output", streamed, 2, {.nonblocking_stdout = true}},
  };
  using Clock = std::chrono::steady_clock;
  for (const Case& c : cases) {
    const std::string full_file = std::string(c.what) + "-full.wav";
    const Clock::time_point full_start = Clock::now();
    // The full run answers the same two requests, so both times include starting the program and
    // the short say at the end.
    const Finished full = process::run_program({"serve", "--data", CORVANE_STANDIN},
                                               c.request + say_to_file(full_file), c.streams);
    const Clock::duration full_time = Clock::now() - full_start;
    ASSERT_EQ(full.status, 0) << c.what;
    // Makes sure the file used for comparison was really written before it is relied on.
    EXPECT_NE(full.out.find(R"("id":2,"ok":true)"), std::string::npos) << c.what;

    const std::string gone_file = std::string(c.what) + "-gone.wav";
    const Clock::time_point gone_start = Clock::now();
    process::Child child({"serve", "--data", CORVANE_STANDIN}, c.streams);
    EXPECT_EQ(child.read_line(), READY) << c.what;
    ASSERT_TRUE(child.write(c.request)) << c.what;
    // Starts at 1 because the ready line has been read. A received part proves that the long say
    // is under way when the output closes.
    for (int i = 1; i < c.lines_read; ++i) {
      const std::optional<std::string> part = child.read_line();
      ASSERT_TRUE(part.has_value()) << c.what;
      EXPECT_EQ(json::write_compact(member(member(parsed(*part), "part"), "index")), "0");
    }
    // Must come before finish, so that the program meets the closed output during the long say,
    // with its input still open.
    child.close_output();
    const Finished gone = child.finish(say_to_file(gone_file));
    const Clock::duration gone_time = Clock::now() - gone_start;
    EXPECT_EQ(gone.status, 0) << c.what;
    EXPECT_EQ(gone.err, "") << c.what;
    // Leaving early must take less than a quarter of the full time. A ratio is used because
    // absolute times depend on the machine.
    EXPECT_LT(gone_time * 4, full_time)
        << c.what << ": " << std::chrono::duration<double>(gone_time).count() << " s against "
        << std::chrono::duration<double>(full_time).count() << " s read to the end";
    const std::string written = file_bytes((scratch / gone_file.c_str()).string());
    // Two missing files would both read as empty and compare equal, so the file must first be
    // longer than a bare header.
    EXPECT_GT(written.size(), 44u) << c.what;
    EXPECT_EQ(written, file_bytes((scratch / full_file.c_str()).string())) << c.what;
  }
}

}  // namespace
}  // namespace corvane
