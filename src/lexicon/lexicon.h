// The pronunciation dictionaries of one English variety.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "lexicon/store.h"
#include "platform/json.h"
#include "platform/result.h"

namespace corvane {

enum class Role : std::uint8_t {
  Default = 0,
  Noun = 1,
  Verb = 2,
  PastTense = 3,
  PastParticiple = 4
};

// A plain pronunciation for every role, or pronunciations by tag (a tag
// without a pronunciation is still present).
struct Entry {
  using Plain = std::string;
  using Tagged = std::unordered_map<std::string, std::optional<std::string>>;
  std::variant<Plain, Tagged> value;
};

namespace lexicon {
// The in-memory form of a dictionary, for building one by hand; a Lexicon
// keeps its words in a flat Store.
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Dictionary = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
}  // namespace lexicon

class Lexicon {
 public:
  Lexicon() = default;
  Lexicon(lexicon::Dictionary gold, lexicon::Dictionary silver, bool british);

  // Reads "{us|gb}_gold.json" and "{us|gb}_silver.json" from the folder.
  static Result<Lexicon> load(const std::string& folder, bool british);

  std::optional<std::string> get(std::string_view word, Role role) const;
  std::optional<std::string> lookup_cased(std::string_view word, Role role) const;
  // With contractions, possessives and the -s, -ed and -ing endings.
  std::optional<std::string> lookup(std::string_view word, Role role) const;
  std::string add_s(std::string_view stem) const;
  std::string add_ed(std::string_view stem) const;

  bool british() const { return british_; }
  // Words listed in gold and silver together (a word in both counts twice).
  std::size_t word_count() const { return gold_.size() + silver_.size(); }
  // The longest listed word, in bytes: no lookup of a longer text can find
  // anything but through its endings.
  std::size_t longest_word() const;
  // The most characters that `lookup` cuts off a word to reach the stem it
  // looks up ("running": the stem "run" is four characters shorter).
  static std::size_t longest_ending();

 private:
  static Lexicon of_stores(lexicon::Store gold, lexicon::Store silver, bool british);

  lexicon::Store gold_;
  lexicon::Store silver_;
  bool british_ = false;
};

namespace lexicon {
Result<Store> read_dictionary(const std::string& path);
Store store_of(const Dictionary& entries);
Dictionary entries_from_json(const json::Object& members);
}  // namespace lexicon

}  // namespace corvane
