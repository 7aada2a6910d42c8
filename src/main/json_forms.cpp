/*
 * Writes records as JSON values and reads chunks and word spans back, with an error text for the
 * first thing that does not fit. Reading is driven by tables: each record type has a list of
 * fields, and record_from_json walks that list for the array form or the object form. Each reader
 * fills its output only on success and otherwise returns a Failure, which passes up unchanged
 * through the nested levels. The keys written by to_json must match the names in the tables, or a
 * written chunk can't be read back.
 */
#include "main/json_forms.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "platform/text.h"

namespace corvane::app {

using frontend::Chunk;
using frontend::WordSpan;

// The four keys are those of SPAN_FIELDS; a new field has to be added in both places.
json::Value to_json(const WordSpan& span) {
  json::Object out;
  out.set("text", span.text);
  out.set("from", span.from);
  out.set("to", span.to);
  out.set("guessed", span.guessed);
  return out;
}

// The keys are those of CHUNK_FIELDS, and the spans keep their order.
json::Value to_json(const Chunk& chunk) {
  json::Array words;
  words.reserve(chunk.words.size());
  for (const WordSpan& span : chunk.words) words.push_back(to_json(span));
  json::Object out;
  out.set("text", chunk.text);
  out.set("phonemes", chunk.phonemes);
  out.set("words", std::move(words));
  out.set("pause", chunk.pause);
  out.set("speed", chunk.speed);
  out.set("pitch", chunk.pitch);
  return out;
}

json::Value to_json(const VoiceInfo& info) {
  json::Object out;
  out.set("name", info.name);
  out.set("lang", info.lang);
  out.set("gender", info.gender);
  out.set("grade", info.grade);
  return out;
}

json::Value guessed_json(std::string_view word, std::string_view phonemes) {
  json::Object out;
  out.set("word", word);
  out.set("phonemes", phonemes);
  return out;
}

json::Value time_json(double seconds) {
  // std::round takes halves away from zero: 0.0625 s becomes 0.063. The
  // milliseconds are a whole number, so a negative time that rounds to none
  // is 0.0, not -0.0.
  const double milliseconds = std::round(seconds * 1000.0) + 0.0;
  const double rounded = milliseconds / 1000.0;
  // Testing the result and not the input also catches overflow: 1e306 is finite, but a thousand
  // times it is not, so it gives null.
  if (!std::isfinite(rounded)) return nullptr;
  return rounded;
}

json::Value words_json(const std::vector<WordTiming>& timings) {
  json::Array out;
  out.reserve(timings.size());
  for (const WordTiming& timing : timings) {
    json::Object word;
    word.set("text", timing.text);
    word.set("start", time_json(timing.start));
    word.set("end", time_json(timing.end));
    out.push_back(std::move(word));
  }
  return out;
}

// Start and end are rounded separately but by the same rule, so times that were equal stay equal
// and phonemes that met still meet.
json::Value phonemes_json(const std::vector<PhonemeTiming>& timings) {
  json::Array out;
  out.reserve(timings.size());
  for (const PhonemeTiming& timing : timings) {
    json::Object phoneme;
    phoneme.set("p", timing.phoneme);
    phoneme.set("v", timing.viseme);
    phoneme.set("start", time_json(timing.start));
    phoneme.set("end", time_json(timing.end));
    out.push_back(std::move(phoneme));
  }
  return out;
}

namespace {

// The expected-texts of the reading errors.
constexpr std::string_view EXPECTED_STRING = "a string";
constexpr std::string_view EXPECTED_SEQUENCE = "a sequence";
constexpr std::string_view EXPECTED_BOOLEAN = "a boolean";
constexpr std::string_view EXPECTED_UNSIGNED = "a non-negative integer";
constexpr std::string_view EXPECTED_FLOAT = "a single-precision number";
// Used for an array that is too long; one that is too short names the struct and its element count
// instead.
constexpr std::string_view EXPECTED_FEWER = "fewer elements in array";

// Writes a character so that the quoted text stays on one line and its end can be told: quotes and
// backslashes are escaped, and control characters become visible.
void append_described_char(std::string& out, char32_t c) {
  switch (c) {
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  if (control) {
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
    out += escape;
    return;
  }
  text::append_utf8(out, c);
}

std::string described_string(std::string_view s) {
  std::string out = "string \"";
  std::size_t pos = 0;
  while (pos < s.size()) append_described_char(out, text::next_char(s, pos));
  out += '"';
  return out;
}

// For a value of the wrong kind: a 3 where text is due gives "invalid type: integer `3`, expected
// a string".
Failure wrong_type(const json::Value& found, std::string_view expected) {
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

// For a value of a fitting kind that is out of range: "invalid value: integer `-3`, expected a
// non-negative integer".
Failure wrong_value(const json::Value& found, std::string_view expected) {
  return fail("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

Failure wrong_length(std::size_t length, std::string_view expected) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Status read_string(const json::Value& value, std::string& out) {
  if (!value.is_string()) return wrong_type(value, EXPECTED_STRING);
  out = value.as_string();
  return ok_status();
}

// An integer of kind Int is refused for its value, anything else but UInt for its type. A
// floating-point number is therefore a wrong type even when it is whole.
Status read_unsigned(const json::Value& value, std::uint64_t& out) {
  switch (value.kind()) {
    case json::Kind::UInt:
      out = value.as_uint();
      return ok_status();
    case json::Kind::Int:
      return wrong_value(value, EXPECTED_UNSIGNED);
    default:
      return wrong_type(value, EXPECTED_UNSIGNED);
  }
}

// Nearest single-precision value; beyond its range, an infinity of the sign.
Status read_float(const json::Value& value, float& out) {
  // Integers are accepted as well as fractions. Above 2^24 not every integer has a float of its
  // own: 16777217 becomes 16777216. Null is a wrong type, not a zero.
  switch (value.kind()) {
    case json::Kind::UInt:
      out = static_cast<float>(value.as_uint());
      return ok_status();
    case json::Kind::Int:
      out = static_cast<float>(value.as_int());
      return ok_status();
    case json::Kind::Double:
      out = static_cast<float>(value.as_double());
      return ok_status();
    default:
      return wrong_type(value, EXPECTED_FLOAT);
  }
}

Status read_bool(const json::Value& value, bool& out) {
  if (!value.is_bool()) return wrong_type(value, EXPECTED_BOOLEAN);
  out = value.as_bool();
  return ok_status();
}

Status read_spans(const json::Value& value, std::vector<WordSpan>& out) {
  if (!value.is_array()) return wrong_type(value, EXPECTED_SEQUENCE);
  // Collected aside and moved out at the end, so a bad item leaves the caller's list as it was.
  // The first bad item ends the reading.
  std::vector<WordSpan> spans;
  spans.reserve(value.as_array().size());
  for (const json::Value& item : value.as_array()) {
    Result<WordSpan> span = span_from_json(item);
    if (!span) return span.failure();
    spans.push_back(std::move(*span));
  }
  out = std::move(spans);
  return ok_status();
}

// One field of a record: its key and how its value is read into the record.
template <class Record>
struct Field {
  std::string_view name;
  // A plain function pointer, so the lambdas in the tables can't capture anything; this lets the
  // tables be constants.
  Status (*read)(const json::Value& value, Record& record);
};

// In the order of the array form, which is also the order in which missing
// keys are reported.
constexpr Field<Chunk> CHUNK_FIELDS[] = {
    {"text", [](const json::Value& v, Chunk& c) { return read_string(v, c.text); }},
    {"phonemes", [](const json::Value& v, Chunk& c) { return read_string(v, c.phonemes); }},
    {"words", [](const json::Value& v, Chunk& c) { return read_spans(v, c.words); }},
    {"pause", [](const json::Value& v, Chunk& c) { return read_float(v, c.pause); }},
    {"speed", [](const json::Value& v, Chunk& c) { return read_float(v, c.speed); }},
    {"pitch", [](const json::Value& v, Chunk& c) { return read_float(v, c.pitch); }},
};

// The order is part of the format: ["a", 0, 3, false] is read as text, from, to and guessed.
constexpr Field<WordSpan> SPAN_FIELDS[] = {
    {"text", [](const json::Value& v, WordSpan& s) { return read_string(v, s.text); }},
    {"from", [](const json::Value& v, WordSpan& s) { return read_unsigned(v, s.from); }},
    {"to", [](const json::Value& v, WordSpan& s) { return read_unsigned(v, s.to); }},
    {"guessed", [](const json::Value& v, WordSpan& s) { return read_bool(v, s.guessed); }},
};

// Elements stand for the fields in order; a short array fails when the first
// missing element is due, a long one after all fields have been read.
template <class Record>
Result<Record> record_from_array(const json::Array& items, std::span<const Field<Record>> fields,
                                 std::string_view struct_name) {
  Record record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Checked before each element is read, so a bad element that is present is reported ahead of
    // the short length. ["a", 0] reads two fields and then gives "invalid length 2, expected
    // struct WordSpan with 4 elements".
    if (i == items.size()) {
      return wrong_length(items.size(), "struct " + std::string(struct_name) + " with " +
                                            std::to_string(fields.size()) + " elements");
    }
    Status read = fields[i].read(items[i], record);
    if (!read) return read.failure();
  }
  // Five sound elements for a WordSpan give "invalid length 5, expected fewer elements in array".
  if (items.size() > fields.size()) return wrong_length(items.size(), EXPECTED_FEWER);
  return record;
}

// Members are visited in key order; unknown keys are skipped with whatever
// they hold.
template <class Record>
Result<Record> record_from_object(const json::Object& members,
                                  std::span<const Field<Record>> fields) {
  Record record;
  // The record can't show which fields were read, since a value may equal the default, so this is
  // tracked apart.
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, member] : members) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (key != fields[i].name) continue;
      Status read = fields[i].read(member, record);
      if (!read) return read.failure();
      seen[i] = true;
      break;
    }
  }
  // Runs after all members have been read, so a bad value is reported before a missing key. A span
  // given as {"text": "a"} fails with "missing field `from`".
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i]) return fail("missing field `" + std::string(fields[i].name) + "`");
  }
  return record;
}

// Chooses between the two accepted forms; any other value, null included, is a type error that
// names the struct.
template <class Record>
Result<Record> record_from_json(const json::Value& value, std::span<const Field<Record>> fields,
                                std::string_view struct_name) {
  if (value.is_array()) return record_from_array(value.as_array(), fields, struct_name);
  if (value.is_object()) return record_from_object(value.as_object(), fields);
  return wrong_type(value, "struct " + std::string(struct_name));
}

}  // namespace

std::string describe(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::Bool:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case json::Kind::UInt:
      return "integer `" + std::to_string(value.as_uint()) + "`";
    case json::Kind::Int:
      return "integer `" + std::to_string(value.as_int()) + "`";
    case json::Kind::Double:
      // The number is worded by the JSON writer's own number_text rather than by std::to_string,
      // which would fix it at six decimals.
      return "floating point `" + json::number_text(value.as_double()) + "`";
    case json::Kind::String:
      return described_string(value.as_string());
    case json::Kind::Array:
      return "sequence";
    case json::Kind::Object:
      return "map";
  }
  // Reached only if the kind is none of those listed above.
  return "null";
}

// The record type is named because it can't be deduced from a plain array passed as a span. Spans
// inside "words" come back through span_from_json, so their errors surface here without a note of
// which span failed.
Result<Chunk> chunk_from_json(const json::Value& value) {
  return record_from_json<Chunk>(value, CHUNK_FIELDS, "Chunk");
}

Result<WordSpan> span_from_json(const json::Value& value) {
  return record_from_json<WordSpan>(value, SPAN_FIELDS, "WordSpan");
}

}  // namespace corvane::app
