#pragma once

#include <string>
#include <string_view>

namespace tarnwick::home {

// `text` in double quotes, written so that every character can be seen in a message:
// a backslash and a double quote get a backslash in front; NUL, tab, carriage return and line
// feed become \0 \t \r \n; every other character that does not print on its own (controls,
// format characters, separators other than the space, private use, unassigned) and every
// combining mark becomes \u{hex} in lowercase; a byte that is not valid UTF-8 becomes \xNN.
std::string quote_text(std::string_view text);

}  // namespace tarnwick::home
