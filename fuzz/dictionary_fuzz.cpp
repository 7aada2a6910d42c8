// Loading a dictionary file of arbitrary bytes, then looking up its own words
// (plain and with the endings the lookup takes off) and a few fixed ones.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"
#include "temp_folder.h"

namespace {

using namespace corvane;

constexpr Role ROLES[] = {Role::Default, Role::Noun, Role::Verb, Role::PastTense,
                          Role::PastParticiple};
constexpr std::string_view ENDINGS[] = {"", "s", "es", "ies", "ed", "d", "ing", "'s", "'ll", "n't"};
constexpr std::string_view FIXED_WORDS[] = {"the", "Cat", "CATS", "running", "don't", "a"};
// Enough of the file's own words to reach its entries without making a
// long file slow.
constexpr std::size_t MOST_WORDS = 16;

void write_or_abort(const std::string& path, std::string_view bytes) {
  if (files::write_bytes(path, bytes).ok()) return;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  std::abort();
}

// The fuzzed bytes are the gold dictionary of both varieties (the British
// file links to the American one); the silver ones are fixed, so a word the
// gold file leaves out can still be found there.
class Folder {
 public:
  Folder() {
    write_or_abort(gold(), "{}");
    if (::symlink("us_gold.json", files::join(temp_.path(), "gb_gold.json").c_str()) != 0) {
      std::fprintf(stderr, "cannot link the British gold dictionary\n");
      std::abort();
    }
    const std::string silver = R"({"cat": "kˈæt", "run": {"DEFAULT": "ɹˈʌn", "VBD": null}})";
    for (const char* name : {"us_silver.json", "gb_silver.json"}) {
      write_or_abort(files::join(temp_.path(), name), silver);
    }
  }

  const std::string& path() const { return temp_.path(); }
  std::string gold() const { return files::join(temp_.path(), "us_gold.json"); }

 private:
  fuzz::TempFolder temp_;
};

// The first words the file names that the frontend could ask for: it looks
// up words of UTF-8 text, never an empty one.
std::vector<std::string> words_of(std::string_view bytes) {
  std::vector<std::string> words;
  if (!text::is_valid_utf8(bytes)) return words;
  (void)json::read_object_members(bytes, [&](std::string_view key, json::Value&&) {
    if (words.size() < MOST_WORDS && !key.empty() && text::is_valid_utf8(key)) {
      words.emplace_back(key);
    }
  });
  return words;
}

void look_up_all(const Lexicon& lexicon, const std::vector<std::string>& words) {
  std::string word;
  for (const std::string& stem : words) {
    for (std::string_view ending : ENDINGS) {
      word.assign(stem).append(ending);
      for (Role role : ROLES) (void)lexicon.lookup(word, role);
    }
  }
  for (std::string_view fixed : FIXED_WORDS) {
    for (Role role : ROLES) (void)lexicon.lookup(fixed, role);
  }
  (void)lexicon.longest_word();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  write_or_abort(folder.gold(), bytes);
  const std::vector<std::string> words = words_of(bytes);
  for (bool british : {false, true}) {
    Result<Lexicon> lexicon = Lexicon::load(folder.path(), british);
    if (lexicon) look_up_all(*lexicon, words);
  }
  return 0;
}
