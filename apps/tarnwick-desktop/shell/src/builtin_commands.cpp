/*
 * Runs the shell's own "plugin:<plugin>|<command>" IPC calls. run_builtin_command splits the name
 * and dispatches to the event, app, window and shell groups. Each group answers nullopt for a name
 * it does not handle, an error for bad arguments, or the JSON result. ArgumentReader wraps the
 * page's arguments, and a missing or wrongly typed key becomes an invalid-input error naming both
 * the key and the command.
 */
#include "builtin_commands.hpp"

#include <gio/gio.h>

#include <string>

#include "ipc_message.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::shell {

namespace {

using CommandResult = std::optional<Result<nlohmann::json>>;

// For example "invalid args `path` for command `open`: expected a string".
std::string fmt_invalid(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

// A missing or null target gives a default EventTarget, as does kind "Any". Any other kind needs a
// text label, which becomes the target. A value that is not an object, or lacks a text kind, is
// refused.
Result<EventTarget> read_target(const ArgumentReader& reader, std::string_view key) {
  const nlohmann::ordered_json* target = reader.optional(key);
  if (target == nullptr) return EventTarget{};
  if (!target->is_object() || !target->contains("kind") || !(*target)["kind"].is_string()) {
    return std::unexpected(reader.invalid(key, "expected an object with a text `kind`"));
  }
  if ((*target)["kind"] == "Any") return EventTarget{};
  const auto label = target->find("label");
  if (label == target->end() || !label->is_string()) {
    return std::unexpected(reader.invalid(key, "expected `kind` \"Any\" or a text `label`"));
  }
  return EventTarget{label->get<std::string>()};
}

// Only a present text name is checked against valid_event_name; a missing or non-text event
// returns the reader's own error.
Result<std::string> read_event_name(const ArgumentReader& reader) {
  auto name = reader.text("event");
  if (name && !valid_event_name(*name)) {
    return std::unexpected(
        reader.invalid("event", "event names hold only letters, digits, `-`, `/`, `:` and `_`"));
  }
  return name;
}

// Keys are read in a fixed order, so the first bad key is the one reported. listen answers with
// the value events().listen returns; unlisten, emit and emit_to answer null.
CommandResult run_event_command(BuiltinHost& host, std::string_view command,
                                const nlohmann::ordered_json& args) {
  const ArgumentReader reader(command, args);
  if (command == "listen") {
    auto event = read_event_name(reader);
    if (!event) return std::unexpected(event.error());
    auto target = read_target(reader, "target");
    if (!target) return std::unexpected(target.error());
    auto handler = reader.unsigned_number("handler");
    if (!handler) return std::unexpected(handler.error());
    return nlohmann::json(host.events().listen(std::move(*event), std::move(*target), *handler));
  }
  if (command == "unlisten") {
    auto event = read_event_name(reader);
    if (!event) return std::unexpected(event.error());
    auto event_id = reader.unsigned_number("eventId");
    if (!event_id) return std::unexpected(event_id.error());
    host.events().unlisten(*event, *event_id);
    return nlohmann::json(nullptr);
  }
  if (command == "emit" || command == "emit_to") {
    auto event = read_event_name(reader);
    if (!event) return std::unexpected(event.error());
    // Plain emit keeps the default target, the same value read_target gives for "Any"; only
    // emit_to reads "target".
    EventTarget target;
    if (command == "emit_to") {
      auto read = read_target(reader, "target");
      if (!read) return std::unexpected(read.error());
      target = std::move(*read);
    }
    // A missing payload is sent as JSON null.
    host.deliver_event(*event, target, to_json_text(reader.any("payload")));
    return nlohmann::json(nullptr);
  }
  return std::nullopt;
}

// Answers only from the compiled-in context; the call's arguments are not read.
CommandResult run_app_command(BuiltinHost& host, std::string_view command) {
  const AppContext& context = host.context();
  if (command == "name") return nlohmann::json(context.package_info.name);
  if (command == "version") return nlohmann::json(context.config.version);
  if (command == "identifier") return nlohmann::json(context.config.identifier);
  if (command == "shell_version") return nlohmann::json(TARNWICK_SHELL_VERSION);
  // The program runs from its build folder, not from an installer's bundle.
  if (command == "bundle_type") return nlohmann::json(nullptr);
  if (command == "supports_multiple_windows") return nlohmann::json(true);
  return std::nullopt;
}

bool openable_link(std::string_view link) {
  const bool allowed_scheme = link.starts_with("http://") || link.starts_with("https://") ||
                              link.starts_with("mailto:") || link.starts_with("tel:");
  return allowed_scheme && g_uri_is_valid(std::string(link).c_str(), G_URI_FLAGS_NONE, nullptr);
}

CommandResult run_shell_command(std::string_view command, const nlohmann::ordered_json& args) {
  // "open" is the only command in this group.
  if (command != "open") return std::nullopt;
  const ArgumentReader reader(command, args);
  auto path = reader.text("path");
  if (!path) return std::unexpected(path.error());
  if (!openable_link(*path)) {
    return std::unexpected(
        reader.invalid("path", "only http, https, mailto and tel links can be opened"));
  }
  // Always the system's default handler: the page cannot pick the program.
  GError* error = nullptr;
  // GLib may fail without setting an error; the text then ends with "no handler". g_clear_error
  // frees it either way.
  if (!g_app_info_launch_default_for_uri(path->c_str(), nullptr, &error)) {
    std::string text = "cannot open the link: ";
    text += error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return std::unexpected(Error::invalid_input(std::move(text)));
  }
  return nlohmann::json(nullptr);
}

}  // namespace

// For a non-object argument value, find gives null, so any and optional treat every key as absent.
const nlohmann::ordered_json* ArgumentReader::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  const auto found = args_.find(key);
  return found == args_.end() ? nullptr : &*found;
}

// The object check comes first, so a non-object gets kArgumentsNotAnObject rather than a
// missing-key error.
Result<const nlohmann::ordered_json*> ArgumentReader::required(std::string_view key) const {
  if (!args_.is_object()) return std::unexpected(invalid(key, kArgumentsNotAnObject));
  const nlohmann::ordered_json* value = find(key);
  if (value == nullptr) {
    return std::unexpected(invalid(
        key, "command " + std::string(command_) + " missing required key " + std::string(key)));
  }
  return value;
}

Result<std::string> ArgumentReader::text(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(invalid(key, "expected a string"));
  return (*value)->get<std::string>();
}

Result<std::uint64_t> ArgumentReader::unsigned_number(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  // Negative integers and floats fail here: both -1 and 3.0 give "expected an unsigned integer".
  if (!(*value)->is_number_unsigned()) {
    return std::unexpected(invalid(key, "expected an unsigned integer"));
  }
  return (*value)->get<std::uint64_t>();
}

// Copies the value; an absent key and an explicit null both give null.
nlohmann::ordered_json ArgumentReader::any(std::string_view key) const {
  const nlohmann::ordered_json* value = find(key);
  return value == nullptr ? nlohmann::ordered_json(nullptr) : *value;
}

// Absent and explicit null both give nullptr, which read_target takes as "any target".
const nlohmann::ordered_json* ArgumentReader::optional(std::string_view key) const {
  const nlohmann::ordered_json* value = find(key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

Error ArgumentReader::invalid(std::string_view key, std::string_view message) const {
  return Error::invalid_input(fmt_invalid(key, command_, message));
}

// "plugin:event|listen" gives plugin "event" and command "listen"; the split is at the first bar,
// so any later bars stay in the command. nullopt comes back for a name without the prefix, without
// a bar, or with an unknown plugin, and also when the group does not know the command.
std::optional<Result<nlohmann::json>> run_builtin_command(BuiltinHost& host,
                                                          std::string_view command,
                                                          const nlohmann::ordered_json& args) {
  constexpr std::string_view prefix = "plugin:";
  if (!command.starts_with(prefix)) return std::nullopt;
  const auto rest = command.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const auto plugin = rest.substr(0, bar);
  const auto name = rest.substr(bar + 1);
  if (plugin == "event") return run_event_command(host, name, args);
  if (plugin == "app") return run_app_command(host, name);
  if (plugin == "window") return run_window_command(host.main_window(), name, args);
  if (plugin == "shell") return run_shell_command(name, args);
  return std::nullopt;
}

}  // namespace tarnwick::shell
