/*
 * Turns a spelled word into phoneme text by letter-to-sound rules and marks its stress. guess
 * lower-cases the word, keeps its letters and apostrophes, and walks it left to right; at each
 * letter the first row of that letter's group whose letters and both contexts fit gives the
 * phonemes and says how many letters to skip. Row order is therefore part of the rules: a specific
 * row has to stand above the general one it overrides, and a group's last row must match its
 * letter anywhere. Contexts look at the whole word, letters already consumed included. The
 * finished text goes through stress, which puts one mark before a vowel.
 */
#include "rules/rules.h"

#include <cstdint>

#include "platform/text.h"

namespace corvane::rules {

// The table; ' ' in a context is the word-edge symbol, an empty phoneme
// text a silent letter.
constexpr std::array<Rule, 328> RULES = {{
    // a
    {" ", "are", " ", "ɑɹ"},
    {" ", "ar", "o", "əɹ"},
    {"", "ar", "#", "ɛɹ"},
    {"^", "as", "#", "As"},
    {"", "a", "wa", "ə"},
    {"", "aw", "", "ɔ"},
    {" :", "any", "", "ɛni"},
    {"", "a", "^+#", "A"},
    {"#:", "ally", "", "əli"},
    {" ", "al", "#", "əl"},
    {"", "again", "", "əɡɛn"},
    {"#:", "ag", "e", "ɪʤ"},
    {"", "a", "^+:#", "æ"},
    {" :", "a", "^+ ", "A"},
    {"", "a", "^%", "A"},
    {" ", "arr", "", "əɹ"},
    {"", "arr", "", "æɹ"},
    {" :", "ar", " ", "ɑɹ"},
    {"", "ar", " ", "əɹ"},
    {"", "ar", "", "ɑɹ"},
    {"", "air", "", "ɛɹ"},
    {"", "ai", "", "A"},
    {"", "ay", "", "A"},
    {"", "au", "", "ɔ"},
    {"#:", "al", " ", "əl"},
    {"#:", "als", " ", "əlz"},
    {"", "alk", "", "ɔk"},
    {"", "al", "^", "ɔl"},
    {" :", "able", "", "Abəl"},
    {"", "able", "", "əbəl"},
    {"", "ang", "+", "Anʤ"},
    {" ", "a", " ", "ɐ"},
    {"", "a", " ", "ə"},
    {"", "a", "", "æ"},
    // b
    {" ", "be", "^#", "bɪ"},
    {"", "being", "", "biɪŋ"},
    {" ", "both", " ", "bOθ"},
    {" ", "bus", "#", "bɪz"},
    {"", "buil", "", "bɪl"},
    {"", "bb", "", "b"},
    {"", "b", "", "b"},
    // c
    {" ", "ch", "^", "k"},
    {"^e", "ch", "", "k"},
    {"", "ch", "", "ʧ"},
    {" s", "ci", "#", "sI"},
    {"", "ci", "a", "ʃ"},
    {"", "ci", "o", "ʃ"},
    {"", "ci", "en", "ʃ"},
    {"", "c", "+", "s"},
    {"", "ck", "", "k"},
    {"", "com", "%", "kʌm"},
    {"", "cc", "+", "ks"},
    {"", "cc", "", "k"},
    {"", "c", "", "k"},
    // d
    {"#:", "ded", " ", "dᵻd"},
    {".e", "d", " ", "d"},
    {"#:^e", "d", " ", "t"},
    {" ", "de", "^#", "dɪ"},
    {" ", "do", " ", "du"},
    {" ", "does", "", "dʌz"},
    {" ", "doing", "", "duɪŋ"},
    {" ", "dow", "", "dW"},
    {"", "du", "a", "ʤu"},
    {"", "dd", "", "d"},
    {"", "dg", "", "ʤ"},
    {"", "d", "", "d"},
    // e
    {"#:", "e", " ", ""},
    {"':^", "e", " ", ""},
    {" :", "e", " ", "i"},
    {"#", "ed", " ", "d"},
    {"#:", "e", "d ", ""},
    {"", "ev", "er", "ɛv"},
    {"", "e", "^%", "i"},
    {"", "eri", "#", "iɹi"},
    {"", "eri", "", "ɛɹɪ"},
    {"#:", "er", "#", "əɹ"},
    {"", "er", "#", "ɛɹ"},
    {"", "er", "", "ɜɹ"},
    {" ", "even", "", "ivən"},
    {"#:", "e", "w", ""},
    {"@", "ew", "", "u"},
    {"", "ew", "", "ju"},
    {"", "e", "o", "i"},
    {"#:&", "es", " ", "ᵻz"},
    {"#:", "e", "s ", ""},
    {"#:", "ely", " ", "li"},
    {"#:", "ement", "", "mənt"},
    {"", "eful", "", "fʊl"},
    {"", "ee", "", "i"},
    {"", "earn", "", "ɜɹn"},
    {" ", "ear", "^", "ɜɹ"},
    {"", "ead", "", "ɛd"},
    {"#:", "ea", " ", "iə"},
    {"", "ea", "su", "ɛ"},
    {"", "ea", "", "i"},
    {"", "eigh", "", "A"},
    {"", "ei", "", "i"},
    {" ", "eye", "", "I"},
    {"", "ey", "", "i"},
    {"", "eu", "", "ju"},
    {"", "e", "", "ɛ"},
    // f
    {"", "ful", "", "fʊl"},
    {"", "ff", "", "f"},
    {"", "f", "", "f"},
    // g
    {"", "giv", "", "ɡɪv"},
    {" ", "g", "i^", "ɡ"},
    {"", "ge", "t", "ɡɛ"},
    {"su", "gges", "", "ɡʤɛs"},
    {"", "gg", "", "ɡ"},
    {" b#", "g", "", "ɡ"},
    {"", "g", "+", "ʤ"},
    {"", "great", "", "ɡɹAt"},
    {"#", "gh", "", ""},
    {" ", "gn", "", "n"},
    {"", "gn", " ", "n"},
    {"", "g", "", "ɡ"},
    // h
    {" ", "hav", "", "hæv"},
    {" ", "here", "", "hiɹ"},
    {" ", "hour", "", "Wəɹ"},
    {"", "how", "", "hW"},
    {"", "h", "#", "h"},
    {"", "h", "", ""},
    // i
    {" ", "in", "", "ɪn"},
    {" ", "i", " ", "I"},
    {"", "in", "d", "In"},
    {"", "ier", "", "iəɹ"},
    {"#:r", "ied", "", "id"},
    {"", "ied", " ", "Id"},
    {"", "ien", "", "iɛn"},
    {"", "ie", "t", "Iɛ"},
    {" :", "i", "%", "I"},
    {"", "i", "%", "i"},
    {"", "ie", "", "i"},
    {"", "i", "^+:#", "ɪ"},
    {"", "ir", "#", "Iɹ"},
    {"", "iz", "%", "Iz"},
    {"", "is", "%", "Iz"},
    {"", "i", "d%", "I"},
    {"+^", "i", "^+", "ɪ"},
    {"", "i", "t%", "I"},
    {"#:^", "i", "^+", "ɪ"},
    {"", "i", "^+", "I"},
    {"", "ir", "", "ɜɹ"},
    {"", "igh", "", "I"},
    {"", "ild", "", "Ild"},
    {"", "ign", " ", "In"},
    {"", "ign", "^", "In"},
    {"", "ign", "%", "In"},
    {"", "ique", "", "ik"},
    {"", "i", "a", "i"},
    {"", "i", "o", "i"},
    {"", "i", "", "ɪ"},
    // j
    {"", "j", "", "ʤ"},
    // k
    {" ", "k", "n", ""},
    {"", "kk", "", "k"},
    {"", "k", "", "k"},
    // l
    {"", "lo", "c#", "lO"},
    {"l", "l", "", ""},
    {"#:^", "l", "%", "əl"},
    {"", "lead", "", "lid"},
    {"", "l", "", "l"},
    // m
    {"", "mov", "", "muv"},
    {"", "mm", "", "m"},
    {"", "m", "", "m"},
    // n
    {"e", "ng", "+", "nʤ"},
    {"", "ng", "r", "ŋɡ"},
    {"", "ng", "#", "ŋɡ"},
    {"", "ngl", "%", "ŋɡəl"},
    {"", "ng", "", "ŋ"},
    {"", "nk", "", "ŋk"},
    {" ", "now", " ", "nW"},
    {"", "nn", "", "n"},
    {"", "n", "", "n"},
    // o
    {"", "of", " ", "ʌv"},
    {"", "orough", "", "ɜɹO"},
    {"#:", "or", " ", "əɹ"},
    {"#:", "ors", " ", "əɹz"},
    {"", "or", "", "ɔɹ"},
    {" ", "one", "", "wʌn"},
    {"", "ow", "", "O"},
    {" ", "over", "", "Ovəɹ"},
    {"", "ov", "", "ʌv"},
    {"", "o", "^%", "O"},
    {"", "o", "^en", "O"},
    {"", "o", "^i#", "O"},
    {"", "ol", "d", "Ol"},
    {"", "ought", "", "ɔt"},
    {"", "ough", "", "ʌf"},
    {" ", "ou", "", "W"},
    {"h", "ou", "s#", "W"},
    {"", "ous", "", "əs"},
    {"", "our", "", "ɔɹ"},
    {"", "ould", "", "ʊd"},
    {"^", "ou", "^l", "ʌ"},
    {"", "oup", "", "up"},
    {"", "ou", "", "W"},
    {"", "oy", "", "Y"},
    {"", "oing", "", "Oɪŋ"},
    {"", "oi", "", "Y"},
    {"", "oor", "", "ɔɹ"},
    {"", "ook", "", "ʊk"},
    {"", "ood", "", "ʊd"},
    {"", "oo", "", "u"},
    {"", "o", "e", "O"},
    {"", "o", " ", "O"},
    {"", "oa", "", "O"},
    {" ", "only", "", "Onli"},
    {" ", "once", "", "wʌns"},
    {"", "on't", "", "Ont"},
    {"c", "o", "n", "ɑ"},
    {"", "o", "ng", "ɔ"},
    {" :^", "o", "n", "ʌ"},
    {"i", "on", "", "ən"},
    {"#:", "on", " ", "ən"},
    {"#^", "on", "", "ən"},
    {"", "o", "st ", "O"},
    {"", "of", "^", "ɔf"},
    {"", "other", "", "ʌðəɹ"},
    {"", "oss", " ", "ɔs"},
    {"#:^", "om", "", "ʌm"},
    {"", "o", "", "ɑ"},
    // p
    {"", "ph", "", "f"},
    {"", "peop", "", "pip"},
    {"", "pow", "", "pW"},
    {"", "put", " ", "pʊt"},
    {"", "pp", "", "p"},
    {"", "p", "", "p"},
    // q
    {"", "quar", "", "kwɔɹ"},
    {"", "qu", "", "kw"},
    {"", "q", "", "k"},
    // r
    {" ", "re", "^#", "ɹi"},
    {"", "rr", "", "ɹ"},
    {"", "rh", "", "ɹ"},
    {"", "r", "", "ɹ"},
    // s
    {"", "sh", "", "ʃ"},
    {"#", "sion", "", "ʒən"},
    {"", "some", "", "sʌm"},
    {"#", "sur", "#", "ʒəɹ"},
    {"", "sur", "#", "ʃəɹ"},
    {"#", "su", "#", "ʒu"},
    {"#", "ssu", "#", "ʃu"},
    {"#", "sed", " ", "zd"},
    {"#", "s", "#", "z"},
    {"", "said", "", "sɛd"},
    {"^", "sion", "", "ʃən"},
    {"", "s", "s", ""},
    {".", "s", " ", "z"},
    {"#:.e", "s", " ", "z"},
    {"#:^##", "s", " ", "z"},
    {"#:^#", "s", " ", "s"},
    {"u", "s", " ", "s"},
    {" :#", "s", " ", "z"},
    {" ", "sch", "", "sk"},
    {"", "s", "c+", ""},
    {"#", "sm", "", "zm"},
    {"", "s", "", "s"},
    // t
    {" ", "the", " ", "ðə"},
    {"", "to", " ", "tu"},
    {"", "that", " ", "ðæt"},
    {" ", "this", " ", "ðɪs"},
    {" ", "they", "", "ðA"},
    {" ", "there", "", "ðɛɹ"},
    {"", "ther", "", "ðəɹ"},
    {"", "their", "", "ðɛɹ"},
    {" ", "than", " ", "ðæn"},
    {" ", "them", " ", "ðɛm"},
    {"", "these", " ", "ðiz"},
    {" ", "then", "", "ðɛn"},
    {"", "through", "", "θɹu"},
    {"", "those", "", "ðOz"},
    {"", "though", " ", "ðO"},
    {" ", "thus", "", "ðʌs"},
    {"", "th", "", "θ"},
    {"#:", "ted", " ", "tᵻd"},
    {"s", "ti", "#n", "ʧ"},
    {"", "ti", "o", "ʃ"},
    {"", "ti", "a", "ʃ"},
    {"", "tien", "", "ʃən"},
    {"", "tur", "#", "ʧəɹ"},
    {"", "tu", "a", "ʧu"},
    {" ", "two", "", "tu"},
    {"", "tch", "", "ʧ"},
    {"", "tt", "", "t"},
    {"", "t", "", "t"},
    // u
    {" ", "un", "i", "jun"},
    {" ", "un", "", "ʌn"},
    {" ", "upon", "", "əpɑn"},
    {"@", "ur", "#", "ʊɹ"},
    {"", "ur", "#", "jʊɹ"},
    {"", "ur", "", "ɜɹ"},
    {"", "u", "^ ", "ʌ"},
    {"", "u", "^^", "ʌ"},
    {"", "uy", "", "I"},
    {" g", "u", "#", ""},
    {"g", "u", "%", ""},
    {"g", "u", "#", "w"},
    {"#n", "u", "", "ju"},
    {"@", "u", "", "u"},
    {"", "u", "", "ju"},
    // v
    {"", "view", "", "vju"},
    {"", "v", "", "v"},
    // w
    {" ", "were", "", "wɜɹ"},
    {"", "wa", "s", "wɑ"},
    {"", "wa", "t", "wɑ"},
    {"", "where", "", "wɛɹ"},
    {"", "what", "", "wʌt"},
    {"", "whol", "", "hOl"},
    {"", "who", "", "hu"},
    {"", "wh", "", "w"},
    {"", "war", "", "wɔɹ"},
    {"", "wor", "^", "wɜɹ"},
    {"", "wr", "", "ɹ"},
    {"", "w", "", "w"},
    // x
    {" ", "x", "", "z"},
    {"", "x", "", "ks"},
    // y
    {"", "young", "", "jʌŋ"},
    {" ", "you", "", "ju"},
    {" ", "yes", "", "jɛs"},
    {" ", "y", "", "j"},
    {"#:^", "y", " ", "i"},
    {"#:^", "y", "i", "i"},
    {" :", "y", " ", "I"},
    {" :", "y", "#", "I"},
    {" :", "y", "^+:#", "ɪ"},
    {" :", "y", "^#", "I"},
    {"", "y", "", "ɪ"},
    // z
    {"", "zz", "", "z"},
    {"", "z", "", "z"},
}};

namespace {

// The mark goes directly before the stressed vowel, not before the consonants that open its
// syllable.
constexpr std::string_view PRIMARY = "ˈ";

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }
// y counts as a vowel wherever it stands, so neither ^ nor : takes it as a consonant.
bool is_vowel_letter(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}
bool is_consonant_letter(char c) { return is_letter(c) && !is_vowel_letter(c); }
bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Where each letter's group starts in RULES; entry 26 is the end.
constexpr std::array<std::uint16_t, 27> group_starts() {
  // Walks the table once, letter by letter, so rows must stand in alphabetical order of their
  // first letter. The 34 rows for a make starts[1] 34, and the 7 for b make starts[2] 41. A row
  // out of place stops the walk there, starts[26] stays below RULES.size(), and the static_assert
  // below refuses to compile.
  std::array<std::uint16_t, 27> starts{};
  std::size_t row = 0;
  for (int letter = 0; letter < 26; ++letter) {
    starts[letter] = static_cast<std::uint16_t>(row);
    while (row < RULES.size() && RULES[row].letters[0] == 'a' + letter) ++row;
  }
  starts[26] = static_cast<std::uint16_t>(row);
  return starts;
}
constexpr std::array<std::uint16_t, 27> GROUP_STARTS = group_starts();
static_assert(GROUP_STARTS[26] == RULES.size(), "every row belongs to a letter group");

// The letters of one word with, for every position, the length of the run of
// letters of its class (vowel, consonant, apostrophe) reaching it from either
// side, so that the run symbols # and : cost one step however long the run.
class Spelling {
 public:
  // In "street" before_ becomes 1 2 3 1 2 1 and after_ becomes 3 2 1 2 1 1. s_ is a view, so the
  // string passed in must outlive the object.
  explicit Spelling(std::string_view s) : s_(s), before_(s.size()), after_(s.size()) {
    for (std::size_t p = 0; p < s.size(); ++p) {
      before_[p] = p > 0 && same_class(s[p - 1], s[p]) ? before_[p - 1] + 1 : 1;
    }
    for (std::size_t p = s.size(); p-- > 0;) {
      after_[p] = p + 1 < s.size() && same_class(s[p + 1], s[p]) ? after_[p + 1] + 1 : 1;
    }
  }

  std::size_t size() const { return s_.size(); }
  std::string_view text() const { return s_; }
  // Positions outside the word read as the space (word-edge) character.
  char at(std::ptrdiff_t p) const {
    return p >= 0 && static_cast<std::size_t>(p) < s_.size() ? s_[p] : ' ';
  }
  // Neither run lookup checks bounds: p must lie inside the word. The matchers make sure of this
  // by testing the letter at p first, since a position outside reads as a space, which is neither
  // vowel nor consonant.
  std::ptrdiff_t run_before(std::ptrdiff_t p) const { return before_[p]; }
  std::ptrdiff_t run_after(std::ptrdiff_t p) const { return after_[p]; }

 private:
  // The apostrophe has a class of its own, so it ends a run of vowels or consonants on either
  // side.
  static int letter_class(char c) { return is_vowel_letter(c) ? 0 : is_letter(c) ? 1 : 2; }
  static bool same_class(char a, char b) { return letter_class(a) == letter_class(b); }

  std::string_view s_;
  std::vector<std::uint32_t> before_;
  std::vector<std::uint32_t> after_;
};

// One position of a context that is not a run symbol and reads a single
// letter; the sibilant classes on the left are handled by the caller.
bool single_matches(char symbol, char c) {
  switch (symbol) {
    case '^':
      return is_consonant_letter(c);
    case '.':
      return is_one_of(c, "bdgjlmnrvwz");
    case '+':
      return is_one_of(c, "eiy");
    default:
      return c == symbol;
  }
}

// Reads the left context from its last symbol back, leftward from p. Runs are
// taken whole and never given back.
bool left_matches(std::string_view context, const Spelling& w, std::ptrdiff_t p) {
  // p moves left by what each symbol takes. For the last letter of "happy" and the left context
  // #:^, the ^ takes the second p, the : takes the first and the # takes the a, so the row fits
  // and gives i.
  for (std::size_t k = context.size(); k-- > 0;) {
    const char symbol = context[k];
    const char c = w.at(p);
    switch (symbol) {
      // With p at -1 the context has reached the start of the word; in "y'all" the a also counts
      // as standing at an edge.
      case ' ':
        // Before the word, or an apostrophe: the letters left of it are
        // another word for the rules.
        if (p >= 0 && c != '\'') return false;
        --p;
        break;
      case '#':
        if (!is_vowel_letter(c)) return false;
        p -= w.run_before(p);
        break;
      case ':':
        // Zero consonants are enough, so this symbol cannot fail; it leaves p alone when a vowel,
        // an apostrophe or the edge stands there.
        if (is_consonant_letter(c)) p -= w.run_before(p);
        break;
      case '&':
        // A sibilant: one letter, or h after c or s. For ch and sh p still moves by one, leaving
        // the c or s to the next symbol. In "churches" the context #:& takes h, then : takes rc,
        // then # takes u, and the ending es becomes ᵻz.
        if (!is_one_of(c, "cgjsxz") && !(c == 'h' && is_one_of(w.at(p - 1), "cs"))) return false;
        --p;
        break;
      case '@':
        // The consonants after which the ew, ur and u rows leave out the j, with th, ch and sh
        // recognised through their h: "rule" gets u where "cute" gets ju.
        if (!is_one_of(c, "djlnrstz") && !(c == 'h' && is_one_of(w.at(p - 1), "cst"))) {
          return false;
        }
        --p;
        break;
      default:
        if (p < 0 || !single_matches(symbol, c)) return false;
        --p;
        break;
    }
  }
  return true;
}

// The rest of the word from p is one of the suffixes that leave a stem's
// vowel long, and nothing but an apostrophe or the end follows it.
bool suffix_follows(const Spelling& w, std::size_t p) {
  static constexpr std::string_view SUFFIXES[] = {"ing", "ely", "er", "es", "ed", "e"};
  const std::string_view rest = w.text().substr(p);
  for (std::string_view suffix : SUFFIXES) {
    // A suffix counts only when no letter follows it, so e does not match at the start of es or
    // ely and the order of the list has no effect. At the end of the word rest is empty and no
    // suffix fits.
    if (rest.starts_with(suffix) && !is_letter(w.at(p + suffix.size()))) return true;
  }
  return false;
}

// Reads the right context from its first symbol on, rightward from p.
bool right_matches(std::string_view context, const Spelling& w, std::ptrdiff_t p) {
  const auto end = static_cast<std::ptrdiff_t>(w.size());
  // For the a of "making" the right context ^% takes k and then finds ing at the end of the word,
  // which selects the phoneme A.
  for (char symbol : context) {
    const char c = w.at(p);
    switch (symbol) {
      case ' ':
        // Only the end of the word: an apostrophe on the right is a letter.
        if (p < end) return false;
        ++p;
        break;
      case '#':
        if (!is_vowel_letter(c)) return false;
        p += w.run_after(p);
        break;
      case ':':
        if (is_consonant_letter(c)) p += w.run_after(p);
        break;
      case '%':
        // This symbol answers for the rest of the context, so it has to stand last; a symbol after
        // it would not be read. The p <= end test comes first because substr throws for a start
        // beyond the size.
        return p <= end && suffix_follows(w, static_cast<std::size_t>(p));
      default:
        if (p >= end || !single_matches(symbol, c)) return false;
        ++p;
        break;
    }
  }
  return true;
}

// i must point at a letter from a to z, as the group is looked up by it; guess steps over
// apostrophes before calling. The result refers into RULES, so it stays valid for the whole run.
const Rule& matching_rule(const Spelling& w, std::size_t i) {
  const int letter = w.text()[i] - 'a';
  for (std::size_t row = GROUP_STARTS[letter]; row < GROUP_STARTS[letter + 1]; ++row) {
    const Rule& rule = RULES[row];
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (w.text().substr(i).starts_with(rule.letters) &&
        right_matches(rule.right, w, at + static_cast<std::ptrdiff_t>(rule.letters.size())) &&
        left_matches(rule.left, w, at - 1)) {
      return rule;
    }
  }
  // Unreachable: each group ends with its letter alone and empty contexts.
  return RULES[GROUP_STARTS[letter + 1] - 1];
}

}  // namespace

bool is_vowel(char32_t phoneme) {
  // Decoded once, on the first call, so that the search compares whole characters and not bytes.
  static const std::u32string vowels = text::decode(VOWELS);
  return vowels.find(phoneme) != std::u32string::npos;
}

// Expects lower-case text: capitals are dropped along with digits, spaces, hyphens and the bytes
// of accented letters. What remains is joined, so "co-op" becomes "coop" and "café" becomes "caf".
std::string letters_only(std::string_view text) {
  std::string letters;
  letters.reserve(text.size());
  for (char c : text) {
    if (is_letter(c) || c == '\'') letters += c;
  }
  return letters;
}

// "phone" takes four steps: ph gives f, o before n and a final e gives O, n gives n, and the last
// e is silent, so stress receives "fOn". A word with no usable letters gives the empty text.
std::string guess(std::string_view word) {
  const std::string s = letters_only(text::to_lower(word));
  const Spelling w(s);
  std::string out;
  out.reserve(s.size() * 2);
  std::size_t i = 0;
  while (i < s.size()) {
    // An apostrophe has no rule group and no sound of its own, yet it stays in s so that contexts
    // can see it and the on't row can take it: "don't" gives d and then Ont.
    if (s[i] == '\'') {
      ++i;
      continue;
    }
    const Rule& rule = matching_rule(w, i);
    out += rule.phonemes;
    // Every row begins with its group's letter, so its length is at least one and the loop always
    // moves on.
    i += rule.letters.size();
  }
  return stress(out);
}

// Gives character indices, not byte offsets, and characters that are not vowels are counted on the
// way. stress turns an index back into bytes with byte_offset.
std::vector<std::size_t> vowel_positions(std::string_view phonemes) {
  std::vector<std::size_t> positions;
  std::size_t byte = 0;
  for (std::size_t index = 0; byte < phonemes.size(); ++index) {
    if (is_vowel(text::next_char(phonemes, byte))) positions.push_back(index);
  }
  return positions;
}

std::string stress(std::string_view phonemes) {
  // Text that already carries the mark is returned as it is, so applying stress again changes
  // nothing.
  if (phonemes.find(PRIMARY) != std::string_view::npos) return std::string(phonemes);
  const std::vector<std::size_t> positions = vowel_positions(phonemes);
  if (positions.empty()) return std::string(phonemes);
  std::size_t at = text::byte_offset(phonemes, positions[0]);
  // A lone vowel takes the stress even when it is reduced. With two or more, only the first is
  // examined: when it is reduced, the second takes the mark whatever it is.
  if (positions.size() >= 2) {
    std::size_t after = at;
    const char32_t first = text::next_char(phonemes, after);
    // A reduced first vowel (as in about) leaves the stress to the next one.
    if (first == U'ɐ' || first == U'ə') at = text::byte_offset(phonemes, positions[1]);
  }
  // at is the first byte of a character, so the cut does not split one. With ə and W as vowels,
  // "əbWt" becomes "əbˈWt".
  std::string stressed(phonemes.substr(0, at));
  stressed += PRIMARY;
  stressed += phonemes.substr(at);
  return stressed;
}

}  // namespace corvane::rules
