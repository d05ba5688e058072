#pragma once

#include <span>

namespace tarnwick::home::detail {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Sorted, disjoint ranges of the characters that quote_text writes as \u{hex}.
std::span<const CodePointRange> escaped_ranges();

}  // namespace tarnwick::home::detail
