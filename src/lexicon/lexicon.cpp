#include "lexicon/lexicon.h"

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "lexicon/case_forms.h"
#include "platform/files.h"
#include "platform/text.h"

namespace corvane {

namespace {

// The tags a role tries, in order. Held as std::string so that probing a
// tagged entry's map builds no key.
const std::string kDefault = "DEFAULT";
const std::string kNoun = "NOUN";
const std::string kVerb = "VERB";
const std::string kVbp = "VBP";
const std::string kVbd = "VBD";
const std::string kVbn = "VBN";

const std::array<const std::string*, 1> kDefaultTags = {&kDefault};
const std::array<const std::string*, 2> kNounTags = {&kNoun, &kDefault};
const std::array<const std::string*, 3> kVerbTags = {&kVerb, &kVbp, &kDefault};
const std::array<const std::string*, 3> kPastTenseTags = {&kVbd, &kVerb, &kDefault};
const std::array<const std::string*, 4> kPastParticipleTags = {&kVbn, &kVbd, &kVerb, &kDefault};

std::span<const std::string* const> role_tags(Role role) {
  switch (role) {
    case Role::Noun:
      return kNounTags;
    case Role::Verb:
      return kVerbTags;
    case Role::PastTense:
      return kPastTenseTags;
    case Role::PastParticiple:
      return kPastParticipleTags;
    case Role::Default:
      break;
  }
  return kDefaultTags;
}

// When none of the role's tags has a pronunciation, the tag that sorts first
// (byte order) among those that have one gives it, so the answer does not
// depend on the map's iteration order.
const std::string* first_sorted_pronunciation(const Entry::Tagged& tags) {
  const std::string* best_tag = nullptr;
  const std::string* best = nullptr;
  for (const auto& [tag, pronunciation] : tags) {
    if (!pronunciation) continue;
    if (best_tag == nullptr || tag < *best_tag) {
      best_tag = &tag;
      best = &*pronunciation;
    }
  }
  return best;
}

std::optional<std::string> pronunciation(const Entry& entry, Role role) {
  if (const auto* plain = std::get_if<std::string>(&entry.value)) return *plain;
  const auto& tags = std::get<Entry::Tagged>(entry.value);
  for (const std::string* tag : role_tags(role)) {
    auto it = tags.find(*tag);
    if (it != tags.end() && it->second) return *it->second;
  }
  if (const std::string* other = first_sorted_pronunciation(tags)) return *other;
  return std::nullopt;
}

// A tag's value: its pronunciation when it is a string, else present without one.
std::optional<std::string> tag_pronunciation(const json::Value& value) {
  if (value.is_string()) return value.as_string();
  return std::nullopt;
}

std::optional<Entry> entry_from_json(const json::Value& value) {
  if (value.is_string()) return Entry{value.as_string()};
  if (!value.is_object()) return std::nullopt;
  const json::Object& members = value.as_object();
  std::optional<Entry> entry(std::in_place, Entry{Entry::Tagged{}});
  auto& tags = std::get<Entry::Tagged>(entry->value);
  tags.reserve(members.size());
  for (const auto& [tag, pronunciation] : members)
    tags.emplace(tag, tag_pronunciation(pronunciation));
  return entry;
}

// The parsed string, moved out of a value that is about to be dropped: a
// dictionary holds some 200,000 of them, too many to copy. The reader only
// lends strings as const references; the value itself is not const, so
// taking its string is sound, and it is left holding an empty one.
std::string take_string(json::Value& value) {
  return std::move(const_cast<std::string&>(value.as_string()));
}

std::optional<std::string> take_tag_pronunciation(json::Value& value) {
  if (value.is_string()) return take_string(value);
  return std::nullopt;
}

std::optional<Entry> entry_from_json(json::Value&& value) {
  if (value.is_string()) return Entry{take_string(value)};
  if (!value.is_object()) return std::nullopt;
  json::Object& members = value.as_object();
  std::optional<Entry> entry(std::in_place, Entry{Entry::Tagged{}});
  auto& tags = std::get<Entry::Tagged>(entry->value);
  tags.reserve(members.size());
  for (auto& [tag, pronunciation] : members)
    tags.emplace(std::move(tag), take_tag_pronunciation(pronunciation));
  return entry;
}

const char* kind_name(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::Bool:
      return "a boolean";
    case json::Kind::UInt:
    case json::Kind::Int:
    case json::Kind::Double:
      return "a number";
    case json::Kind::String:
      return "a string";
    case json::Kind::Array:
      return "an array";
    case json::Kind::Object:
      return "an object";
  }
  return "a value";
}

// Where the value starts, in the reader's terms: the line and column of its
// first character after the leading JSON whitespace.
std::string position_of_value(std::string_view text) {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++column;
    } else {
      break;
    }
    ++pos;
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

Lexicon::Lexicon(lexicon::Dictionary gold, lexicon::Dictionary silver, bool british)
    : gold_(std::move(gold)), silver_(std::move(silver)), british_(british) {}

Result<Lexicon> Lexicon::load(const std::string& folder, bool british) {
  const std::string code = british ? "gb" : "us";
  auto gold = lexicon::read_dictionary(files::join(folder, code + "_gold.json"));
  if (!gold) return gold.failure();
  auto silver = lexicon::read_dictionary(files::join(folder, code + "_silver.json"));
  if (!silver) return silver.failure();
  return Lexicon(std::move(gold).value(), std::move(silver).value(), british);
}

std::optional<std::string> Lexicon::get(std::string_view word, Role role) const {
  // A word the gold dictionary lists is settled there, even when its entry
  // gives nothing for this role.
  auto found = gold_.find(word);
  if (found == gold_.end()) {
    found = silver_.find(word);
    if (found == silver_.end()) return std::nullopt;
  }
  return pronunciation(found->second, role);
}

std::optional<std::string> Lexicon::lookup_cased(std::string_view word, Role role) const {
  if (auto found = get(word, role)) return found;
  lexicon::Scratch lower_scratch;
  std::string_view lower = lexicon::lowered(word, lower_scratch);
  if (lower != word) {
    if (auto found = get(lower, role)) return found;
  }
  // A lowercase word is tried capitalised too; all capitals only when the
  // caller wrote it so.
  lexicon::Scratch capital_scratch;
  std::string_view capital = lexicon::capitalised(lower, capital_scratch);
  if (capital != word) return get(capital, role);
  return std::nullopt;
}

namespace lexicon {

Result<Dictionary> read_dictionary(const std::string& path) {
  auto text = files::read_text(path);
  if (!text) return fail("Couldn't read " + path + ": " + text.error());
  auto parsed = json::parse(*text);
  if (!parsed) return fail(path + " isn't a dictionary: " + parsed.error());
  if (!parsed->is_object()) {
    return fail(path + " isn't a dictionary: expected an object, found " + kind_name(*parsed) +
                " at " + position_of_value(*text));
  }
  return entries_from_json(std::move(parsed->as_object()));
}

Dictionary entries_from_json(const json::Object& members) {
  Dictionary entries;
  entries.reserve(members.size());
  for (const auto& [word, value] : members) {
    if (auto entry = entry_from_json(value)) entries.emplace(word, std::move(*entry));
  }
  return entries;
}

Dictionary entries_from_json(json::Object&& members) {
  Dictionary entries;
  entries.reserve(members.size());
  for (auto& [word, value] : members) {
    if (auto entry = entry_from_json(std::move(value)))
      entries.emplace(std::move(word), std::move(*entry));
  }
  return entries;
}

}  // namespace lexicon

}  // namespace corvane
