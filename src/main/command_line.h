// The program's command line: serve, say and phonemes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace corvane::app {

// Runs the command named by the arguments (without the program name) and
// gives the exit status: 0 done, 1 the request failed (running out of memory
// included), 2 a usage error.
int run(const std::vector<std::string>& args);

// The argument after the first one equal to `option`; absent when the option
// is missing or stands last.
std::optional<std::string> option_value(const std::vector<std::string>& args,
                                        std::string_view option);

// The text words: from the second argument on, without every argument that
// begins with "--" and the one after it.
std::vector<std::string> positional_words(const std::vector<std::string>& args);

// The one request of `say` and `phonemes`, without "cmd".
json::Object request_from_args(const std::vector<std::string>& args);

// What the command line does with a streamed part: it never streams, so it
// drops the line and asks for more.
bool discard_reply(const json::Value& value);

// What `say` prints of its reply: "duration", "file" and "guessed".
json::Object say_summary(const json::Object& reply);

inline constexpr std::string_view USAGE =
    "Usage: corvane-voice serve --data DIR | say --data DIR [--voice NAME] --out FILE.wav TEXT | "
    "phonemes --data DIR TEXT\n";

}  // namespace corvane::app
