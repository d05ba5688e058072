#pragma once

#include <string_view>

namespace tarnwick::core {

// `text` without Unicode white space (the White_Space property) at either end. Bytes that are
// not valid UTF-8 count as content and stop the trimming.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace tarnwick::core
