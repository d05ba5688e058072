#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::desktop {

// Cuts the bytes of one status connection into lines: a line ends at a line feed, which is
// removed with a carriage return right before it. A line longer than the limit, or one that is not
// valid UTF-8, fails the connection, so that a peer which never ends its line cannot make the
// buffer grow without bound.
class StatusLineReader {
 public:
  explicit StatusLineReader(std::size_t max_line_bytes) : max_line_bytes_(max_line_bytes) {}

  struct Fed {
    std::vector<std::string> lines;  // the lines completed, in order
    bool failed = false;             // after these lines, the connection has failed
  };

  // The lines that `bytes` completes.
  Fed feed(std::string_view bytes);

  // At the end of the stream: the unfinished last line when it is not empty. Nothing when it
  // is empty; a failure when it is not valid UTF-8.
  std::optional<std::optional<std::string>> finish();

 private:
  std::size_t max_line_bytes_;
  std::string pending_;
};

}  // namespace tarnwick::desktop
