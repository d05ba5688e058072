// The arguments of the IPC commands. The input is a command name, a line feed, then the argument
// text; a text that is no JSON stands for a bytes payload. Every reader of that command's
// arguments runs (for another name, every reader on each key of the arguments): a refusal is the
// invalid-args text naming that key and command, and an accepted value, written as the argument
// object again, reads back the same.

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/core/sign_challenge.hpp"
#include "tarnwick/desktop/command_args.hpp"

namespace {

// The arguments as the shell hands them over: members in the page's order.
using json = nlohmann::ordered_json;
using tarnwick::Error;
using tarnwick::ErrorKind;
using tarnwick::Result;
using tarnwick::desktop::ArgumentSlot;
using tarnwick::fuzz::check;

enum class Reader { text, token, any, u64, node_config, login_challenge };

struct CommandArgument {
  std::string_view command;
  std::string_view key;
  Reader reader;
};

// The arguments the commands read, each with the reader its command uses.
constexpr CommandArgument kCommandArguments[] = {
    {"save_config", "cfg", Reader::node_config},
    {"set_ram_limit", "freeMemGb", Reader::u64},
    {"set_active_target", "target", Reader::text},
    {"coordinator_get", "path", Reader::text},
    {"coordinator_get", "token", Reader::token},
    {"coordinator_post", "path", Reader::text},
    {"coordinator_post", "body", Reader::any},
    {"coordinator_post", "token", Reader::token},
    {"connect_account", "accountId", Reader::text},
    {"connect_account", "publicKey", Reader::text},
    {"sign_login_challenge", "challenge", Reader::login_challenge},
    {"start_local_serve", "source", Reader::text},
};

constexpr Reader kEveryReader[] = {Reader::text, Reader::token,       Reader::any,
                                   Reader::u64,  Reader::node_config, Reader::login_challenge};

void check_refusal(const Error& refusal, ArgumentSlot slot) {
  check(refusal.kind() == ErrorKind::invalid_input, "a refusal is invalid input");
  const std::string form =
      fmt::format("invalid args `{}` for command `{}`: ", slot.key, slot.command);
  const std::string& text = refusal.text();
  check(text.starts_with(form), "a refusal names the key and the command");
  check(text.size() > form.size(), "a refusal gives a reason");
}

// The argument object holding only `value` under the slot's key, written and parsed again.
json written_again(ArgumentSlot slot, json value) {
  json args = json::object();
  args[std::string(slot.key)] = std::move(value);
  auto parsed = tarnwick::parse_plain_json(args.dump());
  check(parsed.has_value(), "the written arguments parse");
  return std::move(*parsed);
}

// Reads the slot's argument; on success writes it again and checks it reads back the same.
template <class Value, class Read, class Write>
void check_reader(const json& args, ArgumentSlot slot, Read read, Write write) {
  const Result<Value> value = read(args, slot);
  if (!value) {
    check_refusal(value.error(), slot);
    return;
  }
  const Result<Value> again = read(written_again(slot, write(*value)), slot);
  check(again.has_value() && *again == *value, "an accepted value reads back the same");
}

json token_json(const std::optional<tarnwick::crypto::SecretString>& token) {
  return token ? json(std::string(token->view())) : json();
}

bool same_token(const std::optional<tarnwick::crypto::SecretString>& a,
                const std::optional<tarnwick::crypto::SecretString>& b) {
  return a.has_value() == b.has_value() && (!a || a->view() == b->view());
}

json login_challenge_json(const tarnwick::core::LoginChallenge& challenge) {
  return {{"nonce", challenge.nonce},
          {"message", challenge.message},
          {"recipient", challenge.recipient},
          {"callback_url", challenge.callback_url ? json(*challenge.callback_url) : json()}};
}

void run_reader(const json& args, ArgumentSlot slot, Reader reader) {
  using namespace tarnwick::desktop;
  const auto same = [](const auto& value) { return json(value); };
  switch (reader) {
    case Reader::text:
      return check_reader<std::string>(args, slot, read_text_arg, same);
    case Reader::u64:
      return check_reader<std::uint64_t>(args, slot, read_u64_arg, same);
    case Reader::any:
      return check_reader<json>(args, slot, read_any_arg, same);
    case Reader::node_config:
      return check_reader<tarnwick::core::NodeConfig>(
          args, slot,
          [](const json& a, ArgumentSlot s) {
            return read_record_arg(a, s, tarnwick::core::read_node_config);
          },
          [](const auto& config) {
            return json::parse(tarnwick::core::serialize_node_config(config));
          });
    case Reader::login_challenge:
      return check_reader<tarnwick::core::LoginChallenge>(
          args, slot,
          [](const json& a, ArgumentSlot s) {
            return read_record_arg(a, s, tarnwick::read_json_value<tarnwick::core::LoginChallenge>);
          },
          login_challenge_json);
    case Reader::token: {
      // Not a comparable value: the secret is compared by its text.
      const auto token = read_token_arg(args, slot);
      if (!token) return check_refusal(token.error(), slot);
      const auto again = read_token_arg(written_again(slot, token_json(*token)), slot);
      check(again.has_value() && same_token(*again, *token), "a token reads back the same");
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = tarnwick::fuzz::as_text(data, size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string_view command = input.substr(0, line_end);
  const std::string_view text = input.substr(line_end + 1);
  auto parsed = tarnwick::parse_plain_json(text);
  const json args = parsed ? std::move(*parsed)
                           : json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));

  bool known = false;
  for (const CommandArgument& argument : kCommandArguments) {
    if (argument.command != command) continue;
    known = true;
    run_reader(args, {argument.command, argument.key}, argument.reader);
  }
  if (known) return 0;
  std::vector<std::string> keys = {"value"};
  if (args.is_object()) {
    for (const auto& item : args.items()) keys.push_back(item.key());
  }
  for (const std::string& key : keys) {
    for (const Reader reader : kEveryReader) run_reader(args, {command, key}, reader);
  }
  return 0;
}
