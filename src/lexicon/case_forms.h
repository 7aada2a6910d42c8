// The case forms of a word that the lookups try, built without touching the
// heap for the short ASCII words that make up nearly every lookup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::lexicon {

// A text built in place: short texts live in the object itself, longer ones
// on the heap.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Holds a + b and gives a view of it, valid while this object lives and
  // is not assigned again.
  std::string_view assign(std::string_view a, std::string_view b = {});
  std::string_view take(std::string text);
  std::string_view view() const;
  // The held text's bytes, for rewriting them in place.
  char* data() { return on_heap_ ? heap_.data() : inline_; }

 private:
  static constexpr std::size_t kInline = 64;
  char inline_[kInline];
  std::size_t size_ = 0;
  bool on_heap_ = false;
  std::string heap_;
};

// The full lowercase mapping of word; word itself when it is already
// lowercase ASCII, else a view of scratch.
std::string_view lowered(std::string_view word, Scratch& scratch);

// lower with its first character replaced by that character's full
// uppercase mapping; a view of scratch.
std::string_view capitalised(std::string_view lower, Scratch& scratch);

}  // namespace corvane::lexicon
