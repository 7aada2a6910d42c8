// The JSON reader on arbitrary bytes, and the writer's texts read back: each
// of the compact and the indented text must read to a value equal to the one
// written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/text.h"

namespace {

using namespace corvane;

// Prints the text whole: a string may hold NUL.
[[noreturn]] void fail_with(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n", what);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void require_round_trip(const json::Value& value, const std::string& text) {
  Result<json::Value> again = json::parse(text);
  if (!again) fail_with(("the text does not read back: " + again.error()).c_str(), text);
  if (!(*again == value)) fail_with("the text reads back to another value:", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Lines and files are checked for UTF-8 before they reach the reader.
  if (!text::is_valid_utf8(bytes)) return 0;
  Result<json::Value> value = json::parse(bytes);
  if (!value) return 0;
  require_round_trip(*value, json::write_compact(*value));
  require_round_trip(*value, json::write_indented(*value));
  return 0;
}
