/*
 * Routes a page invocation to its command entry and runs it. The node-and-serve table is searched
 * before the service table, so a name in both goes to the first. invoke_handler spawns the
 * command's coroutine on the executor, and its completion settles the reply exactly once: resolved
 * with the answer, or rejected with the error's text or a fixed fault text.
 */
#include <boost/asio/co_spawn.hpp>
#include <exception>
#include <utility>

#include "tarnwick/desktop/commands.hpp"

namespace tarnwick::desktop {

namespace {

// What the page sees when a command ends by a fault instead of an answer.
constexpr char kCommandFaultText[] = "the command failed unexpectedly";

const CommandEntry* find_in(std::span<const CommandEntry> table, std::string_view name) {
  for (const CommandEntry& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

const CommandEntry* find_command(std::string_view name) {
  if (const CommandEntry* entry = find_in(node_and_serve_commands(), name)) return entry;
  return find_in(service_commands(), name);
}

bool invoke_handler(shell::Shell& shell, std::shared_ptr<const AppState> state,
                    const boost::asio::any_io_executor& executor, shell::Invocation& invocation) {
  const CommandEntry* entry = find_command(invocation.command);
  // An unknown name returns false with the invocation's arguments and reply left untouched.
  if (entry == nullptr) return false;
  // The arguments and state move into the coroutine and the reply into the completion handler, so
  // the invocation no longer holds them after this call.
  boost::asio::co_spawn(
      executor, entry->body(CommandContext{shell, std::move(state)}, std::move(invocation.args)),
      [reply = std::move(invocation.reply)](std::exception_ptr fault,
                                            CommandOutcome outcome) mutable {
        if (fault) {
          // An exception's own text is not passed to the page; it sees only the fixed fault text.
          reply.reject(kCommandFaultText);
        } else if (outcome) {
          reply.resolve(std::move(*outcome));
        } else {
          reply.reject(outcome.error().text());
        }
      });
  return true;
}

}  // namespace tarnwick::desktop
