/*
 * Turns an argument list into one command and an exit status. `run` ignores the broken-pipe
 * signal, builds the service around the --data folder and picks the command by the first argument.
 * `say` and `phonemes` share one path: the arguments become a JSON request, the command adds its
 * "cmd", checks the texts and passes it to `handle_request`, and the result goes to standard
 * output as indented JSON. Messages go to standard error instead. `serve` takes its requests from
 * standard input and uses only the data folder from the arguments.
 */
#include "main/command_line.h"

#include <csignal>

#include "main/request_values.h"
#include "main/serve.h"
#include "main/service.h"
#include "platform/text.h"

namespace corvane::app {

namespace {

constexpr int STDOUT = 1;
constexpr int STDERR = 2;

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr std::string_view NO_OUT_MESSAGE = "Give the file to write with --out.";
constexpr std::string_view NOT_UTF8_MESSAGE = "The arguments must be UTF-8 text.";

// An option's number: absent or unreadable gives 1.0, an infinity or NaN null.
json::Value number_option(const std::vector<std::string>& args, std::string_view option) {
  const std::optional<std::string> value = option_value(args, option);
  if (!value) return 1.0;
  const std::optional<double> number = text::parse_double(*value);
  if (!number) return 1.0;
  // Not clamped here: "--speed 5" puts 5 into the request.
  return *number;  // stored as null when not finite
}

// An absent option becomes an explicit null, not a missing key; `run_say` recognises a missing
// --out by that null.
json::Value text_option(const std::vector<std::string>& args, std::string_view option) {
  const std::optional<std::string> value = option_value(args, option);
  if (!value) return nullptr;
  return *value;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// The request's texts and the data folder (named in load messages) end up in
// JSON output, which must stay UTF-8.
bool texts_are_utf8(const Service& service, const json::Object& request) {
  if (!text::is_valid_utf8(service.data_dir)) return false;
  for (const auto& [key, value] : request) {
    if (value.is_string() && !text::is_valid_utf8(value.as_string())) return false;
  }
  return true;
}

// The result is EXIT_FAILED whatever the message, so a failed request can return it directly.
// Usage errors call this for the text alone and return EXIT_USAGE themselves.
int print_message(std::string_view message) {
  std::string line(message);
  line += '\n';
  write_fully(STDERR, line);
  return EXIT_FAILED;
}

int print_document(const json::Value& document) {
  // The whole document is built before its first byte is written, so running out of memory here
  // leaves standard output empty.
  std::string text = json::write_indented(document);
  text += '\n';
  // A result that could not be delivered is not a success.
  return write_fully(STDOUT, text) ? EXIT_DONE : EXIT_FAILED;
}

int usage() {
  write_fully(STDERR, USAGE);
  return EXIT_USAGE;
}

int run_say(Service& service, json::Object request) {
  request.set("cmd", "say");
  // The pointer is used unchecked: `request_from_args` sets "out" on each request, null included.
  if (request.find("out")->is_null()) {
    print_message(NO_OUT_MESSAGE);
    return EXIT_USAGE;
  }
  // This has to come before the call below, which moves the request away.
  if (!texts_are_utf8(service, request)) {
    print_message(NOT_UTF8_MESSAGE);
    return EXIT_USAGE;
  }
  Reply reply = handle_request(service, json::Value(std::move(request)), ReplySink{discard_reply});
  if (!reply) return print_message(reply.error());
  return print_document(say_summary(*reply));
}

int run_phonemes(Service& service, json::Object request) {
  request.set("cmd", "phonemize");
  if (!texts_are_utf8(service, request)) {
    print_message(NOT_UTF8_MESSAGE);
    return EXIT_USAGE;
  }
  Reply reply = handle_request(service, json::Value(std::move(request)), ReplySink{discard_reply});
  if (!reply) return print_message(reply.error());
  return print_document(*reply);
}

using Command = int (*)(Service& service, json::Object request);

// Runs `say` or `phonemes`. The request, its sound and its printed text live
// only inside the command, so when it runs out of memory all of that is
// released before the message is printed.
int run_request(Command command, Service& service, const std::vector<std::string>& args) {
  // Stays at failure until the command returns a status of its own.
  int status = EXIT_FAILED;
  if (ran_out_of_memory([&] { status = command(service, request_from_args(args)); })) {
    return print_message(NO_MEMORY_MESSAGE);
  }
  return status;
}

}  // namespace

std::optional<std::string> option_value(const std::vector<std::string>& args,
                                        std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The match is exact and the first one decides: "--voice a --voice b" gives a, and "--voice=a"
    // is not found.
    if (args[i] != option) continue;
    if (i + 1 == args.size()) return std::nullopt;
    return args[i + 1];
  }
  return std::nullopt;
}

std::vector<std::string> positional_words(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // For `say --out a.wav Hi there`, "--out" sets the flag, "a.wav" clears it unread, and "Hi" and
  // "there" are kept. An option is taken to have a value even if its name is unknown.
  bool skip_next = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (skip_next) {
      skip_next = false;
    } else if (args[i].size() >= 2 && args[i].starts_with("--")) {
      skip_next = true;
    } else {
      words.push_back(args[i]);
    }
  }
  return words;
}

json::Object request_from_args(const std::vector<std::string>& args) {
  json::Object request;
  request.set("id", 0);
  // Words are joined by single spaces; with none the text is empty and the request is still built.
  request.set("text", joined(positional_words(args)));
  request.set("voice", option_value(args, "--voice").value_or(std::string(DEFAULT_VOICE)));
  request.set("speed", number_option(args, "--speed"));
  request.set("pitch", number_option(args, "--pitch"));
  request.set("accent", text_option(args, "--accent"));
  request.set("out", text_option(args, "--out"));
  return request;
}

bool discard_reply(const json::Value&) { return true; }

json::Object say_summary(const json::Object& reply) {
  json::Object summary;
  for (std::string_view key : {"duration", "file", "guessed"}) {
    const json::Value* member = reply.find(key);
    // A member the reply lacks still gets its key, so the printed object has the same three keys
    // each time.
    summary.set(std::string(key), member != nullptr ? *member : json::Value());
  }
  return summary;
}

int run(const std::vector<std::string>& args) {
  // A write to a closed pipe must fail as a write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  Service service{option_value(args, "--data").value_or("."), std::nullopt};
  if (args.empty()) return usage();
  // `front` needs a non-empty list, which the return above ensures.
  const std::string& command = args.front();
  if (command == "serve") {
    // No request exists yet, so the empty object leaves just the data folder to check.
    if (!texts_are_utf8(service, json::Object())) {
      print_message(NOT_UTF8_MESSAGE);
      return EXIT_USAGE;
    }
    // Returns nothing, so the status is 0 whether input ended or a quit request came.
    serve(service);
    return EXIT_DONE;
  }
  if (command == "say") return run_request(run_say, service, args);
  if (command == "phonemes") return run_request(run_phonemes, service, args);
  return usage();
}

}  // namespace corvane::app
