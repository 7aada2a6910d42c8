/*
 * Checks the JSON reply made from a finished sound. Without a path the WAV travels inside the
 * reply as base64; with one it is written to disk and the reply names the file. A failed write
 * must give an error with the path and the system's reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "main/replies.h"
#include "platform/json.h"

namespace corvane::app {
namespace {

Said said_of(std::size_t samples, std::uint32_t rate = 24000) {
  Said said;
  said.sound.samples.assign(samples, 0.25f);
  said.sound.rate = rate;
  return said;
}

TEST(SoundJson, DurationRoundsHalvesAwayFromZero) {
  struct Case {
    std::size_t samples;
    const char* duration;
  } cases[] = {{12345, "0.514"}, {36000, "1.5"}, {0, "0.0"}, {60, "0.003"}};
  // 60 samples at 24000 a second last 0.0025 s, a half at the third decimal, which becomes 0.003;
  // rounding halves to even would give 0.002. 12345 samples last 0.514375 s. Whole numbers keep a
  // fraction, so zero is "0.0".
  for (const Case& c : cases) {
    const auto reply = sound_json(said_of(c.samples), std::nullopt);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(json::write_compact(*reply->find("duration")), c.duration) << c.samples;
  }
}

TEST(SoundJson, WithoutPathTheReplyHoldsBase64Wav) {
  const auto reply = sound_json(said_of(0), std::nullopt);
  ASSERT_TRUE(reply.ok());
  // Base64 turns 3 bytes into 4 characters, so 44 bytes need 15 groups, or 60 characters.
  EXPECT_EQ(reply->find("wav")->as_string().size(), 60u);  // the 44 header bytes alone
  EXPECT_FALSE(reply->contains("file"));
  EXPECT_TRUE(reply->find("words")->is_array());
  EXPECT_TRUE(reply->find("phonemes")->is_array());
}

TEST(SoundJson, ZeroRateGivesNullDuration) {
  // Zero divided by zero is NaN, which JSON can't express.
  const auto reply = sound_json(said_of(0, 0), std::nullopt);
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->find("duration")->is_null());
}

TEST(SoundJson, WritesTheWavOverAnExistingFile) {
  const auto dir = std::filesystem::temp_directory_path() / "corvane_replies_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.wav").string();
  // The old content is longer than the new WAV, so bytes left over from it would show in the
  // comparison below.
  std::ofstream(path) << std::string(5000, 'x');
  const Said said = said_of(100);
  const auto reply = sound_json(said, path);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->find("file")->as_string(), path);
  EXPECT_FALSE(reply->contains("wav"));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, said.sound.wav());
  std::filesystem::remove_all(dir);
}

TEST(SoundJson, FailedWritesNameThePathAndTheReason) {
  // An empty path still counts as a path: it fails to open and doesn't fall back to base64.
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"/nonexistent-folder/x.wav",
       "Couldn't write /nonexistent-folder/x.wav: No such file or directory (os error 2)"},
      {"", "Couldn't write : No such file or directory (os error 2)"},
      {"/tmp", "Couldn't write /tmp: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    const auto reply = sound_json(said_of(10), c.path);
    ASSERT_FALSE(reply.ok()) << c.path;
    EXPECT_EQ(reply.error(), c.message);
  }
}

TEST(SoundJson, AShortWriteIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // /dev/full opens normally and refuses the data, so the error appears only once bytes are
  // written out.
  const auto reply = sound_json(said_of(1000), std::string("/dev/full"));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Couldn't write /dev/full: No space left on device (os error 28)");
}

}  // namespace
}  // namespace corvane::app
