// The real program, started with the stand-in data folder and driven through
// its standard streams the way the host drives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Long enough for a model load on a slow machine; a hung child fails the test
// instead of hanging it.
constexpr int TIMEOUT_MS = 60000;

struct Finished {
  std::string out;
  std::string err;
  int status = -1;          // the exit status, or -1 when it did not exit by itself
  bool input_taken = true;  // the child read every byte it was given
};

// Which of the child's standard streams are open at its start.
struct Streams {
  bool stdin_open = true;
  bool stdout_open = true;
};

class Child {
 public:
  explicit Child(const Args& args, Streams streams = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading is not our end
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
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
      if (out_ < 0 || ::poll(&watched, 1, TIMEOUT_MS) <= 0) return std::nullopt;
      if (!drain(out_, out_text_)) return std::nullopt;
    }
  }

  // Writes `input`, closes the child's input, collects both outputs until they
  // end and waits for the child to exit.
  Finished finish(std::string_view input) {
    Finished done;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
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
    done.status = wait_for_exit(deadline);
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

  int wait_for_exit(std::chrono::steady_clock::time_point deadline) {
    if (pid_ <= 0) return -1;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;  // the destructor kills it
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

Finished run_program(const Args& args, std::string_view input = "", Streams streams = {}) {
  Child child(args, streams);
  return child.finish(input);
}

Finished serve(std::string_view input) {
  return run_program({"serve", "--data", CORVANE_STANDIN}, input);
}

std::vector<std::string> lines_of(const std::string& text) {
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

constexpr std::string_view READY = R"({"ready":true})";

std::string parse_error(std::string_view description) {
  return R"({"error":"Not a JSON request: )" + std::string(description) + R"(","ok":false})";
}

std::string no_command(std::string_view command_json, std::string_view id_json) {
  return R"({"error":"corvane-voice has no command \")" + std::string(command_json) +
         R"(\".","id":)" + std::string(id_json) + R"(,"ok":false})";
}

const std::string STANDIN_VOICES =
    R"([{"gender":"female","grade":"B-","lang":"en-gb","name":"bf_emma"},)"
    R"({"gender":"male","grade":"C","lang":"en-gb","name":"bm_george"},)"
    R"({"gender":"female","grade":"A","lang":"en-us","name":"af_heart"},)"
    R"({"gender":"female","grade":"A-","lang":"en-us","name":"af_bella"},)"
    R"({"gender":"male","grade":"C+","lang":"en-us","name":"am_michael"}])";

std::string info_reply(std::string_view id_json) {
  return R"({"backend":"Kokoro-82M v1.0, 8-bit","id":)" + std::string(id_json) +
         R"(,"ok":true,"rate":24000,"voices":)" + STANDIN_VOICES + "}";
}

// Each request line is answered by exactly its reply line, in order.
struct Exchange {
  std::string request;
  std::string reply;
};

void expect_exchanges(const std::vector<Exchange>& exchanges) {
  std::string input;
  for (const Exchange& e : exchanges) input += e.request + "\n";
  const Finished done = serve(input);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  const std::vector<std::string> lines = lines_of(done.out);
  ASSERT_EQ(lines.size(), exchanges.size() + 1) << done.out.substr(0, 2000);
  EXPECT_EQ(lines[0], READY);
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    EXPECT_EQ(lines[i + 1], exchanges[i].reply)
        << "request: " << exchanges[i].request.substr(0, 200);
  }
}

TEST(ServeLoop, EmptyInputGivesOnlyTheReadyLine) {
  const Finished done = serve("");
  EXPECT_EQ(done.out, std::string(READY) + "\n");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.status, 0);
}

TEST(ServeLoop, BlankLinesGetNoReply) {
  const Finished done = serve("\n\n   \t \n\u00a0\n\u3000\u2028 \r\n\r\n\t");
  EXPECT_EQ(done.out, std::string(READY) + "\n");
  EXPECT_EQ(done.status, 0);
}

TEST(ServeLoop, ParseErrorsAndTheNoCommandMessage) {
  expect_exchanges({
      {"hello", parse_error("expected value at line 1 column 1")},
      {"\u00a0{\"cmd\":\"x\"}", parse_error("expected value at line 1 column 1")},
      {" \t {\"cmd\":\"x\",\"id\":2}", no_command("x", "2")},
      {R"({"cmd":"info"} x)", parse_error("trailing characters at line 1 column 16")},
      {R"({"cmd":"info")", parse_error("EOF while parsing an object at line 1 column 13")},
      {R"("quit")", no_command("", "null")},
      {R"(["quit"])", no_command("", "null")},
      {R"({"cmd":"QUIT","id":1})", no_command("QUIT", "1")},
      {R"({"cmd":" quit"})", no_command(" quit", "null")},
      {R"({"cmd":"Info"})", no_command("Info", "null")},
      {R"({"cmd":3})", no_command("", "null")},
      {R"({})", no_command("", "null")},
      {"17", no_command("", "null")},
      {"null", no_command("", "null")},
      // An escaped NUL is a character like any other, and is escaped again.
      {R"({"cmd":"\u0000"})", no_command(R"(\u0000)", "null")},
      {R"({"cmd":"a\"b"})", no_command(R"(a\"b)", "null")},
  });
}

TEST(ServeLoop, IdComesBackAsItWasRead) {
  expect_exchanges({
      {R"({"id":"a","cmd":"nope"})", no_command("nope", R"("a")")},
      {R"({"cmd":"nope","id":{"z":[1,2.5,null],"a":true}})",
       no_command("nope", R"({"a":true,"z":[1,2.5,null]})")},
      {R"({"id":[],"cmd":"nope"})", no_command("nope", "[]")},
      {R"({"id":18446744073709551615,"cmd":"nope"})", no_command("nope", "18446744073709551615")},
      {R"({"id":-9223372036854775808,"cmd":"nope"})", no_command("nope", "-9223372036854775808")},
      {R"({"id":123456789012345678901234567890,"cmd":"nope"})",
       no_command("nope", "1.2345678901234568e+29")},
      {R"({"id":3.0,"cmd":"nope"})", no_command("nope", "3.0")},
      {R"({"id":1,"id":2,"cmd":"nope"})", no_command("nope", "2")},
  });
}

TEST(ServeLoop, InfoListsItsKeysInByteOrder) {
  expect_exchanges({
      {R"({"cmd":"x"})", no_command("x", "null")},
      {R"({"cmd":"info","id":7})", info_reply("7")},
      {R"({"id":"second","cmd":"info","voice":"bf_emma"})", info_reply(R"("second")")},
  });
}

TEST(ServeLoop, LineEndings) {
  // A carriage return before the line feed goes; any other one stays, and
  // stands where JSON allows whitespace here.
  const Finished done = serve("{\"cmd\":\"a\"}\r\n{\"cmd\":\"b\"}\r\r\n{\"cmd\":\"c\"}");
  EXPECT_EQ(done.out, std::string(READY) + "\n" + no_command("a", "null") + "\n" +
                          no_command("b", "null") + "\n" + no_command("c", "null") + "\n");
  EXPECT_EQ(done.status, 0);
}

TEST(ServeLoop, QuitEndsTheLoopWithoutAReply) {
  struct Case {
    const char* input;
    std::string output;
  };
  const Case cases[] = {
      {"{\"cmd\":\"quit\",\"id\":1}\n{\"cmd\":\"x\"}\n", std::string(READY) + "\n"},
      {"{\"cmd\":\"x\"}\n  {\"id\":[],\"cmd\":\"quit\"}  \n{\"cmd\":\"y\"}\n",
       std::string(READY) + "\n" + no_command("x", "null") + "\n"},
      {"{\"cmd\":\"quit\"}", std::string(READY) + "\n"},
  };
  for (const Case& c : cases) {
    const Finished done = serve(c.input);
    EXPECT_EQ(done.out, c.output) << c.input;
    EXPECT_EQ(done.status, 0) << c.input;
  }
}

TEST(ServeLoop, LineThatIsNotUtf8EndsTheLoop) {
  struct Case {
    const char* name;
    std::string bad_line;
  };
  const Case cases[] = {
      {"stray byte", "\xff"},
      {"inside a string", "{\"cmd\":\"a\xc3\"}"},
      {"encoded surrogate", "{\"cmd\":\"\xed\xa0\x80\"}"},
      {"overlong slash", "\xc0\xaf"},
  };
  for (const Case& c : cases) {
    const Finished done =
        serve("{\"cmd\":\"a\"}\n{\"cmd\":\"b\"}\n" + c.bad_line + "\n{\"cmd\":\"c\"}\n");
    EXPECT_EQ(done.out, std::string(READY) + "\n" + no_command("a", "null") + "\n" +
                            no_command("b", "null") + "\n")
        << c.name;
    EXPECT_EQ(done.status, 0) << c.name;
  }
}

// Lines that must neither crash the service nor go unanswered: each gets one
// parse-error reply naming the fault.
TEST(ServeLoop, MalformedLinesAreAnswered) {
  struct Case {
    const char* name;
    std::string line;
    const char* fault;
  };
  const Case cases[] = {
      {"deep nesting", std::string(100000, '['), "recursion limit exceeded"},
      {"deep objects", std::string(200000, '{'), "key must be a string"},
      {"deep object values",
       [] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += "{\"a\":";
         return s;
       }(),
       "recursion limit exceeded"},
      {"huge number", "1e400", "number out of range"},
      {"huge negative number", "{\"cmd\":\"x\",\"id\":-1" + std::string(400, '0') + "}",
       "number out of range"},
      {"minus without digits", "-x", "invalid number"},
      {"NUL alone", std::string(1, '\0'), "expected value"},
      {"NUL in a string", std::string("{\"cmd\":\"a") + '\0' + "\"}",
       "control character (\\\\u0000-\\\\u001F) found while parsing a string"},
      {"NUL after the value", std::string("{\"cmd\":\"a\"}") + '\0', "trailing characters"},
      {"invalid escape", R"({"cmd":"\q"})", "invalid escape"},
      {"lone surrogate", R"({"cmd":"\ud800"})", ""},
      {"short hex escape", R"({"cmd":"\u12"})", ""},
      {"bad literal", "tru", ""},
      {"megabyte of garbage", std::string(1 << 20, 'a'), "expected value"},
      {"unterminated megabyte string", "{\"cmd\":\"" + std::string(1 << 20, 'a'),
       "EOF while parsing a string"},
  };
  for (const Case& c : cases) {
    const Finished done = serve(c.line + "\n{\"cmd\":\"after\"}\n");
    EXPECT_EQ(done.status, 0) << c.name;
    const std::vector<std::string> lines = lines_of(done.out);
    ASSERT_EQ(lines.size(), 3u) << c.name << ": " << done.out.substr(0, 300);
    const std::string prefix = std::string(R"({"error":"Not a JSON request: )") + c.fault;
    EXPECT_TRUE(lines[1].starts_with(prefix)) << c.name << ": " << lines[1];
    EXPECT_TRUE(lines[1].ends_with(R"(","ok":false})")) << c.name << ": " << lines[1];
    EXPECT_NE(lines[1].find(" at line 1 column "), std::string::npos) << c.name;
    EXPECT_EQ(lines[2], no_command("after", "null")) << c.name;
  }
}

TEST(ServeLoop, NestingUpToTheLimitIsARequest) {
  const std::string id = std::string(126, '[') + std::string(126, ']');
  expect_exchanges({
      {std::string(127, '[') + std::string(127, ']'), no_command("", "null")},
      {R"({"cmd":"deep","id":)" + id + "}", no_command("deep", id)},
  });
}

TEST(ServeLoop, MegabyteLinesBothWays) {
  const std::string long_command(3 << 20, 'x');
  const std::string padding(1 << 20, ' ');
  expect_exchanges({
      {R"({"cmd":")" + long_command + R"(","id":1})", no_command(long_command, "1")},
      {padding + R"({"cmd":"info","id":2})" + padding, info_reply("2")},
  });
}

TEST(ServeLoop, ClosedOutputDoesNotStopTheLoop) {
  // More input than a pipe holds, so the child has to keep reading it.
  std::string input;
  for (int i = 0; i < 40000; ++i) input += "{\"cmd\":\"x\",\"id\":" + std::to_string(i) + "}\n";
  input += "{\"cmd\":\"info\"}\n";
  Child child({"serve", "--data", CORVANE_STANDIN});
  child.close_output();
  const Finished done = child.finish(input);
  EXPECT_TRUE(done.input_taken);
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.status, 0);
}

TEST(ServeLoop, UnopenedStandardStreams) {
  const Finished no_input = run_program({"serve", "--data", CORVANE_STANDIN}, "", {false, true});
  EXPECT_EQ(no_input.out, std::string(READY) + "\n");
  EXPECT_EQ(no_input.status, 0);
  const Finished no_output = run_program({"serve", "--data", CORVANE_STANDIN},
                                         "{\"cmd\":\"info\"}\n{\"cmd\":\"x\"}\n", {true, false});
  EXPECT_EQ(no_output.err, "");
  EXPECT_EQ(no_output.status, 0);
}

// A private copy of the stand-in data folder, which a test may change.
class DataFolder {
 public:
  DataFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("corvane-process-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::copy(CORVANE_STANDIN, path_, fs::copy_options::recursive);
  }
  ~DataFolder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

TEST(ServeLoop, ModelInstalledWhileRunningIsLoadedByTheNextRequest) {
  DataFolder data;
  const fs::path model = data / "model_quantized.onnx";
  const fs::path kept = data / "model.kept";
  fs::rename(model, kept);

  Child child({"serve", "--data", data.path()});
  EXPECT_EQ(child.read_line(), READY);
  ASSERT_TRUE(child.write("{\"cmd\":\"info\",\"id\":1}\n"));
  EXPECT_EQ(child.read_line(),
            R"({"error":"The voice model isn't installed ()" + model.string() +
                R"( is missing). Add it on Corvane's set-up page.","id":1,"ok":false})");
  ASSERT_TRUE(child.write("{\"cmd\":\"info\",\"id\":2}\n"));
  EXPECT_EQ(child.read_line(),
            R"({"error":"The voice model isn't installed ()" + model.string() +
                R"( is missing). Add it on Corvane's set-up page.","id":2,"ok":false})");
  fs::rename(kept, model);
  ASSERT_TRUE(child.write("{\"cmd\":\"info\",\"id\":3}\n"));
  EXPECT_EQ(child.read_line(), info_reply("3"));
  const Finished done = child.finish("");
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.status, 0);
}

TEST(ServeLoop, RepliesArriveLineByLine) {
  // The host reads each reply before it sends the next request.
  Child child({"serve", "--data", CORVANE_STANDIN});
  EXPECT_EQ(child.read_line(), READY);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(child.write("{\"cmd\":\"x\",\"id\":" + std::to_string(i) + "}\n"));
    EXPECT_EQ(child.read_line(), no_command("x", std::to_string(i)));
  }
  ASSERT_TRUE(child.write("{\"cmd\":\"info\"}"));  // no line feed yet: not answered until the end
  const Finished done = child.finish("");
  EXPECT_EQ(done.out, info_reply("null") + "\n");
  EXPECT_EQ(done.status, 0);
}

constexpr const char* USAGE =
    "Usage: corvane-voice serve --data DIR | say --data DIR [--voice NAME] --out FILE.wav TEXT | "
    "phonemes --data DIR TEXT\n";

TEST(CommandLine, UsageErrors) {
  const Args cases[] = {
      {}, {"Say"}, {"SERVE"}, {"--data", "d", "serve"}, {"help"}, {""},
  };
  for (const Args& args : cases) {
    const Finished done = run_program(args);
    EXPECT_EQ(done.err, USAGE) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status, 2);
  }
}

TEST(CommandLine, SayWithoutOutLoadsNothing) {
  const Args cases[] = {
      {"say", "--data", "/nonexistent-corvane-folder", "hello"},
      {"say", "--data", "/nonexistent-corvane-folder", "hello", "--out"},
  };
  for (const Args& args : cases) {
    const Finished done = run_program(args);
    EXPECT_EQ(done.err, "Give the file to write with --out.\n");
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status, 2);
  }
}

TEST(CommandLine, ArgumentsThatAreNotUtf8AreRefused) {
  const Args cases[] = {
      {"say", "--data", CORVANE_STANDIN, "--out", "a.wav", "caf\xe9"},
      {"phonemes", "--data", CORVANE_STANDIN, "--voice", "\xff"},
      // The data folder is named in load messages, which reach reply lines.
      {"serve", "--data", "/nonexistent-caf\xe9"},
      {"phonemes", "--data", "/nonexistent-caf\xe9", "hello"},
  };
  for (const Args& args : cases) {
    const Finished done = run_program(args);
    EXPECT_EQ(done.err, "The arguments must be UTF-8 text.\n");
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status, 2);
  }
}

// The handler's message goes to standard error alone, with exit status 1.
TEST(CommandLine, FailedRequestsPrintTheMessage) {
  const fs::path folder =
      fs::temp_directory_path() / ("corvane-process-failed-requests-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string wav = (folder / "x.wav").string();
  struct Case {
    const char* what;
    Args args;
    std::string err;
  };
  const Case cases[] = {
      // The transcription needs the model's vocabulary.
      {"phonemes without a model",
       {"phonemes", "--data", "/nonexistent-corvane-folder", "hello"},
       "The voice model isn't installed (/nonexistent-corvane-folder/model_quantized.onnx is "
       "missing). Add it on Corvane's set-up page.\n"},
      // --voice takes the word after it, even an option word; the text words
      // skip only what follows an option word, so the file name is spoken.
      {"an option word as the voice",
       {"say", "--data", CORVANE_STANDIN, "--voice", "--out", wav, "hello"},
       "There is no voice called --out.\n"},
  };
  for (const Case& c : cases) {
    const Finished done = run_program(c.args);
    EXPECT_EQ(done.err, c.err) << c.what;
    EXPECT_EQ(done.out, "") << c.what;
    EXPECT_EQ(done.status, 1) << c.what;
  }
  EXPECT_FALSE(fs::exists(wav));
  fs::remove_all(folder);
}

// The transcription is printed indented, "chunks" before "guessed", with one
// line feed; the text is the words that no "--" word took with it.
TEST(CommandLine, PhonemesPrintsTheTranscription) {
  struct Case {
    Args words;
    std::vector<std::string> chunk_texts;
  };
  const Case cases[] = {
      {{"--", "hello"}, {}},
      {{"--speed=2", "hello", "world"}, {"world"}},
  };
  for (const Case& c : cases) {
    Args args = {"phonemes", "--data", CORVANE_STANDIN};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Finished done = run_program(args);
    EXPECT_EQ(done.status, 0) << c.words[0];
    EXPECT_EQ(done.err, "") << c.words[0];
    const corvane::Result<corvane::json::Value> printed = corvane::json::parse(done.out);
    ASSERT_TRUE(printed.ok()) << done.out;
    EXPECT_EQ(done.out, corvane::json::write_indented(*printed) + "\n");
    ASSERT_TRUE(printed->is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : printed->as_object()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"chunks", "guessed"}));
    const corvane::json::Value* chunks = printed->find("chunks");
    ASSERT_TRUE(chunks != nullptr && chunks->is_array());
    std::vector<std::string> texts;
    for (const corvane::json::Value& chunk : chunks->as_array()) {
      const corvane::json::Value* text = chunk.find("text");
      texts.push_back(text != nullptr && text->is_string() ? text->as_string() : "?");
    }
    EXPECT_EQ(texts, c.chunk_texts) << c.words[0];
  }
}

TEST(CommandLine, ServeIgnoresTextWordsAndOtherOptions) {
  const Finished done =
      run_program({"serve", "--data", CORVANE_STANDIN, "extra", "words", "--voice", "x"},
                  "{\"cmd\":\"info\"}\n");
  EXPECT_EQ(done.out, std::string(READY) + "\n" + info_reply("null") + "\n");
  EXPECT_EQ(done.status, 0);
}

}  // namespace
