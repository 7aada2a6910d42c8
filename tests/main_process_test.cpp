// The real program, started with the stand-in data folder and driven through
// its standard streams the way the host drives it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json.h"
#include "process.h"

namespace {

using namespace corvane::process;

Finished serve(std::string_view input) {
  return run_program({"serve", "--data", CORVANE_STANDIN}, input);
}

constexpr std::string_view READY = R"({"ready":true})";

// The description is pasted in as it stands, so a caller writes it the way it looks inside a JSON
// string, escapes included. A line that didn't parse has no id to give back, so this reply has
// none.
std::string parse_error(std::string_view description) {
  return R"({"error":"Not a JSON request: )" + std::string(description) + R"(","ok":false})";
}

// Both arguments are JSON text, not plain values. The command lands inside a string, so a quote in
// it is passed with its backslash. The id is a whole JSON value: a text id brings its own quotes,
// and null stands for a request without one.
std::string no_command(std::string_view command_json, std::string_view id_json) {
  return R"({"error":"corvane-voice has no command \")" + std::string(command_json) +
         R"(\".","id":)" + std::string(id_json) + R"(,"ok":false})";
}

// Compared as text, so the order of voices and keys counts. The en-gb voices come first, and
// af_heart stands before af_bella, so the list isn't sorted by name.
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

// Sends all requests to one process as a single input, so a later exchange also shows that the
// earlier ones left the loop working. Blank lines and quit don't belong here: they get no reply
// and would upset the count.
void expect_exchanges(const std::vector<Exchange>& exchanges) {
  std::string input;
  for (const Exchange& e : exchanges) input += e.request + "\n";
  const Finished done = serve(input);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  const std::vector<std::string> lines = lines_of(done.out);
  // The ready line accounts for the extra one. The check has to be fatal, because the loop below
  // reads lines[i + 1] and would run past the end of a shorter list.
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
  // Unicode white space such as a no-break space makes a line blank too, and so does a lone
  // carriage return. The last tab has no line feed after it.
  const Finished done = serve("\n\n   \t \n\u00a0\n\u3000\u2028 \r\n\r\n\t");
  EXPECT_EQ(done.out, std::string(READY) + "\n");
  EXPECT_EQ(done.status, 0);
}

// The command must be a string and is matched exactly, so "QUIT" and " quit" are unknown. A value
// that parses but holds no such string, be it an object, an array, a number or null, counts as
// having an empty command.
TEST(ServeLoop, ParseErrorsAndTheNoCommandMessage) {
  // Columns count from 1 within the request line. In {"cmd":"info"} x the object fills columns 1
  // to 14 and the space is 15, so the stray x is reported at 16. A no-break space before an object
  // is a fault, although a line of nothing else is blank.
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
  // The id is parsed and written anew, so its spelling may change: object keys are sorted, and the
  // last of two "id" members wins. The ends of the 64-bit range, -9223372036854775808 and
  // 18446744073709551615, come back exact; the 30-digit integer lies beyond them and returns as a
  // double.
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

// Nothing after the quit line may be answered, and an id on it changes nothing. Spaces round the
// request, a key ahead of "cmd" or a missing line feed don't keep it from being quit.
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

// Unlike bad JSON, a line that isn't UTF-8 gets no reply: the two requests before it are answered,
// the one after it isn't, and the exit status is still 0.
TEST(ServeLoop, LineThatIsNotUtf8EndsTheLoop) {
  struct Case {
    const char* name;
    std::string bad_line;
  };
  // 0xff occurs in no UTF-8 sequence; 0xc3 opens a two-byte sequence, but a quote follows; ed a0
  // 80 spells the surrogate U+D800; c0 af spells a slash in two bytes where one is enough.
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
    // The start of the description as the raw reply shows it, so a backslash is doubled for JSON
    // and again for C++. An empty fault leaves the wording open and checks just the frame and the
    // position.
    const char* fault;
  };
  // The two object cases fail for different reasons. A run of bare braces stops at the second one,
  // where a key must stand, and never gets deep; the repeated {"a": is well formed as far as it
  // goes and reaches the recursion limit. A number is out of range when a double can't hold it, as
  // with 1e400; the 30-digit id tested above still fits.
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
    // The second request shows that the loop goes on after the fault.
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
  // The outer object counts as a level too: with the 126 arrays inside it that makes 127, the same
  // as the bare arrays of the first case. The id must also be written back at that depth.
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

// Writing to a pipe that nobody reads raises SIGPIPE, which by default ends the process. The child
// must instead read on to the end of its input and exit with status 0.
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

TEST(ServeLoop, ModelInstalledWhileRunningIsLoadedByTheNextRequest) {
  // The shared CORVANE_STANDIN folder won't do here, since the model file is renamed and other
  // tests need it in place.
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
  // A rename within one folder makes the model appear whole, so the child can't meet a
  // half-written file. The same process must now succeed, so it may not hold on to its earlier
  // failures.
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
  // A reply has to leave the child before more input comes. If it stayed in a buffer, read_line
  // would wait for a line while the child waits for a request.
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
  // The folder doesn't exist, so a load would fail with the missing-model message and status 1.
  // The --out message and status 2 show that this check comes first. An --out with no word after
  // it counts as not given.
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
  // A lone 0xe9 opens a three-byte sequence that isn't completed. The check comes before loading:
  // the missing folders bring no missing-model message, and serve doesn't even print its ready
  // line.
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
  // The folder must exist, or the check at the end that no WAV was written would prove nothing.
  fs::create_directories(folder);
  const std::string wav = (folder / "x.wav").string();
  struct Case {
    const char* what;
    Args args;
    std::string err;
  };
  // In the second case the same --out word also counts as the option that names the file, so the
  // request isn't refused for lack of --out and gets as far as looking up the voice.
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
  // A bare "--" is an option word too and takes "hello", which leaves no text and no chunks.
  // "--speed=2" takes the next word despite its equals sign, which leaves "world".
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
    // Parsing the output and writing it again pins the layout and the single line feed without
    // spelling out the phonemes here.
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

// ---- a host whose pipes are non-blocking -------------------------------------

// Long enough for the program to be waiting for input, or to have filled the
// output pipe, before the host comes.
constexpr std::chrono::milliseconds LATE{300};

// A host that starts late twice: it writes `input` a while after the first
// output, when the program already waits for input, and begins reading a
// while later still, when the program has filled the output pipe.
Finished late_host(const Args& args, const std::string& input, Streams streams) {
  Child child(args, streams);
  EXPECT_TRUE(child.await_output());
  std::this_thread::sleep_for(LATE);
  const bool written = child.write(input);
  std::this_thread::sleep_for(LATE);
  Finished done = child.finish("");
  done.input_taken = done.input_taken && written;
  return done;
}

std::size_t first_difference(const std::string& a, const std::string& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                  a.begin());
}

// Some hosts hand over pipes they made non-blocking; the flag is shared with
// the program's ends. A pipe that would block is waited on, so the program
// reads and writes the same bytes as on ordinary pipes.
TEST(NonBlockingPipes, EveryRequestIsReadAndEveryReplyArrives) {
  std::string sentences;
  for (int i = 0; i < 6; ++i) sentences += "The quick brown fox jumps over the lazy dog. ";
  const std::string requests[] = {
      R"({"cmd":"info","id":1})",
      R"({"cmd":"say","id":2,"stream":true,"text":")" + sentences + "\"}",
      R"({"cmd":"say","id":3,"text":")" + sentences + "\"}",
      R"({"cmd":"phonemize","id":4,"text":")" + sentences + "\"}",
      R"({"cmd":"info","id":5})",
  };
  std::string session;
  for (const std::string& request : requests) session += request + "\n";
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "Hello world, this is a test. ";
  const Args serve_args = {"serve", "--data", CORVANE_STANDIN};
  struct Case {
    const char* what;
    Args args;
    std::string input;
    Streams streams;
    std::string last_line;  // of the run on ordinary pipes, to show it is whole
  };
  const Case cases[] = {
      {"serve, output", serve_args, session, {.nonblocking_stdout = true}, info_reply("5")},
      {"serve, input", serve_args, session, {.nonblocking_stdin = true}, info_reply("5")},
      {"serve, both",
       serve_args,
       session,
       {.nonblocking_stdin = true, .nonblocking_stdout = true},
       info_reply("5")},
      {"phonemes, output",
       {"phonemes", "--data", CORVANE_STANDIN, long_text},
       "",
       {.nonblocking_stdout = true},
       "}"},
  };
  for (const Case& c : cases) {
    const Finished blocking = late_host(c.args, c.input, {});
    ASSERT_EQ(blocking.status, 0) << c.what;
    ASSERT_EQ(blocking.err, "") << c.what;
    ASSERT_GT(blocking.out.size(), std::size_t{1} << 17) << c.what << ": more than a pipe holds";
    ASSERT_EQ(lines_of(blocking.out).back(), c.last_line) << c.what;

    const Finished nonblocking = late_host(c.args, c.input, c.streams);
    EXPECT_EQ(nonblocking.status, blocking.status) << c.what;
    EXPECT_EQ(nonblocking.err, blocking.err) << c.what;
    EXPECT_TRUE(nonblocking.input_taken) << c.what;
    EXPECT_EQ(nonblocking.out.size(), blocking.out.size()) << c.what;
    EXPECT_TRUE(nonblocking.out == blocking.out) << c.what << ": the first difference is at byte "
                                                 << first_difference(nonblocking.out, blocking.out);
  }
}

// The host goes while the program waits for room in the pipe it has filled:
// the wait ends there (Linux reports a pipe without reader as an error,
// macOS as a hang-up), and the next request is still answered.
TEST(NonBlockingPipes, AHostThatGoesEndsTheWaitForRoom) {
  DataFolder scratch;
  std::string sentences;
  for (int i = 0; i < 6; ++i) sentences += "The quick brown fox jumps over the lazy dog. ";
  Child child({"serve", "--data", CORVANE_STANDIN}, {.nonblocking_stdout = true});
  ASSERT_TRUE(child.write(R"({"cmd":"say","id":1,"stream":true,"text":")" + sentences + "\"}\n"));
  EXPECT_EQ(child.read_line(), READY);
  // The first part, longer than the pipe holds, is on its way.
  EXPECT_TRUE(child.await_output());
  std::this_thread::sleep_for(LATE);
  child.close_output();
  const fs::path wav = scratch / "after.wav";
  std::string path;
  corvane::json::append_string_literal(path, wav.string());
  const Finished done = child.finish(R"({"cmd":"say","id":2,"text":"One.","out":)" + path + "}\n");
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_TRUE(done.input_taken);
  EXPECT_TRUE(fs::exists(wav) && fs::file_size(wav) > 44);
}

// ---- running out of memory --------------------------------------------------

// AddressSanitizer reserves terabytes of shadow memory at the start, so no
// address-space limit leaves such a build room to run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZED = true;
#else
constexpr bool ADDRESS_SANITIZED = false;
#endif
#else
constexpr bool ADDRESS_SANITIZED = false;
#endif

// Room for the program with its model loaded and a few hundred megabytes
// more, but not for the requests below.
constexpr rlim_t ADDRESS_SPACE = rlim_t{1} << 30;

// Whether an anonymous mapping of `bytes` is refused.
bool refuses_mapping(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
  if (mapped == MAP_FAILED) return true;
  ::munmap(mapped, bytes);
  return false;
}

// Runs the program under an address-space limit, or gives nothing where the
// system cannot apply one. posix_spawn cannot set limits, so this process
// lowers its own soft limit just while it starts the child, which inherits
// it; a mapping twice the limit still granted means the limit is not enforced.
// The input is made only once the child runs: this process, too, must fit
// under the limit to start it.
std::optional<Finished> run_in_address_space(rlim_t bytes, const Args& args,
                                             const std::function<std::string()>& input) {
  rlimit saved{};
  if (::getrlimit(RLIMIT_AS, &saved) != 0) return std::nullopt;
  rlimit lowered = saved;
  lowered.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_AS, &lowered) != 0) return std::nullopt;
  const bool enforced = refuses_mapping(2 * static_cast<std::size_t>(bytes));
  std::optional<Child> child;
  if (enforced) child.emplace(args);
  EXPECT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
  if (!enforced) return std::nullopt;
  return child->finish(input());
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr std::string_view NO_MEMORY = "There isn't enough memory for this request.";

// Each of these is answered normally without the limit. Under it, only the
// request fails: the engine stays, so the next request is answered, and the
// program exits as usual.
TEST(OutOfMemory, EndsOnlyThatRequest) {
  if (ADDRESS_SANITIZED)
    GTEST_SKIP() << "an address-space limit cannot apply under AddressSanitizer";
  // Every pause is 240,000 samples, and a whole say holds all of them at once
  // as floats, as WAV, as base64 and as the reply line: 1.5 GB for these.
  const std::string pauses = repeated("a{pause 10}", 700);
  // Read into 25 million values before anything looks at the command.
  const std::string zeros = "[0" + repeated(",0", 25'000'000 - 1) + "]";
  const fs::path folder =
      fs::temp_directory_path() / ("corvane-process-out-of-memory-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string wav = (folder / "x.wav").string();
  const std::string error_line = R"({"error":")" + std::string(NO_MEMORY) + R"(","id":)";
  struct Case {
    const char* what;
    Args args;
    std::function<std::string()> input;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"a whole say",
       {"serve", "--data", CORVANE_STANDIN},
       [&] {
         return R"({"cmd":"say","id":1,"text":")" + pauses + "\"}\n{\"cmd\":\"info\",\"id\":2}\n";
       },
       std::string(READY) + "\n" + error_line + "1,\"ok\":false}\n" + info_reply("2") + "\n",
       "",
       0},
      // The id was not read yet.
      {"a request too large to parse",
       {"serve", "--data", CORVANE_STANDIN},
       [&] {
         return R"({"cmd":"info","id":1,"text":)" + zeros + "}\n{\"cmd\":\"info\",\"id\":2}\n";
       },
       std::string(READY) + "\n" + error_line + "null,\"ok\":false}\n" + info_reply("2") + "\n",
       "",
       0},
      {"a line too long to hold",
       {"serve", "--data", CORVANE_STANDIN},
       // No buffer under the limit holds it.
       [] {
         return R"({"cmd":"say","id":1,"text":")" + std::string(ADDRESS_SPACE / 10 * 6, 'a') +
                "\"}\n{\"cmd\":\"info\",\"id\":2}\n";
       },
       std::string(READY) + "\n" + error_line + "null,\"ok\":false}\n" + info_reply("2") + "\n",
       "",
       0},
      {"a long line answered, then its memory given back",
       {"serve", "--data", CORVANE_STANDIN},
       // It fits, but kept in memory after its answer, with a copy of it,
       // it would leave the model too little room. Not an object, so that
       // reading it takes no memory of its own.
       [] {
         return std::string(ADDRESS_SPACE / 10 * 4, ' ') + "\"x\"\n{\"cmd\":\"info\",\"id\":2}\n";
       },
       std::string(READY) + "\n" + no_command("", "null") + "\n" + info_reply("2") + "\n",
       "",
       0},
      {"say on the command line",
       {"say", "--data", CORVANE_STANDIN, "--out", wav, pauses},
       [] { return std::string(); },
       "",
       std::string(NO_MEMORY) + "\n",
       1},
  };
  for (const Case& c : cases) {
    const std::optional<Finished> done = run_in_address_space(ADDRESS_SPACE, c.args, c.input);
    if (!done) {
      fs::remove_all(folder);
      GTEST_SKIP() << "this system does not limit a process's address space";
    }
    EXPECT_EQ(done->out, c.out) << c.what;
    EXPECT_EQ(done->err, c.err) << c.what;
    EXPECT_EQ(done->status, c.status) << c.what;
  }
  fs::remove_all(folder);
}

}  // namespace
