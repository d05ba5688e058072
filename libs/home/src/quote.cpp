/*
 * Quotes text for messages by decoding it one UTF-8 character at a time and choosing an escape for
 * each character; any other character is copied as its original bytes.
 */
#include "tarnwick/home/quote.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "escaped_ranges.hpp"
#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

namespace {

bool is_escaped(char32_t c) {
  const auto ranges = detail::escaped_ranges();
  const auto it =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t v, const detail::CodePointRange& r) { return v < r.first; });
  // upper_bound finds the first range that starts after c, and c is escaped only if the range
  // before it reaches c. Example: with a lone range 0x7f–0x9f, c = 0x80 gets the end, and the
  // previous range covers it.
  return it != ranges.begin() && c <= std::prev(it)->last;
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode_utf8(text, pos);
    if (!c.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
    } else if (c.value == U'\\' || c.value == U'"') {
      out += '\\';
      out += static_cast<char>(c.value);
    } else if (c.value == 0) {
      out += "\\0";
    } else if (c.value == U'\t') {
      out += "\\t";
    } else if (c.value == U'\r') {
      out += "\\r";
    } else if (c.value == U'\n') {
      out += "\\n";
    } else if (is_escaped(c.value)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c.value));
    } else {
      out += text.substr(pos, c.length);
    }
    pos += c.length;
  }
  out += '"';
  return out;
}

}  // namespace tarnwick::home
