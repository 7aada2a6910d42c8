#include "frontend/markup.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/text.h"

namespace corvane::frontend {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first occurrence of a needle at or after a position. Callers ask with
// positions that never decrease, so the last match answers every later
// question until the scan passes it; each stretch of text is searched once,
// and a text of a million unclosed "[" or "{" stays linear.
class Finder {
 public:
  Finder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t at_or_after(std::size_t from) {
    if (!searched_ || (found_ != npos && found_ < from)) {
      found_ = text_.find(needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = npos;
  bool searched_ = false;
};

struct Link {
  std::string_view text;
  std::string_view phonemes;
  std::size_t end;  // just after the closing "/)"
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void drop_endings(std::string_view& s, std::string_view tail) {
  while (ends_with(s, tail)) s.remove_suffix(tail.size());
}

// A directive's value as a number: unit letters and percent signs are
// written for the reader and carry no scale of their own; not-a-number is
// no value at all.
std::optional<float> value_number(std::string_view value) {
  drop_endings(value, "ms");
  drop_endings(value, "s");
  drop_endings(value, "%");
  std::optional<float> number = text::parse_float(value);
  if (!number || std::isnan(*number)) return std::nullopt;
  return number;
}

float clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// The longest directive name, in characters. Lowercasing never shortens a
// text, so a first word longer than this cannot be a name, and reading it
// stops there: a content of a million "{" costs no more than one.
constexpr std::size_t LONGEST_NAME = 6;

struct Words {
  std::string name;   // lowercased
  std::string value;  // lowercased, empty when missing
};

std::optional<Words> name_and_value(std::string_view content) {
  std::size_t pos = 0;
  auto skip_space = [&] {
    while (pos < content.size()) {
      std::size_t at = pos;
      if (!text::is_white_space(text::next_char(content, at))) return;
      pos = at;
    }
  };
  // Reads one word, giving up when it grows past `limit` characters.
  auto word = [&](std::size_t limit) -> std::optional<std::string_view> {
    std::size_t start = pos;
    std::size_t count = 0;
    while (pos < content.size()) {
      std::size_t at = pos;
      if (text::is_white_space(text::next_char(content, at))) break;
      if (++count > limit) return std::nullopt;
      pos = at;
    }
    return content.substr(start, pos - start);
  };
  skip_space();
  std::optional<std::string_view> name = word(LONGEST_NAME);
  if (!name || name->empty()) return std::nullopt;
  skip_space();
  std::optional<std::string_view> value = word(npos);
  return Words{text::to_lower(*name), text::to_lower(*value)};
}

// The pieces of a directive, or none when the braces are plain text.
std::optional<std::vector<Piece>> directive(std::string_view content) {
  std::optional<Words> words = name_and_value(content);
  if (!words) return std::nullopt;
  const std::string& name = words->name;
  if (name == "/speed" || name == "/rate") return std::vector<Piece>{{Piece::Speed{1.0f}}};
  if (name == "/pitch") return std::vector<Piece>{{Piece::Pitch{1.0f}}};
  if (name == "/") return std::vector<Piece>{{Piece::Speed{1.0f}}, {Piece::Pitch{1.0f}}};
  bool pause = name == "pause" || name == "break";
  bool speed = name == "speed" || name == "rate";
  bool pitch = name == "pitch";
  if (!pause && !speed && !pitch) return std::nullopt;
  std::optional<float> number = value_number(words->value);
  if (!number) return std::nullopt;
  float v = *number;
  if (pause) {
    if (ends_with(words->value, "ms")) v /= 1000.0f;
    return std::vector<Piece>{{Piece::Pause{clamp(v, 0.0f, 10.0f)}}};
  }
  if (speed) return std::vector<Piece>{{Piece::Speed{clamp(v, 0.5f, 2.0f)}}};
  return std::vector<Piece>{{Piece::Pitch{clamp(v, 0.7f, 1.4f)}}};
}

class Scanner {
 public:
  explicit Scanner(std::string_view text)
      : text_(text),
        link_middles_(text, "](/"),
        link_ends_(text, "/)"),
        brackets_(text, "["),
        braces_(text, "}") {}

  std::vector<Tok> run() {
    std::size_t pos = 0;
    while (true) {
      pos = text_.find_first_of("[{", pos);
      if (pos == npos) break;
      if (text_[pos] == '[') {
        if (std::optional<Link> link = link_at(pos)) {
          flush(pos);
          out_.push_back(Tok{Tok::Link{std::string(link->text), std::string(link->phonemes)}});
          pos = run_start_ = link->end;
          continue;
        }
      } else {
        std::size_t close = braces_.at_or_after(pos + 1);
        if (close != npos) {
          if (std::optional<std::vector<Piece>> pieces =
                  directive(text_.substr(pos + 1, close - pos - 1))) {
            flush(pos);
            for (Piece& piece : *pieces) out_.push_back(Tok{std::move(piece)});
            pos = run_start_ = close + 1;
            continue;
          }
        }
      }
      ++pos;
    }
    flush(text_.size());
    return std::move(out_);
  }

 private:
  std::optional<Link> link_at(std::size_t open) {
    std::size_t middle = link_middles_.at_or_after(open + 1);
    if (middle == npos) return std::nullopt;
    std::size_t end = link_ends_.at_or_after(middle + 3);
    if (end == npos) return std::nullopt;
    if (brackets_.at_or_after(open + 1) < middle) return std::nullopt;
    return Link{text_.substr(open + 1, middle - open - 1),
                text_.substr(middle + 3, end - middle - 3), end + 2};
  }

  // Ends the pending plain run at `end`.
  void flush(std::size_t end) {
    if (end > run_start_)
      out_.push_back(Tok{Tok::Text{std::string(text_.substr(run_start_, end - run_start_))}});
    run_start_ = end;
  }

  std::string_view text_;
  Finder link_middles_;
  Finder link_ends_;
  Finder brackets_;
  Finder braces_;
  std::size_t run_start_ = 0;
  std::vector<Tok> out_;
};

}  // namespace

std::vector<Tok> scan_markup(std::string_view text) { return Scanner(text).run(); }

}  // namespace corvane::frontend
