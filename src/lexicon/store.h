// One dictionary in flat storage: every word, tag and pronunciation in one
// block of bytes, found through an open-addressing index. A dictionary of
// 200,000 words then costs a handful of allocations instead of half a
// million, which is most of what loading it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class Role : std::uint8_t;

namespace lexicon {

class Store {
 public:
  struct TagValue {
    std::string_view tag;
    std::optional<std::string_view> pronunciation;
  };

  // Room for about this many words and bytes of text.
  void reserve(std::size_t words, std::size_t bytes);

  // Each replaces what the word held before; remove makes it unlisted.
  void put(std::string_view word, std::string_view pronunciation);
  void put(std::string_view word, std::span<const TagValue> tags);
  void remove(std::string_view word);

  struct Found {
    bool listed = false;  // a listed word may still give no pronunciation
    std::optional<std::string> pronunciation;
  };
  // One probe of the index.
  Found look_up(std::string_view word, Role role) const;

  std::size_t size() const { return listed_; }
  // The longest listed word, in bytes.
  std::size_t longest_word() const { return longest_; }

 private:
  enum class Kind : std::uint8_t { Plain, Tagged, Removed };
  struct Record {
    std::uint32_t word_at, word_size;
    // Plain: the pronunciation's bytes; tagged: the first tag and the count.
    std::uint32_t value_at, value_size;
    Kind kind;
  };
  struct Tag {
    std::uint32_t name_at, name_size;
    std::uint32_t pronunciation_at, pronunciation_size;
    bool has_pronunciation;
  };
  struct Slot {
    std::uint32_t record = 0;  // index + 1; 0 is an empty slot
    std::uint32_t hash = 0;
  };

  const Record* find(std::string_view word) const;
  std::optional<std::string> pronunciation(const Record& record, Role role) const;
  Record& record_for(std::string_view word);
  std::uint32_t keep(std::string_view bytes);
  std::string_view bytes(std::uint32_t at, std::uint32_t size) const {
    return std::string_view(bytes_).substr(at, size);
  }
  void grow();

  std::string bytes_;
  std::vector<Record> records_;
  std::vector<Tag> tags_;
  std::vector<Slot> slots_;
  std::size_t listed_ = 0;
  std::size_t longest_ = 0;
};

}  // namespace lexicon
}  // namespace corvane
