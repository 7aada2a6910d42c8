// Request lines through the service on the stand-in data folder, each taken
// as the serve loop takes it: the UTF-8 check, blank lines skipped, the
// reading, the quit, the request and its reply written out. One service
// lives across all inputs, as it does across the lines of one process.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/serve.h"
#include "main/service.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"
#include "temp_folder.h"

namespace {

using namespace corvane;

// Each execution stays short: a say's whole audio is made and encoded at
// once, and this many bytes already hold some twenty ten-second pauses or a
// few minutes of slowed-down number words.
constexpr std::size_t LONGEST_INPUT = 256;

// A file named by "out" goes to the fuzz target's own folder instead.
void keep_out_in(json::Value& request, const std::string& folder) {
  if (!request.is_object()) return;
  json::Value* out = request.as_object().find("out");
  if (out != nullptr && out->is_string()) *out = files::join(folder, "out.wav");
}

// The serve loop's handling of one line; false where the loop stops reading.
bool answer(app::Service& service, std::string_view line, const std::string& folder) {
  if (!text::is_valid_utf8(line)) return false;
  if (text::is_blank(line)) return true;
  Result<json::Value> request = json::parse(line);
  if (!request) {
    (void)json::write_compact(app::parse_error_reply(request.error()));
    return true;
  }
  const json::Value* command = request->find("cmd");
  if (command != nullptr && command->is_string() && command->as_string() == "quit") return false;
  keep_out_in(*request, folder);
  const json::Value* id_member = request->find("id");
  const json::Value id = id_member != nullptr ? *id_member : json::Value();
  const app::ReplySink sink{[](const json::Value& part) {
    (void)json::write_compact(part);
    return true;
  }};
  (void)json::write_compact(app::reply_envelope(app::handle_request(service, *request, sink), id));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::TempFolder temp;
  static app::Service service{CORVANE_STANDIN, std::nullopt};
  if (size > LONGEST_INPUT) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    // A line feed ends a line and takes a carriage return before it along;
    // the bytes after the last line feed are a line too.
    const std::size_t feed = input.find('\n');
    std::string_view line = input.substr(0, feed);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!answer(service, line, temp.path())) break;
    input.remove_prefix(feed == std::string_view::npos ? input.size() : feed + 1);
  }
  return 0;
}
