// Token normalisation: one word core to word pieces.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "frontend/records.h"

namespace corvane::frontend {

// Appends the pieces of one word core to `out`; never touches what `out`
// already holds. `next` is the next whitespace-separated word of the
// paragraph as written, absent for the paragraph's last word.
void normalise_token(std::string_view core, std::optional<std::string_view> next, bool emphasis,
                     std::vector<Piece>& out);

// A currency symbol and a number, either of them signed: $5, -$2.5, $-5;
// not an amount with a scale already glued on ($5m).
bool is_money_amount(std::string_view core);

// "thousand", "million", "billion" or "trillion", in any case: a scale that
// may follow a money amount as a word of its own.
bool is_scale_word(std::string_view word);

}  // namespace corvane::frontend
