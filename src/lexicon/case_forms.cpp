/*
 * Builds the lowercase and capitalised forms of a word for the dictionary lookups. ASCII words are
 * rewritten byte by byte in a Scratch, while other text goes through the Unicode mappings. The
 * views handed back point into the Scratch or into the caller's word, so both must outlive them.
 */
#include "lexicon/case_forms.h"

#include <cstring>
#include <utility>

#include "platform/text.h"

namespace corvane::lexicon {

// Neither part may view this object's own text, which is overwritten while they are read. Exactly
// 64 bytes still fit in place; 65 go to the heap.
std::string_view Scratch::assign(std::string_view a, std::string_view b) {
  size_ = a.size() + b.size();
  on_heap_ = size_ > kInline;
  if (on_heap_) {
    heap_.assign(a);
    heap_.append(b);
  } else {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!a.empty()) std::memcpy(inline_, a.data(), a.size());
    if (!b.empty()) std::memcpy(inline_ + a.size(), b.data(), b.size());
  }
  return view();
}

std::string_view Scratch::take(std::string text) {
  heap_ = std::move(text);
  size_ = heap_.size();
  on_heap_ = true;
  return view();
}

std::string_view Scratch::view() const {
  return on_heap_ ? std::string_view(heap_) : std::string_view(inline_, size_);
}

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool has_ascii_upper(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view lowered(std::string_view word, Scratch& scratch) {
  if (!is_ascii(word)) return scratch.take(text::to_lower(word));
  if (!has_ascii_upper(word)) return word;
  scratch.assign(word);
  char* data = scratch.data();
  for (std::size_t i = 0; i < word.size(); ++i) data[i] = ascii_lower(data[i]);
  return scratch.view();
}

std::string_view capitalised(std::string_view lower, Scratch& scratch) {
  if (lower.empty()) return scratch.assign({});
  unsigned char first = static_cast<unsigned char>(lower[0]);
  if (first < 0x80) {
    scratch.assign(lower);
    scratch.data()[0] = ascii_upper(lower[0]);
    return scratch.view();
  }
  std::size_t end = 0;
  char32_t c = text::next_char(lower, end);
  // The mapping can grow the text, as ß becomes SS, so the first character is replaced and not
  // overwritten.
  return scratch.assign(text::to_upper(text::encode(c)), lower.substr(end));
}

}  // namespace corvane::lexicon
