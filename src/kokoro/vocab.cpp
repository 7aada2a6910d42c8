#include <cstdint>
#include <limits>

#include "kokoro/kokoro.h"
#include "platform/text.h"

namespace corvane::kokoro {

Vocab vocab_from_tokenizer(const json::Object& vocab) {
  Vocab ids;
  // The members stand in ascending byte order, so of several names sharing a
  // first character the last in that order wins.
  for (const auto& [name, value] : vocab) {
    if (name.empty()) continue;
    std::int64_t id = 0;
    if (value.kind() == json::Kind::Int) {
      id = value.as_int();
    } else if (value.kind() == json::Kind::UInt &&
               value.as_uint() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      id = static_cast<std::int64_t>(value.as_uint());
    } else {
      continue;
    }
    std::size_t pos = 0;
    const char32_t c = text::next_char(name, pos);
    if (c == U'$') continue;  // the pad, always 0 at both ends of the input
    ids[c] = id;
  }
  return ids;
}

std::vector<std::int64_t> phoneme_ids(std::string_view phonemes, const Vocab& vocab) {
  std::vector<std::int64_t> ids;
  ids.reserve(phonemes.size());
  for (std::size_t pos = 0; pos < phonemes.size();) {
    const auto found = vocab.find(text::next_char(phonemes, pos));
    if (found != vocab.end()) ids.push_back(found->second);
  }
  return ids;
}

}  // namespace corvane::kokoro
