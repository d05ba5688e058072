#pragma once

#include <string>
#include <string_view>

namespace tarnwick::core {

// `url` as a browser's URL parser (the WHATWG URL Standard) reads it before it looks at the host:
// C0 controls and blanks around it dropped, tabs and line breaks inside it removed, and after
// the authority a "\" read as "/" (special schemes such as http, https, ws and wss) and the path,
// query and fragment percent-encoded as the standard encodes them (a blank becomes "%20",
// non-ASCII bytes "%XX"; "%" itself is kept). A text without "://" only loses what is dropped.
// libcurl refuses a blank or a control character there and sends the rest unencoded, so a URL
// goes through this before libcurl reads it.
std::string standard_url_text(std::string_view url);

}  // namespace tarnwick::core
