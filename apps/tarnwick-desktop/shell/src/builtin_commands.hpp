#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "event_bus.hpp"
#include "tarnwick/base/error.hpp"
#include "tarnwick/shell/app_context.hpp"

namespace tarnwick::shell {

// What the shell's built-in commands act on. Main thread only.
class BuiltinHost {
 public:
  virtual ~BuiltinHost() = default;
  virtual EventBus& events() = 0;
  // Sends the event, whose payload is valid JSON text, to the page's callbacks that `target`
  // reaches.
  virtual void deliver_event(std::string_view event, const EventTarget& target,
                             std::string_view payload_json) = 0;
  virtual const AppContext& context() const = 0;
  virtual GtkWindow* main_window() = 0;
};

// Runs a granted built-in command ("plugin:event|listen"); nothing when this shell does not
// implement it.
std::optional<Result<nlohmann::json>> run_builtin_command(BuiltinHost& host,
                                                          std::string_view command,
                                                          const nlohmann::ordered_json& args);

// The window plug-in's part of the built-in commands (command name without "plugin:window|").
std::optional<Result<nlohmann::json>> run_window_command(GtkWindow* window,
                                                         std::string_view command,
                                                         const nlohmann::ordered_json& args);

// Reading a built-in command's arguments; failures carry the argument error text the page sees.
// Arguments that are no JSON object hold no key: a required key is refused, an optional one is
// left out.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const nlohmann::ordered_json& args)
      : command_(command), args_(args) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::uint64_t> unsigned_number(std::string_view key) const;
  // The value, or null when the key is left out.
  nlohmann::ordered_json any(std::string_view key) const;
  // The value when the key is there and not null.
  const nlohmann::ordered_json* optional(std::string_view key) const;
  Error invalid(std::string_view key, std::string_view message) const;

 private:
  Result<const nlohmann::ordered_json*> required(std::string_view key) const;
  // The value under the key, or null when the key is left out or the arguments are no object.
  const nlohmann::ordered_json* find(std::string_view key) const;

  std::string_view command_;
  const nlohmann::ordered_json& args_;
};

}  // namespace tarnwick::shell
