/*
 * Exercises the file helpers against the real file system: whole-file reads and writes, UTF-8
 * checking, folder listing, path joining and the wording of system errors. Tests that need files
 * run in FilesTest, which gives each one a fresh temporary folder and removes it afterwards. Names
 * must be registered through path() for that removal to work.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files.h"

namespace corvane::files {
namespace {

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards.
    std::string pattern = testing::TempDir() + "corvane-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the files have to be unlinked first.
    for (const std::string& name : created_) unlink(join(folder_, name).c_str());
    rmdir(folder_.c_str());
  }
  // Notes the name for TearDown and returns the full path. Call it when a file is first written;
  // later uses of the same file can go through join.
  std::string path(const std::string& name) {
    created_.push_back(name);
    return join(folder_, name);
  }

  std::string folder_;
  std::vector<std::string> created_;
};

TEST(OsReason, TextThenNumber) {
  EXPECT_EQ(os_reason(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_reason(EACCES), "Permission denied (os error 13)");
  // An unknown number still gives a text and the number.
  const std::string unknown = os_reason(99999);
  EXPECT_FALSE(unknown.empty());
  EXPECT_TRUE(unknown.ends_with(" (os error 99999)")) << unknown;
}

TEST_F(FilesTest, WrittenBytesReadBackUnchanged) {
  // The explicit length of 5 keeps the bytes after the embedded NUL, where a plain C string would
  // end.
  const std::string bytes = std::string("a\0b\xFF\n", 5) + std::string(200000, 'x');
  ASSERT_TRUE(write_bytes(path("data.bin"), bytes).ok());
  Result<std::string> back = read_bytes(join(folder_, "data.bin"));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, bytes);
  // Writing again replaces the whole file.
  ASSERT_TRUE(write_bytes(join(folder_, "data.bin"), "short").ok());
  // The new content is far shorter than the old, so a write that did not truncate would leave a
  // tail of x characters.
  EXPECT_EQ(*read_bytes(join(folder_, "data.bin")), "short");
}

TEST_F(FilesTest, ReadTextRefusesBytesThatAreNotUtf8) {
  ASSERT_TRUE(write_bytes(path("good.txt"), "ɑː é").ok());
  // 0xC3 opens a two-byte sequence, but the bracket after it is not a continuation byte.
  ASSERT_TRUE(write_bytes(path("bad.txt"), "ok \xC3(").ok());
  EXPECT_EQ(*read_text(join(folder_, "good.txt")), "ɑː é");
  Result<std::string> bad = read_text(join(folder_, "bad.txt"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
}

TEST_F(FilesTest, FailuresCarryTheSystemsReason) {
  const struct {
    std::string path;
    const char* reason;
  } reads[] = {
      {join(folder_, "missing.json"), "No such file or directory (os error 2)"},
      {folder_, "Is a directory (os error 21)"},
  };
  for (const auto& c : reads) {
    Result<std::string> bytes = read_bytes(c.path);
    ASSERT_FALSE(bytes.ok()) << c.path;
    EXPECT_EQ(bytes.error(), c.reason);
    EXPECT_EQ(read_text(c.path).error(), c.reason);
  }
  EXPECT_EQ(write_bytes(folder_, "x").error(), "Is a directory (os error 21)");
  EXPECT_EQ(write_bytes(join(join(folder_, "none"), "x.wav"), "x").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(list_folder(join(folder_, "none")).error(), "No such file or directory (os error 2)");
}

TEST(Files, AFullDeviceIsAFailedWrite) {
  // /dev/full is a Linux device that refuses each write with ENOSPC, so other systems skip the
  // test.
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const Status written = write_bytes("/dev/full", std::string(100000, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No space left on device (os error 28)");
}

TEST_F(FilesTest, FolderListingAndKinds) {
  ASSERT_TRUE(write_bytes(path("a.json"), "{}").ok());
  ASSERT_TRUE(write_bytes(path("b.bin"), "").ok());
  Result<std::vector<std::string>> names = list_folder(folder_);
  ASSERT_TRUE(names.ok()) << names.error();
  // The system returns folder entries in no fixed order.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"a.json", "b.bin"}));
  EXPECT_TRUE(exists(join(folder_, "b.bin")));
  EXPECT_FALSE(is_directory(join(folder_, "b.bin")));
  EXPECT_TRUE(is_directory(folder_));
  EXPECT_FALSE(exists(join(folder_, "c")));
  EXPECT_FALSE(is_directory(join(folder_, "c")));
}

TEST(Files, Join) {
  EXPECT_EQ(join("data", "voices"), "data/voices");
  EXPECT_EQ(join("data/", "voices"), "data/voices");
  // An empty folder adds no slash; "/voices" would point at the root instead.
  EXPECT_EQ(join("", "voices"), "voices");
  EXPECT_EQ(join(".", "tokenizer.json"), "./tokenizer.json");
}

TEST(Files, OnlineProcessors) { EXPECT_GT(online_processors(), 0u); }

}  // namespace
}  // namespace corvane::files
