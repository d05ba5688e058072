/*
 * Splits a byte stream into status lines. feed keeps a partial line between calls; finish hands
 * over whatever remains when the stream ends.
 */
#include "tarnwick/desktop/status_line_reader.hpp"

#include <utility>

#include "tarnwick/home/utf8.hpp"

namespace tarnwick::desktop {

// Lines split on '\n' and lose one trailing '\r'. A line over the limit or not valid UTF-8 sets
// failed and stops the feed, but lines finished before it are still returned. Example: limit 4,
// "ab\ncd" gives ["ab"] and keeps "cd" pending; a later "efg\n" makes 5 bytes, so the feed fails.
StatusLineReader::Fed StatusLineReader::feed(std::string_view bytes) {
  Fed fed;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // The limit counts a '\r' that is removed later.
    if (pending_.size() + piece.size() > max_line_bytes_) {
      fed.failed = true;
      break;
    }
    pending_.append(piece);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    std::string line = std::exchange(pending_, {});
    if (line.ends_with('\r')) line.pop_back();
    if (!home::is_valid_utf8(line)) {
      fed.failed = true;
      break;
    }
    fed.lines.push_back(std::move(line));
  }
  return fed;
}

// Outer empty: the leftover is not valid UTF-8. Inner empty: nothing was pending. Unlike feed,
// this keeps a trailing '\r'.
std::optional<std::optional<std::string>> StatusLineReader::finish() {
  std::string line = std::exchange(pending_, {});
  if (!home::is_valid_utf8(line)) return std::nullopt;
  if (line.empty()) return std::optional<std::string>();
  return std::optional(std::move(line));
}

}  // namespace tarnwick::desktop
