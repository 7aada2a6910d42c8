// The real program as a child process, driven through its standard streams
// the way the host drives it, with every wait bounded.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::process {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Long enough for a model load on a slow machine; a hung child fails the test
// instead of hanging it.
inline constexpr int TIMEOUT_MS = 60000;

struct Finished {
  std::string out;
  std::string err;
  int status = -1;          // the exit status, or -1 when it did not exit by itself
  bool input_taken = true;  // the child read every byte it was given
  bool signalled = false;   // it was ended by a signal (a crash)
};

// Which of the child's standard streams are open at its start, and which
// of its pipes are non-blocking, as some hosts' asynchronous I/O leaves them.
struct Streams {
  bool stdin_open = true;
  bool stdout_open = true;
  bool nonblocking_stdin = false;
  bool nonblocking_stdout = false;
};

// A pipe whose ends the child does not inherit (its copies on 0, 1 and 2
// excepted); pipe2 is not on every platform.
inline bool open_pipe(int ends[2]) {
  if (::pipe(ends) != 0) return false;
  return ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

// O_NONBLOCK belongs to the pipe end's open file description, so a child
// given a copy of `fd` shares it.
inline bool make_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

class Child {
 public:
  explicit Child(const Args& args, Streams streams = {}, int timeout_ms = TIMEOUT_MS)
      : timeout_ms_(timeout_ms) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading is not our end
    int in[2], out[2], err[2];
    for (int* ends : {in, out, err}) EXPECT_TRUE(open_pipe(ends));
    EXPECT_TRUE(!streams.nonblocking_stdin || make_nonblocking(in[0]));
    EXPECT_TRUE(!streams.nonblocking_stdout || make_nonblocking(out[1]));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.stdin_open) {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
      posix_spawn_file_actions_addclose(&actions, 0);
    }
    if (streams.stdout_open) {
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
      posix_spawn_file_actions_addclose(&actions, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argv_text = {CORVANE_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, CORVANE_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "could not start " << CORVANE_BINARY;
    if (spawned != 0) pid_ = -1;
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }

  ~Child() {
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Stops reading the child's standard output, as a host that went away.
  void close_output() { close_fd(out_); }

  // Waits until the child has written to its standard output, without
  // reading; false when it takes too long.
  bool await_output() {
    if (out_ < 0) return false;
    pollfd watched{out_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&watched, 1, timeout_ms_);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  // Writes all of `bytes`; false when the child closed its input.
  bool write(std::string_view bytes) {
    while (!bytes.empty() && in_ >= 0) {
      const ssize_t wrote = ::write(in_, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return bytes.empty();
  }

  // The next line of standard output without its line feed, or nothing when
  // the output ends or the child takes too long.
  std::optional<std::string> read_line() {
    for (;;) {
      const std::size_t feed = out_text_.find('\n');
      if (feed != std::string::npos) {
        std::string line = out_text_.substr(0, feed);
        out_text_.erase(0, feed + 1);
        return line;
      }
      pollfd watched{out_, POLLIN, 0};
      if (out_ < 0 || ::poll(&watched, 1, timeout_ms_) <= 0) return std::nullopt;
      if (!drain(out_, out_text_)) return std::nullopt;
    }
  }

  // Writes `input`, closes the child's input, collects both outputs until they
  // end and waits for the child to exit.
  Finished finish(std::string_view input) {
    Finished done;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
    if (input.empty()) close_fd(in_);
    while (in_ >= 0 || out_ >= 0 || err_ >= 0) {
      std::vector<pollfd> watched;
      if (in_ >= 0) watched.push_back({in_, POLLOUT, 0});
      if (out_ >= 0) watched.push_back({out_, POLLIN, 0});
      if (err_ >= 0) watched.push_back({err_, POLLIN, 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      for (const pollfd& fd : watched) {
        if (fd.revents == 0) continue;
        if (fd.fd == in_) {
          const ssize_t wrote =
              ::write(in_, input.data(), std::min<std::size_t>(input.size(), 65536));
          if (wrote > 0) input.remove_prefix(static_cast<std::size_t>(wrote));
          if (wrote < 0 && errno != EINTR && errno != EAGAIN) {
            done.input_taken = false;
            close_fd(in_);
          } else if (input.empty()) {
            close_fd(in_);
          }
        } else if (fd.fd == out_) {
          if (!drain(out_, out_text_)) close_fd(out_);
        } else if (fd.fd == err_) {
          if (!drain(err_, err_text_)) close_fd(err_);
        }
      }
    }
    done.out = std::move(out_text_);
    done.err = std::move(err_text_);
    done.status = wait_for_exit(deadline, done.signalled);
    return done;
  }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Appends what is there to read; false at the end of the stream.
  static bool drain(int fd, std::string& text) {
    char buffer[65536];
    ssize_t got;
    do {
      got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int wait_for_exit(std::chrono::steady_clock::time_point deadline, bool& signalled) {
    if (pid_ <= 0) return -1;
    // A child that closed its streams gets a moment to exit even when the
    // deadline has just passed.
    deadline = std::max(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        signalled = WIFSIGNALED(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;  // the destructor kills it
  }

  int timeout_ms_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

inline Finished run_program(const Args& args, std::string_view input = "", Streams streams = {},
                            int timeout_ms = TIMEOUT_MS) {
  Child child(args, streams, timeout_ms);
  return child.finish(input);
}

// The output split at line feeds; a last line without one is marked.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line feed>");
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

// A private copy of the stand-in data folder, which a test may change.
class DataFolder {
 public:
  DataFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("corvane-" + std::string(test->test_suite_name()) + "-" +
                                         test->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::copy(CORVANE_STANDIN, path_, fs::copy_options::recursive);
  }
  ~DataFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  std::string path() const { return path_.string(); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

}  // namespace corvane::process
