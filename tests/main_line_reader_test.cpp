#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "main/line_reader.h"

namespace corvane::app {
namespace {

// The reader over a temporary file holding `input`.
class FileInput {
 public:
  explicit FileInput(const std::string& input) : file_(std::tmpfile()) {
    EXPECT_NE(file_, nullptr);
    EXPECT_EQ(std::fwrite(input.data(), 1, input.size(), file_), input.size());
    std::fflush(file_);
    std::rewind(file_);
  }
  ~FileInput() { std::fclose(file_); }
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  int fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

// A line far longer than usual leaves the reader at its usual size, and the
// lines read with it in the same block still come whole, in order.
TEST(LineReader, GivesBackTheBufferOfALongLine) {
  const std::string long_line(2 * LineReader::LONG_LINE, 'x');
  const FileInput input(long_line + "\na\r\nb\n\nc");
  LineReader reader(input.fd());
  std::vector<std::string> lines;
  std::string_view line;
  ASSERT_EQ(reader.next(line), LineReader::Read::Line);
  EXPECT_EQ(line, long_line);
  while (reader.next(line) == LineReader::Read::Line) {
    lines.emplace_back(line);
    EXPECT_LE(reader.held(), LineReader::LONG_LINE) << lines.back();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
}

}  // namespace
}  // namespace corvane::app
