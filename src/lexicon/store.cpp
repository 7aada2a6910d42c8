/*
 * Finds words through a chain of offsets: a slot gives a record, and a record gives its word in
 * bytes_ and its value in bytes_ or tags_. Both forms of put get their record from record_for,
 * which finds or creates it, and then overwrite the value; look_up goes through find and picks a
 * pronunciation for the role. Removal only marks the record, so no slot is emptied and the probe
 * chains stay whole.
 */
#include "lexicon/store.h"

#include <array>
#include <functional>

#include "lexicon/lexicon.h"

namespace corvane::lexicon {

namespace {

// The tags each role tries, in order, by role value.
struct TagList {
  // Rows shorter than four are padded with empty views; count keeps the padding out of the search.
  std::array<std::string_view, 4> tags;
  std::size_t count;
};
constexpr std::array<TagList, 5> ROLE_TAGS = {{
    {{"DEFAULT"}, 1},
    {{"NOUN", "DEFAULT"}, 2},
    {{"VERB", "VBP", "DEFAULT"}, 3},
    {{"VBD", "VERB", "DEFAULT"}, 3},
    {{"VBN", "VBD", "VERB", "DEFAULT"}, 4},
}};

std::span<const std::string_view> role_tags(Role role) {
  const auto at = static_cast<std::size_t>(role);
  // A role value beyond the table falls back to the first row, DEFAULT alone.
  const TagList& list = ROLE_TAGS[at < ROLE_TAGS.size() ? at : 0];
  return std::span<const std::string_view>(list.tags.data(), list.count);
}

std::uint32_t hash_of(std::string_view word) {
  const std::size_t h = std::hash<std::string_view>{}(word);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

constexpr std::size_t kMinSlots = 16;

}  // namespace

// The slot count is a power of two, at least 16 and twice the words, so that a mask can stand in
// for a remainder: 9 words need 18 slots and get 32.
void Store::reserve(std::size_t words, std::size_t bytes) {
  bytes_.reserve(bytes);
  records_.reserve(words);
  std::size_t slots = kMinSlots;
  while (slots < 2 * words) slots *= 2;
  if (slots > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots_.size() - 1;
    // Each slot keeps its full hash, so moving to a larger table needs no word text. Records stay
    // where they are; only their slots move.
    for (const Slot& slot : old) {
      if (slot.record == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].record != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }
}

// The 0 asks for no text space; reserving less than a string has does not shrink it.
void Store::grow() { reserve(2 * records_.size() + 1, 0); }

// Gives an offset, not a pointer, because a later append may move the whole block.
std::uint32_t Store::keep(std::string_view text) {
  const auto at = static_cast<std::uint32_t>(bytes_.size());
  bytes_.append(text);
  return at;
}

const Store::Record* Store::find(std::string_view word) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t hash = hash_of(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].record != 0; i = (i + 1) & mask) {
    // Comparing the stored hashes first avoids reading the text of most other words on the chain.
    if (slots_[i].hash != hash) continue;
    const Record& record = records_[slots_[i].record - 1];
    if (bytes(record.word_at, record.word_size) == word) {
      // A word has one record at most, so a removed one ends the search.
      return record.kind == Kind::Removed ? nullptr : &record;
    }
  }
  return nullptr;
}

// A new or removed word is counted as listed here and comes back with kind Removed, so the caller
// must set the kind at once.
Store::Record& Store::record_for(std::string_view word) {
  // At least half the slots stay empty, which is what ends every probe. With 16 slots the ninth
  // word asks for 18, and grow reserves for 17 words, giving 64. This must come before the mask is
  // taken.
  if (2 * (records_.size() + 1) > slots_.size()) grow();
  const std::uint32_t hash = hash_of(word);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].record != 0; i = (i + 1) & mask) {
    if (slots_[i].hash != hash) continue;
    Record& record = records_[slots_[i].record - 1];
    if (bytes(record.word_at, record.word_size) == word) {
      if (record.kind == Kind::Removed) ++listed_;
      return record;
    }
  }
  const std::uint32_t at = keep(word);
  records_.push_back(Record{at, static_cast<std::uint32_t>(word.size()), 0, 0, Kind::Removed});
  // The loop stopped at the first empty slot of the chain, where find will look for the word.
  slots_[i] = Slot{static_cast<std::uint32_t>(records_.size()), hash};
  ++listed_;
  if (word.size() > longest_) longest_ = word.size();
  return records_.back();
}

void Store::put(std::string_view word, std::string_view pronunciation) {
  Record& record = record_for(word);
  record.kind = Kind::Plain;
  record.value_at = keep(pronunciation);
  record.value_size = static_cast<std::uint32_t>(pronunciation.size());
}

void Store::put(std::string_view word, std::span<const TagValue> tags) {
  Record& record = record_for(word);
  record.kind = Kind::Tagged;
  // The tags of one word lie side by side in tags_, so the first index and the count are enough to
  // find them.
  record.value_at = static_cast<std::uint32_t>(tags_.size());
  record.value_size = static_cast<std::uint32_t>(tags.size());
  for (const TagValue& tag : tags) {
    const std::uint32_t name_at = keep(tag.tag);
    // A missing pronunciation is stored with no bytes; has_pronunciation tells it from one that is
    // empty.
    const std::string_view pronunciation = tag.pronunciation.value_or(std::string_view());
    const std::uint32_t pronunciation_at = keep(pronunciation);
    tags_.push_back(Tag{name_at, static_cast<std::uint32_t>(tag.tag.size()), pronunciation_at,
                        static_cast<std::uint32_t>(pronunciation.size()),
                        tag.pronunciation.has_value()});
  }
}

void Store::remove(std::string_view word) {
  // find hides removed records, so removing a word twice lowers the count only once.
  if (const Record* found = find(word)) {
    records_[static_cast<std::size_t>(found - records_.data())].kind = Kind::Removed;
    --listed_;
  }
}

Store::Found Store::look_up(std::string_view word, Role role) const {
  const Record* record = find(word);
  if (record == nullptr) return Found{};
  return Found{true, pronunciation(*record, role)};
}

std::optional<std::string> Store::pronunciation(const Record& entry, Role role) const {
  const Record* record = &entry;
  if (record->kind == Kind::Plain) return std::string(bytes(record->value_at, record->value_size));
  const std::span<const Tag> tags(tags_.data() + record->value_at, record->value_size);
  // The role's order decides, not the stored order: for role value 2, a word with DEFAULT and VBP
  // gives VBP. A tag without a pronunciation is passed over.
  for (std::string_view wanted : role_tags(role)) {
    for (const Tag& tag : tags) {
      if (tag.has_pronunciation && bytes(tag.name_at, tag.name_size) == wanted) {
        return std::string(bytes(tag.pronunciation_at, tag.pronunciation_size));
      }
    }
  }
  // None of the role's tags has one: the tag that sorts first (byte order)
  // among those that have one gives it, so the answer never depends on the
  // order in which the tags were written.
  const Tag* best = nullptr;
  for (const Tag& tag : tags) {
    if (!tag.has_pronunciation) continue;
    if (best == nullptr ||
        bytes(tag.name_at, tag.name_size) < bytes(best->name_at, best->name_size)) {
      best = &tag;
    }
  }
  if (best == nullptr) return std::nullopt;
  return std::string(bytes(best->pronunciation_at, best->pronunciation_size));
}

}  // namespace corvane::lexicon
