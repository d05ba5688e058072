#pragma once

#include <string_view>

namespace tarnwick::shell {

// The MIME type the web view is told for an embedded file, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace tarnwick::shell
