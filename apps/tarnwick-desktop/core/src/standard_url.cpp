/*
 * Rewrites URL text the way the URL standard's parser reads it, before another parser sees it.
 * standard_url_text trims leading and trailing C0 controls and spaces and drops tabs and line
 * breaks anywhere. It then percent-encodes path, query and fragment characters with a set for each
 * part, turning "\" into "/" in the path of special schemes. The scheme and authority are copied
 * unchanged. Text without "://", or with nothing after the authority, is only trimmed.
 */
#include "tarnwick/core/standard_url.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

#include "ascii_case.hpp"

namespace tarnwick::core {
namespace {

// Everything up to 0x20 is trimmed, the space included.
bool is_c0_control_or_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_line_break(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Schemes whose URLs the standard reads with its special rules ("\" as "/", "'" encoded in the
// query).
bool is_special_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                        "https", "ws",   "wss"};
  return std::ranges::any_of(kSpecial, [scheme](std::string_view special) {
    return equals_ignoring_ascii_case(scheme, special);
  });
}

// Appends `c`, percent-encoded when it is a C0 control, above U+007E or one of `also`.
void append_encoded(std::string& out, char c, std::string_view also) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes 0x20 to 0x7E stay unless listed in `also`. A space in a path is listed, so it becomes
  // "%20"; byte 0xC3 becomes "%C3", and DEL (0x7F) is encoded too.
  if (byte > 0x1F && byte < 0x7F && also.find(c) == also.npos) {
    out += c;
    return;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string standard_url_text(std::string_view url) {
  const auto first = std::ranges::find_if_not(url, is_c0_control_or_blank);
  const auto last = std::find_if_not(url.rbegin(), url.rend(), is_c0_control_or_blank).base();
  std::string text;
  // Text made only of controls and spaces comes out empty.
  if (first < last)
    std::copy_if(first, last, std::back_inserter(text), std::not_fn(is_tab_or_line_break));

  const auto separator = text.find("://");
  if (separator == text.npos) return text;
  const bool special = is_special_scheme(std::string_view(text).substr(0, separator));
  const auto authority_end = text.find_first_of(special ? "/\\?#" : "/?#", separator + 3);
  if (authority_end == text.npos) return text;

  std::string out = text.substr(0, authority_end);
  enum class Part { path, query, fragment } part = Part::path;
  for (char c : std::string_view(text).substr(authority_end)) {
    // Only the first "?" or "#" switches parts; a later "?" in the query is an ordinary character.
    if (part == Part::path && (c == '?' || c == '#')) {
      part = c == '?' ? Part::query : Part::fragment;
      out += c;
    } else if (part == Part::query && c == '#') {
      part = Part::fragment;
      out += c;
    } else if (part == Part::path) {
      // For example, the path "/a b\c" becomes "/a%20b/c" under http but "/a%20b\c" under a
      // non-special scheme.
      append_encoded(out, special && c == '\\' ? '/' : c, " \"<>`{}");
    } else if (part == Part::query) {
      // A single quote is encoded in the query only for special schemes.
      append_encoded(out, c, special ? " \"<>'" : " \"<>");
    } else {
      // Fragments also encode the backtick but, unlike paths, leave braces as they are.
      append_encoded(out, c, " \"<>`");
    }
  }
  return out;
}

}  // namespace tarnwick::core
