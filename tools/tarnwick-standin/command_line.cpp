/*
 * Turns the arguments after the program name into node-run or serve options. The first one or two
 * words pick the subcommand. The remaining arguments go through one flag walker, which hands each
 * flag and the argument after it to a per-subcommand callback and advances by the count the
 * callback reports. Any failure ends the walk at once with a message that begins with the command
 * name. Required flags are checked only after the whole walk has succeeded.
 */
#include "command_line.hpp"

#include <charconv>
#include <limits>

namespace tarnwick::standin {
namespace {

using Args = std::span<const std::string_view>;

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// For an unsigned type, from_chars accepts no sign, so "-1" fails. Trailing characters such as
// "16gb" are also refused, as are empty text and values beyond 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (text.empty() || error != std::errc{} || end != text.end()) return std::nullopt;
  return value;
}

// How many arguments a flag took (0: unknown flag), or a message.
using Taken = std::expected<std::size_t, std::string>;

// Walks "--flag value" pairs and bare flags; `take` gets the next argument, if any, as the
// flag's value and answers how many arguments it used (0 for a flag it does not know).
template <class Take>
std::expected<void, std::string> walk_flags(std::string_view command, Args args, Take take) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    // The value is simply the next argument, whatever it is; a callback that does not use it
    // reports 1 and leaves it to be read as the next flag.
    const std::string_view* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
    auto taken = take(flag, value);
    if (!taken) return std::unexpected(std::move(taken).error());
    if (*taken == 0) {
      return std::unexpected(std::string(command) + ": unknown flag " + quoted(flag));
    }
    // Together with the loop's own ++i, a count of 2 steps over the flag and its value, and a
    // count of 1 steps over the flag alone.
    i += *taken - 1;
  }
  return {};
}

Taken needs_value(std::string_view command, std::string_view flag) {
  return std::unexpected(std::string(command) + ": " + quoted(flag) + " needs a value");
}

std::expected<Command, std::string> parse_node_run(Args args) {
  constexpr std::string_view command = "tarnwick node run";
  NodeRunOptions options;
  bool has_socket = false;
  auto result =
      walk_flags(command, args, [&](std::string_view flag, const std::string_view* value) -> Taken {
        if (flag == "--skip-input") return 1;  // the stand-in never reads its input
        std::optional<std::string>* text = flag == "--coordinator" ? &options.coordinator
                                           : flag == "--payout"    ? &options.payout
                                           : flag == "--city"      ? &options.city
                                                                   : nullptr;
        // A flag counts as known before its value is checked, so a known flag at the very end gets
        // "needs a value" rather than "unknown flag".
        const bool known = text || flag == "--free-mem-gb" || flag == "--status-socket";
        if (!known) return 0;
        if (!value) return needs_value(command, flag);
        if (text) {
          *text = std::string(*value);
        } else if (flag == "--free-mem-gb") {
          const auto gigabytes = parse_unsigned(*value);
          if (!gigabytes) {
            return std::unexpected(std::string(command) +
                                   ": --free-mem-gb takes a whole number of gigabytes, not " +
                                   quoted(*value));
          }
          // A count whose byte total overflows 64 bits is shown as the largest byte count.
          constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
          // Gigabytes become bytes through a 30-bit shift. Any count above max >> 30, which is
          // 2^34 - 1, would lose high bits, so 17179869184 becomes the maximum. A count of 16
          // gives 17179869184 bytes.
          options.free_mem_bytes = *gigabytes > (max >> 30) ? max : *gigabytes << 30;
        } else {
          const auto address = parse_listen_address(*value);
          if (!address) {
            return std::unexpected(std::string(command) +
                                   ": --status-socket takes host:port, not " + quoted(*value));
          }
          options.status_socket = *address;
          has_socket = true;
        }
        return 2;
      });
  if (!result) return std::unexpected(std::move(result).error());
  // Only the status socket is required; the text flags may stay empty optionals, and memory keeps
  // its default.
  if (!has_socket) return std::unexpected(std::string(command) + ": --status-socket is required");
  return options;
}

std::expected<Command, std::string> parse_serve(Args args) {
  constexpr std::string_view command = "tarnwick serve";
  // The source is positional and must come before any flag, so "serve --http-bind …" is refused
  // even when the address is valid.
  if (args.empty() || args.front().starts_with("--")) {
    return std::unexpected(std::string(command) + ": the model source comes first");
  }
  ServeOptions options{.source = std::string(args.front()), .http_bind = {}};
  bool has_bind = false;
  auto result = walk_flags(
      command, args.subspan(1), [&](std::string_view flag, const std::string_view* value) -> Taken {
        if (flag != "--http-bind" && flag != "--port") return 0;
        if (!value) return needs_value(command, flag);
        if (flag == "--port") {
          // The bind address decides the port; only 0 ("as bound") is meaningful here.
          if (parse_unsigned(*value) != 0U) {
            return std::unexpected(std::string(command) + ": --port takes 0, not " +
                                   quoted(*value));
          }
          // The flag is accepted and its value ignored; ServeOptions takes its port only from
          // --http-bind.
          return 2;
        }
        const auto address = parse_listen_address(*value);
        if (!address) {
          return std::unexpected(std::string(command) + ": --http-bind takes host:port, not " +
                                 quoted(*value));
        }
        options.http_bind = *address;
        has_bind = true;
        return 2;
      });
  if (!result) return std::unexpected(std::move(result).error());
  if (!has_bind) return std::unexpected(std::string(command) + ": --http-bind is required");
  return options;
}

}  // namespace

// "node run" is matched before "serve". For an unknown subcommand, the message names two words
// when the first is "node", so "node walk" is reported whole.
std::expected<Command, std::string> parse_command_line(Args args) {
  if (args.size() >= 2 && args[0] == "node" && args[1] == "run")
    return parse_node_run(args.subspan(2));
  if (!args.empty() && args[0] == "serve") return parse_serve(args.subspan(1));
  if (args.empty())
    return std::unexpected("tarnwick: a subcommand is needed (`node run` or `serve`)");
  const std::string given =
      args[0] == "node" && args.size() >= 2 ? "node " + std::string(args[1]) : std::string(args[0]);
  return std::unexpected("tarnwick: unknown subcommand " + quoted(given) +
                         " (this stand-in knows `node run` and `serve`)");
}

}  // namespace tarnwick::standin
