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

void require_round_trip(const json::Value& value, const std::string& text, const char* form) {
  Result<json::Value> again = json::parse(text);
  if (!again) {
    std::fprintf(stderr, "the %s text does not read back: %s\n%s\n", form, again.error().c_str(),
                 text.c_str());
    std::abort();
  }
  if (!(*again == value)) {
    std::fprintf(stderr, "the %s text reads back to another value:\n%s\n", form, text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Lines and files are checked for UTF-8 before they reach the reader.
  if (!text::is_valid_utf8(bytes)) return 0;
  Result<json::Value> value = json::parse(bytes);
  if (!value) return 0;
  require_round_trip(*value, json::write_compact(*value), "compact");
  require_round_trip(*value, json::write_indented(*value), "indented");
  return 0;
}
