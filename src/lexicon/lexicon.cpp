#include "lexicon/lexicon.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "lexicon/case_forms.h"
#include "platform/files.h"
#include "platform/text.h"

namespace corvane {

namespace {

// A tag's value: its pronunciation when it is a string, else present without one.
std::optional<std::string_view> tag_pronunciation(const json::Value& value) {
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
  for (const auto& [tag, pronunciation] : members) {
    const std::optional<std::string_view> text = tag_pronunciation(pronunciation);
    tags.emplace(tag, text ? std::optional<std::string>(*text) : std::nullopt);
  }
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
    : gold_(lexicon::store_of(gold)), silver_(lexicon::store_of(silver)), british_(british) {}

Lexicon Lexicon::of_stores(lexicon::Store gold, lexicon::Store silver, bool british) {
  Lexicon lexicon;
  lexicon.gold_ = std::move(gold);
  lexicon.silver_ = std::move(silver);
  lexicon.british_ = british;
  return lexicon;
}

std::size_t Lexicon::longest_word() const {
  return std::max(gold_.longest_word(), silver_.longest_word());
}

Result<Lexicon> Lexicon::load(const std::string& folder, bool british) {
  const std::string code = british ? "gb" : "us";
  auto gold = lexicon::read_dictionary(files::join(folder, code + "_gold.json"));
  if (!gold) return gold.failure();
  auto silver = lexicon::read_dictionary(files::join(folder, code + "_silver.json"));
  if (!silver) return silver.failure();
  return of_stores(std::move(gold).value(), std::move(silver).value(), british);
}

std::optional<std::string> Lexicon::get(std::string_view word, Role role) const {
  // A word the gold dictionary lists is settled there, even when its entry
  // gives nothing for this role.
  lexicon::Store::Found found = gold_.look_up(word, role);
  if (found.listed) return std::move(found.pronunciation);
  return silver_.look_up(word, role).pronunciation;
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

// A dictionary file spends some 40 bytes a word; reserving for that keeps the
// map from rehashing while it fills.
constexpr std::size_t kBytesPerEntryGuess = 40;

Result<Store> read_dictionary(const std::string& path) {
  auto text = files::read_text(path);
  if (!text) return fail("Couldn't read " + path + ": " + text.error());
  const std::size_t start = text->find_first_not_of(" \t\r\n");
  if (start == std::string::npos || (*text)[start] != '{') {
    // Not an object: the whole reading says what it is instead.
    auto parsed = json::parse(*text);
    if (!parsed) return fail(path + " isn't a dictionary: " + parsed.error());
    return fail(path + " isn't a dictionary: expected an object, found " + kind_name(*parsed) +
                " at " + position_of_value(*text));
  }
  // The store counts its bytes in 32 bits; it never holds more than the text.
  if (text->size() >= std::numeric_limits<std::uint32_t>::max()) {
    return fail(path + " isn't a dictionary: the file is too large");
  }
  // The members go straight into the store as they are read: no parse tree
  // of the whole file is built, sorted and dropped. The later of two equal
  // names wins, also when it is of a kind that gives no entry.
  Store store;
  store.reserve(text->size() / kBytesPerEntryGuess + 1, text->size());
  std::vector<Store::TagValue> tags;
  Status read = json::read_object_members(*text, [&](std::string_view word, json::Value&& value) {
    if (value.is_string()) {
      store.put(word, value.as_string());
    } else if (value.is_object()) {
      tags.clear();
      for (const auto& [tag, pronunciation] : value.as_object()) {
        tags.push_back(Store::TagValue{tag, tag_pronunciation(pronunciation)});
      }
      store.put(word, tags);
    } else {
      store.remove(word);
    }
  });
  if (!read) return fail(path + " isn't a dictionary: " + read.error());
  return store;
}

Store store_of(const Dictionary& entries) {
  Store store;
  std::size_t bytes = 0;
  for (const auto& [word, entry] : entries) bytes += word.size();
  store.reserve(entries.size(), bytes);
  std::vector<Store::TagValue> tags;
  for (const auto& [word, entry] : entries) {
    if (const auto* plain = std::get_if<std::string>(&entry.value)) {
      store.put(word, *plain);
      continue;
    }
    tags.clear();
    for (const auto& [tag, pronunciation] : std::get<Entry::Tagged>(entry.value)) {
      tags.push_back(Store::TagValue{
          tag, pronunciation ? std::optional<std::string_view>(*pronunciation) : std::nullopt});
    }
    store.put(word, tags);
  }
  return store;
}

Dictionary entries_from_json(const json::Object& members) {
  Dictionary entries;
  entries.reserve(members.size());
  for (const auto& [word, value] : members) {
    if (auto entry = entry_from_json(value)) entries.emplace(word, std::move(*entry));
  }
  return entries;
}

}  // namespace lexicon

}  // namespace corvane
