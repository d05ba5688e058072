// Quoting for messages: the quoted text shows no raw control or invalid byte, and undoing its
// escapes gives back exactly the bytes that went in.

#include <optional>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/home/quote.hpp"
#include "tarnwick/home/utf8.hpp"

using tarnwick::fuzz::check;

namespace {

// Encodes one code point as UTF-8 in one to four bytes; U+00E9 gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<unsigned long> hex_value(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (const char c : digits) {
    const auto pos = std::string_view("0123456789abcdef").find(c);
    if (pos == std::string_view::npos) return std::nullopt;  // the escapes use lowercase
    value = value * 16 + pos;
  }
  return value;
}

// The inverse of quote_text; none when the text is not in its form.
std::optional<std::string> unquote(std::string_view quoted) {
  // The shortest accepted form is two quote marks, which undoes to the empty input.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') return std::nullopt;  // an inner quote always has its backslash
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == quoted.size()) return std::nullopt;
    switch (quoted[i]) {
      case '\\':
      case '"':
        out += quoted[i];
        break;
      case '0':
        out += '\0';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'x': {
        // Takes exactly the next two digits, so \xff yields byte 0xFF and i skips past both; \x41
        // is refused here because its value is below 0x80.
        const auto value = hex_value(quoted.substr(i + 1, 2));
        if (!value || *value < 0x80) return std::nullopt;  // only bytes of broken UTF-8
        out += static_cast<char>(*value);
        i += 2;
        break;
      }
      case 'u': {
        const auto close = quoted.find('}', i);
        if (i + 1 >= quoted.size() || quoted[i + 1] != '{' || close == quoted.npos) {
          return std::nullopt;
        }
        const auto value = hex_value(quoted.substr(i + 2, close - i - 2));
        // Values above 0x10FFFF and surrogates are refused, since append_utf8 would turn them into
        // bytes that are not UTF-8.
        if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) {
          return std::nullopt;
        }
        append_utf8(out, static_cast<char32_t>(*value));
        i = close;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Walks the text by decoded code points; C0 controls, DEL and the C1 range all count, so a tab or
// line feed must appear escaped for the check to pass.
bool has_raw_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = tarnwick::home::decode_utf8(text, i);
    if (c.value < 0x20 || (c.value >= 0x7F && c.value <= 0x9F)) return true;
    i += c.length;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarnwick::fuzz::as_text(data, size);
  // The input is quoted as raw bytes, so invalid UTF-8 and NUL bytes must both survive the round
  // trip.
  const std::string quoted = tarnwick::home::quote_text(text);
  check(tarnwick::home::is_valid_utf8(quoted), "quoted text is valid UTF-8");
  check(!has_raw_control(quoted), "quoted text shows no control character");
  const auto unquoted = unquote(quoted);
  check(unquoted.has_value(), "quoted text has the quoting form");
  check(*unquoted == text, "undoing the escapes gives the input back");
  return 0;
}
