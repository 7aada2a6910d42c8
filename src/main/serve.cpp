#include "main/serve.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text.h"

namespace corvane::app {

namespace {

constexpr int STDIN = 0;
constexpr int STDOUT = 1;
constexpr std::size_t READ_SIZE = 1 << 16;

// Lines of standard input, of any length, read through one buffer.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its line feed (and the carriage return before it);
  // false at the end of input or after a failed read.
  bool next(std::string& line) {
    for (;;) {
      const std::size_t feed = buffer_.find('\n', scanned_);
      if (feed != std::string::npos) {
        std::size_t end = feed;
        if (end > start_ && buffer_[end - 1] == '\r') --end;
        line.assign(buffer_, start_, end - start_);
        start_ = scanned_ = feed + 1;
        return true;
      }
      scanned_ = buffer_.size();
      if (state_ == State::Failed) return false;
      if (state_ == State::Ended) {
        // The bytes after the last line feed form a last line.
        if (start_ == buffer_.size()) return false;
        line.assign(buffer_, start_, std::string::npos);
        start_ = scanned_ = buffer_.size();
        return true;
      }
      fill();
    }
  }

 private:
  enum class State { Reading, Ended, Failed };

  void fill() {
    // Drop the lines already handed out so the buffer holds one line at most.
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + READ_SIZE);
    ssize_t got;
    int error = 0;
    do {
      got = ::read(fd_, buffer_.data() + old_size, READ_SIZE);
      error = got < 0 ? errno : 0;
    } while (error == EINTR);
    buffer_.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got == 0 || error == EBADF) {
      state_ = State::Ended;  // a standard input that is not open has nothing to read
    } else if (got < 0) {
      state_ = State::Failed;
    }
  }

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes before this hold no line feed
  State state_ = State::Reading;
};

bool is_quit(const json::Value& request) {
  const json::Value* command = request.find("cmd");
  return command != nullptr && command->is_string() && command->as_string() == "quit";
}

// Answers one request line; false when it asks the loop to quit. The parsed
// request, its sound and its reply live only in here, so an allocation
// failure that leaves this function has released all of them. `id` receives
// a copy of the request's "id" as soon as the request is read, for the reply
// to such a failure.
bool answer_line(Service& service, const std::string& line, json::Value& id) {
  Result<json::Value> request = json::parse(line);
  if (!request) {
    write_reply_line(parse_error_reply(request.error()));
    return true;
  }
  if (is_quit(*request)) return false;
  if (const json::Value* member = request->find("id")) id = *member;
  write_reply_line(reply_envelope(handle_request(service, *request, write_reply_line), id));
  return true;
}

// The reply to a request that ran out of memory. Should even the copy of a
// large id not fit, the id is let go and the reply names none.
void write_no_memory_reply(json::Value& id) {
  const auto write = [&id] {
    write_reply_line(reply_envelope(fail(std::string(NO_MEMORY_MESSAGE)), id));
  };
  if (!ran_out_of_memory(write)) return;
  id = json::Value();
  write();
}

}  // namespace

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void write_reply_line(const json::Value& value) {
  // One write(2) per line goes straight to the descriptor: nothing is left in
  // a buffer, and a closed pipe is a failed write (the broken-pipe signal is
  // ignored), which is dropped.
  std::string line = json::write_compact(value);
  line += '\n';
  write_fully(STDOUT, line);
}

json::Object reply_envelope(Reply result, const json::Value& id) {
  if (result) {
    json::Object reply = std::move(*result);
    reply.set("id", id);
    reply.set("ok", true);
    return reply;
  }
  json::Object reply;
  reply.set("error", result.error());
  reply.set("id", id);
  reply.set("ok", false);
  return reply;
}

json::Object parse_error_reply(const std::string& description) {
  json::Object reply;
  reply.set("error", "Not a JSON request: " + description);
  reply.set("ok", false);
  return reply;
}

void serve(Service& service) {
  json::Object ready;
  ready.set("ready", true);
  write_reply_line(ready);

  LineReader input(STDIN);
  std::string line;
  while (input.next(line)) {
    if (!text::is_valid_utf8(line)) return;
    if (text::is_blank(line)) continue;
    // Running out of memory ends only the request whose line this is: the
    // engine and its loaded model stay for the next line.
    json::Value id;
    bool goes_on = true;
    if (ran_out_of_memory([&] { goes_on = answer_line(service, line, id); })) {
      write_no_memory_reply(id);
    }
    if (!goes_on) return;
  }
}

}  // namespace corvane::app
