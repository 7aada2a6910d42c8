#include "main/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "main/service.h"
#include "main/waiting.h"

namespace corvane::app {

namespace {

constexpr std::size_t READ_SIZE = 1 << 16;

}  // namespace

LineReader::Read LineReader::next(std::string_view& line) {
  give_back_long_buffer();
  for (;;) {
    const std::size_t feed = buffer_.find('\n', scanned_);
    if (feed != std::string::npos) {
      const std::size_t start = start_;
      start_ = scanned_ = feed + 1;
      if (skipping_) {
        skipping_ = false;
        return Read::TooLong;
      }
      std::size_t end = feed;
      if (end > start && buffer_[end - 1] == '\r') --end;
      line = std::string_view(buffer_).substr(start, end - start);
      return Read::Line;
    }
    scanned_ = buffer_.size();
    // The part of a line too long to hold is dropped as it comes.
    if (skipping_) start_ = scanned_;
    if (state_ == State::Failed) return Read::End;
    if (state_ == State::Ended) {
      if (skipping_) {
        skipping_ = false;
        return Read::TooLong;
      }
      // The bytes after the last line feed form a last line.
      if (start_ == buffer_.size()) return Read::End;
      line = std::string_view(buffer_).substr(start_);
      start_ = scanned_ = buffer_.size();
      return Read::Line;
    }
    if (!fill()) {
      if (skipping_) {
        // With the line already dropped, not even one read fits: the line
        // is answered, and nothing more can be read.
        skipping_ = false;
        state_ = State::Failed;
        return Read::TooLong;
      }
      std::string().swap(buffer_);
      start_ = scanned_ = 0;
      skipping_ = true;
    }
  }
}

// Reads more input onto the line in hand; false when the buffer cannot grow
// to take it.
bool LineReader::fill() {
  // Drop the lines already handed out so the buffer holds one line at most.
  buffer_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  const std::size_t old_size = buffer_.size();
  if (ran_out_of_memory([&] { buffer_.resize(old_size + READ_SIZE); })) return false;
  ssize_t got;
  int error = 0;
  for (;;) {
    got = ::read(fd_, buffer_.data() + old_size, READ_SIZE);
    error = got < 0 ? errno : 0;
    if (error == EINTR) continue;
    if (!would_block(error)) break;
    // A non-blocking pipe the host has not written to yet is no end of input:
    // read again once there is something. After a hang-up that read gives
    // the end, after an error the error.
    if (wait_until_ready(fd_, POLLIN) == 0) {
      error = errno;
      break;
    }
  }
  buffer_.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got == 0 || error == EBADF) {
    state_ = State::Ended;  // a standard input that is not open has nothing to read
  } else if (got < 0) {
    state_ = State::Failed;
  }
  return true;
}

// After a long line only the bytes not yet handed out are kept, in a buffer
// of their own size; should even that not fit, the old one stays.
void LineReader::give_back_long_buffer() {
  if (buffer_.capacity() <= LONG_LINE) return;
  (void)ran_out_of_memory([&] {
    std::string rest(buffer_, start_);
    buffer_.swap(rest);
    scanned_ -= start_;
    start_ = 0;
  });
}

}  // namespace corvane::app
