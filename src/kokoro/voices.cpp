/*
 * Describes voices from their file names, orders them, and decodes the bytes of their packs. The
 * grade is looked up once, while the file name is read, and travels as text in the VoiceInfo; the
 * ordering later checks that text against the same table. A voice the table doesn't list is still
 * described, with an empty grade, and comes after the graded ones of its language.
 */
#include <algorithm>
#include <cstring>

#include "kokoro/kokoro.h"
#include "platform/text.h"

namespace corvane::kokoro {

const std::array<VoiceGrade, 28> VOICE_GRADES = {{
    {"af_heart", "A"},    {"af_bella", "A-"},   {"af_nicole", "B-"}, {"af_aoede", "C+"},
    {"af_kore", "C+"},    {"af_sarah", "C+"},   {"af_alloy", "C"},   {"af_nova", "C"},
    {"af_sky", "C-"},     {"af_jessica", "D"},  {"af_river", "D"},   {"am_fenrir", "C+"},
    {"am_michael", "C+"}, {"am_puck", "C+"},    {"am_echo", "D"},    {"am_eric", "D"},
    {"am_liam", "D"},     {"am_onyx", "D"},     {"am_santa", "D-"},  {"am_adam", "F+"},
    {"bf_emma", "B-"},    {"bf_isabella", "C"}, {"bf_alice", "D"},   {"bf_lily", "D"},
    {"bm_fable", "C"},    {"bm_george", "C"},   {"bm_lewis", "D+"},  {"bm_daniel", "D"},
}};

namespace {

constexpr std::string_view PACK_ENDING = ".bin";

std::string_view grade_of(std::string_view name) {
  for (const VoiceGrade& row : VOICE_GRADES) {
    if (row.name == name) return row.grade;
  }
  return {};
}

// The grade to sort by: a listed grade as it is, anything else after them.
std::string_view sort_grade(std::string_view grade) {
  for (const VoiceGrade& row : VOICE_GRADES) {
    if (row.grade == grade) return grade;
  }
  return "Z";
}

}  // namespace

// "af_heart.bin" gives the name af_heart, en-us from the a, female from the f, and grade A.
// Another ending, another first letter or a stem of one character gives none.
std::optional<VoiceInfo> voice_info_from_file(std::string_view file_name) {
  const std::string name = text::is_valid_utf8(file_name) ? std::string(file_name)
                                                          : text::encode(text::decode(file_name));
  if (!std::string_view(name).ends_with(PACK_ENDING)) return std::nullopt;
  // A view into name, so it has to be copied into the result before name goes away.
  const std::string_view stem = std::string_view(name).substr(0, name.size() - PACK_ENDING.size());
  if (stem.empty()) return std::nullopt;

  std::size_t pos = 0;
  const char32_t first = text::next_char(stem, pos);
  std::string lang;
  if (first == U'a') {
    lang = "en-us";
  } else if (first == U'b') {
    lang = "en-gb";
  } else {
    return std::nullopt;
  }
  if (pos >= stem.size()) return std::nullopt;
  const char32_t second = text::next_char(stem, pos);
  // Only m means male; every other second character counts as female.
  std::string gender = second == U'm' ? "male" : "female";
  return VoiceInfo{std::string(stem), std::move(lang), std::move(gender),
                   std::string(grade_of(stem))};
}

// The name comes last as the tie-breaker, so voices alike in language and grade still have a fixed
// order.
std::strong_ordering voice_order(const VoiceInfo& a, const VoiceInfo& b) {
  // std::string_view compares as unsigned bytes, a prefix first.
  if (auto c = std::string_view(a.lang) <=> std::string_view(b.lang); c != 0) return c;
  if (auto c = sort_grade(a.grade) <=> sort_grade(b.grade); c != 0) return c;
  return std::string_view(a.name) <=> std::string_view(b.name);
}

// Reads little-endian 32-bit floats whatever the byte order of the machine: 00 00 80 3F gives 1.0.
// One to three bytes left over are dropped, so 10 bytes give 2 floats.
std::vector<float> floats_from_bytes(std::string_view bytes) {
  std::vector<float> floats(bytes.size() / 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < floats.size(); ++i, in += 4) {
    const std::uint32_t bits = std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                               (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24);
    std::memcpy(&floats[i], &bits, sizeof bits);
  }
  return floats;
}

}  // namespace corvane::kokoro
