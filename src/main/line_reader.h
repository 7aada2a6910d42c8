// Lines of standard input, of any length, read through one buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::app {

class LineReader {
 public:
  // A buffer grown past this by a long line is given back once the line is
  // done, so the process returns to its usual size.
  static constexpr std::size_t LONG_LINE = 1 << 20;

  enum class Read {
    Line,     // a line is in hand
    TooLong,  // a line that could not be held has been skipped
    End,      // the end of input or a failed read
  };

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its line feed (and the carriage return before it),
  // valid until the next call. A line that does not fit in memory is dropped
  // up to its line feed and reported as too long. A non-blocking input with
  // nothing in it yet is waited on, not taken for the end.
  Read next(std::string_view& line);

  // The memory the reader holds between lines.
  std::size_t held() const { return buffer_.capacity(); }

 private:
  enum class State { Reading, Ended, Failed };

  bool fill();
  void give_back_long_buffer();

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes before this hold no line feed
  bool skipping_ = false;    // dropping the rest of a line too long to hold
  State state_ = State::Reading;
};

}  // namespace corvane::app
