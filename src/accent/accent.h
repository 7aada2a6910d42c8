// New York accent rewriting of American pronunciations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

struct Accent {
  enum Value : std::uint8_t { None = 0, NewYork = 1, NewYorkBroad = 2 };
  Value value = None;

  // A name it does not know gives None.
  static Accent from_name(std::string_view name);
  friend bool operator==(Accent a, Accent b) { return a.value == b.value; }
};

namespace accent {
// word: the lowercased word; linking: the next word's phonemes begin with a vowel.
std::string apply(Accent accent, std::string_view word, std::string_view phonemes, bool linking);
}  // namespace accent

}  // namespace corvane
