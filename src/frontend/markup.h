// Markup scanning: a text cut into plain runs, pronunciation links and
// pause, speed and pitch directives.
#pragma once

#include <string_view>
#include <vector>

#include "frontend/records.h"

namespace corvane::frontend {

// Never fails: markup that does not parse stays plain text, character for
// character. No two Tok::Text are adjacent.
std::vector<Tok> scan_markup(std::string_view text);

}  // namespace corvane::frontend
