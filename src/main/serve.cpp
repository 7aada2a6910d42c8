#include "main/serve.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "main/line_reader.h"
#include "main/waiting.h"
#include "platform/text.h"

namespace corvane::app {

namespace {

constexpr int STDIN = 0;
constexpr int STDOUT = 1;

// Written without building a value, so even a process short of memory
// announces itself.
constexpr std::string_view READY_LINE = "{\"ready\":true}\n";

// One write(2) per line goes straight to the descriptor: nothing is left in
// a buffer. False when the line was not written; errno then tells why.
bool write_line(const json::Value& value) {
  std::string line = json::write_compact(value);
  line += '\n';
  errno = 0;
  return write_fully(STDOUT, line);
}

// Whether standard output is a pipe or socket whose reader has gone. Other
// outputs (files, terminals) never count as gone.
bool reader_has_gone(bool output_is_pipe) {
  if (!output_is_pipe) return false;
  pollfd output{STDOUT, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&output, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Linux reports a pipe without reader as an error, macOS as a hang-up.
  return ready > 0 && (output.revents & (POLLERR | POLLHUP)) != 0;
}

bool is_pipe_or_socket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// The sink of one request: it writes each part line, and remembers once it
// learns that the reader has gone, so that the loop writes no reply either.
class RequestLines {
 public:
  explicit RequestLines(bool output_is_pipe) : output_is_pipe_(output_is_pipe) {}

  ReplySink sink() {
    return ReplySink{[this](const json::Value& line) { return deliver(line); },
                     [this] { return check_reader(); }};
  }

  bool reader_gone() const { return gone_; }

 private:
  bool deliver(const json::Value& line) {
    // The broken-pipe signal is ignored, so a gone reader is EPIPE; a socket
    // may report it otherwise, which the poll tells.
    if (!write_line(line) && (errno == EPIPE || reader_has_gone(output_is_pipe_))) gone_ = true;
    return !gone_;
  }

  bool check_reader() {
    if (!gone_) gone_ = reader_has_gone(output_is_pipe_);
    return gone_;
  }

  bool output_is_pipe_;
  bool gone_ = false;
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
bool answer_line(Service& service, std::string_view line, bool output_is_pipe, json::Value& id) {
  Result<json::Value> request = json::parse(line);
  if (!request) {
    write_reply_line(parse_error_reply(request.error()));
    return true;
  }
  if (is_quit(*request)) return false;
  if (const json::Value* member = request->find("id")) id = *member;
  RequestLines lines(output_is_pipe);
  Reply reply = handle_request(service, *request, lines.sink());
  // A request that stopped for a reader that has gone has nobody to answer.
  if (!lines.reader_gone()) write_reply_line(reply_envelope(std::move(reply), id));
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
    if (wrote < 0 && would_block(errno)) {
      // A non-blocking pipe the host has not read yet: the rest goes once it
      // has room. An error or a hang-up instead (Linux reports a pipe without
      // reader as the one, macOS as the other) ends the write with its own
      // errno; the caller's poll tells whether the reader has gone.
      const int error = errno;
      const short ready = wait_until_ready(fd, POLLOUT);
      if ((ready & POLLOUT) != 0 && (ready & (POLLERR | POLLHUP)) == 0) continue;
      if (ready != 0) errno = error;
      return false;
    }
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void write_reply_line(const json::Value& value) { (void)write_line(value); }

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
  write_fully(STDOUT, READY_LINE);
  const bool output_is_pipe = is_pipe_or_socket(STDOUT);

  LineReader input(STDIN);
  std::string_view line;
  for (;;) {
    const LineReader::Read read = input.next(line);
    if (read == LineReader::Read::End) return;
    json::Value id;
    if (read == LineReader::Read::TooLong) {
      // Its id, if it had one, was never read.
      write_no_memory_reply(id);
      continue;
    }
    if (!text::is_valid_utf8(line)) return;
    if (text::is_blank(line)) continue;
    // Running out of memory ends only the request whose line this is: the
    // engine and its loaded model stay for the next line.
    bool goes_on = true;
    if (ran_out_of_memory([&] { goes_on = answer_line(service, line, output_is_pipe, id); })) {
      write_no_memory_reply(id);
    }
    if (!goes_on) return;
  }
}

}  // namespace corvane::app
