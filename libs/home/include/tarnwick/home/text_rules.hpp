#pragma once

#include <string_view>

namespace tarnwick::home {

// The 25 characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without White_Space characters at either end. Bytes that are not valid UTF-8 count
// as ordinary characters and stop the trimming.
std::string_view trim_white_space(std::string_view text);

// True when `text` holds a character of U+0000–U+001F or U+007F–U+009F, a double quote or a
// single quote: characters that a settings line cannot carry.
bool has_quote_or_control(std::string_view text);

}  // namespace tarnwick::home
