/*
 * Checks which pronunciation dictionary a voice mix selects and how stream_parts interleaves
 * synthesis with delivery. The dictionary rules are a table of mixes run against a small voice
 * list. The stream tests pass three fixed chunks to a fake backend and read its call counter from
 * inside the sink, so the order of work shows without any timing.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "main/speaking.h"
#include "platform/json.h"
#include "platform/text.h"

namespace corvane::app {
namespace {

TEST(WantsBritish, DictionaryChoice) {
  // bx_odd starts with b but is listed as en-us, so the listed language and the first letter
  // disagree; bz_nobody, used below, is left out so that only its name can decide.
  const std::vector<VoiceInfo> voices = {{"af_heart", "en-us", "female", "A"},
                                         {"bf_emma", "en-gb", "female", "B-"},
                                         {"bx_odd", "en-us", "female", ""}};
  // The NaN, infinity and signed zero rows need a total order of weights. With plain comparison
  // 0.0f and -0.0f would tie, the later af_heart would win, and that row would give false instead
  // of true.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    VoiceMix mix;
    Accent accent;
    bool british;
  } cases[] = {
      {"later of equal weights wins", {{"bf_emma", 0.5f}, {"af_heart", 0.5f}}, {}, false},
      {"later of equal weights wins, reversed", {{"af_heart", 0.5f}, {"bf_emma", 0.5f}}, {}, true},
      {"an accent means American", {{"bf_emma", 1.0f}}, {Accent::NewYork}, false},
      {"uninstalled b voice", {{"bz_nobody", 1.0f}}, {}, true},
      {"installed lang beats the first letter", {{"bx_odd", 1.0f}}, {}, false},
      {"empty mix is af_heart", {}, {}, false},
      {"empty name", {{"", 1.0f}}, {}, false},
      {"positive zero above negative zero", {{"bf_emma", 0.0f}, {"af_heart", -0.0f}}, {}, true},
      {"NaN above infinity", {{"af_heart", inf}, {"bf_emma", nan}}, {}, true},
      {"negative NaN below everything", {{"bf_emma", -inf}, {"af_heart", -nan}}, {}, true},
      {"heaviest wins whatever its place", {{"bf_emma", 2.0f}, {"af_heart", 1.0f}}, {}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wants_british(c.mix, voices, c.accent), c.british) << c.what;
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

// Counts syntheses, so a test can see when each part line was delivered.
class CountingBackend : public VoiceBackend {
 public:
  int calls = 0;
  // Zero-based index of the call that fails; -1 matches none, as calls starts at 0.
  int fail_at = -1;
  Result<Synthesis> synthesize(std::string_view phonemes, const VoiceMix&, float, float) override {
    // The count rises before the outcome is known, so a failed call counts too: with fail_at 1 the
    // second call fails and leaves calls at 2.
    if (calls++ == fail_at) return fail("synthesis failed");
    Synthesis out;
    out.samples.assign(24, 0.1f);
    out.timings.assign(text::char_count(phonemes), {0.0, 0.001});
    return out;
  }
};

std::vector<frontend::Chunk> three_chunks() {
  std::vector<frontend::Chunk> chunks(3);
  for (int i = 0; i < 3; ++i) {
    chunks[i].text = "word" + std::to_string(i);
    chunks[i].phonemes = "wɜd";
    // The span runs to 3 because it counts characters: "wɜd" has three, but takes four bytes in
    // UTF-8.
    chunks[i].words = {{chunks[i].text, 0, 3, false}};
    chunks[i].pause = 0.12f;
  }
  return chunks;
}

TEST(StreamParts, EachPartIsDeliveredBeforeTheNextChunkIsSynthesized) {
  CountingBackend backend;
  std::vector<int> calls_seen;
  std::vector<json::Value> lines;
  const ReplySink sink{[&](const json::Value& line) {
    calls_seen.push_back(backend.calls);
    lines.push_back(line);
    return true;
  }};
  const Reply reply = stream_parts(backend, three_chunks(), {{"af_heart", 1.0f}}, {},
                                   json::Value("r1"), json::Array{}, sink);
  ASSERT_TRUE(reply.ok());
  // Synthesizing everything before delivering would give 3, 3, 3 here.
  EXPECT_EQ(calls_seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(json::write_compact(*reply->find("parts")), "3");
  // Must stop the test on failure, since lines[1] is read next.
  ASSERT_EQ(lines.size(), 3u);
  const json::Value& part = *lines[1].find("part");
  EXPECT_EQ(lines[1].find("id")->as_string(), "r1");
  EXPECT_EQ(json::write_compact(*part.find("index")), "1");
  EXPECT_EQ(part.find("text")->as_string(), "word1");
  // The float 0.12f widened to double, written without rounding.
  EXPECT_EQ(json::write_compact(*part.find("pause")), "0.11999999731779099");
  EXPECT_TRUE(part.find("wav")->is_string());
  EXPECT_FALSE(part.as_object().contains("file"));
}

TEST(StreamParts, AFailureKeepsThePartsAlreadyDelivered) {
  CountingBackend backend;
  backend.fail_at = 1;
  int delivered = 0;
  const Reply reply = stream_parts(backend, three_chunks(), {}, {}, json::Value(), json::Array{},
                                   ReplySink{[&](const json::Value&) {
                                     ++delivered;
                                     return true;
                                   }});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "synthesis failed");
  EXPECT_EQ(delivered, 1);
  // One success and one failure; the third chunk is never tried.
  EXPECT_EQ(backend.calls, 2);
}

TEST(StreamParts, APartNobodyCanReceiveEndsTheStreamBeforeTheNextChunk) {
  CountingBackend backend;
  int delivered = 0;
  const Reply reply = stream_parts(backend, three_chunks(), {{"af_heart", 1.0f}}, {}, json::Value(),
                                   json::Array{}, ReplySink{[&](const json::Value&) {
                                     ++delivered;
                                     // Refuses the first part, which must end the stream with two
                                     // chunks still unsynthesized.
                                     return false;
                                   }});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), READER_GONE_MESSAGE);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(backend.calls, 1);
}

}  // namespace
}  // namespace corvane::app
