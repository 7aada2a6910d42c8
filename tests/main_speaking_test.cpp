#include <gtest/gtest.h>

#include <limits>

#include "main/speaking.h"

namespace corvane::app {
namespace {

TEST(WantsBritish, DictionaryChoice) {
  const std::vector<VoiceInfo> voices = {{"af_heart", "en-us", "female", "A"},
                                         {"bf_emma", "en-gb", "female", "B-"},
                                         {"bx_odd", "en-us", "female", ""}};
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
