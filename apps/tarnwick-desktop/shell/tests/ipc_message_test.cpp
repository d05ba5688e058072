#include "ipc_message.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

TEST(ReadIpcRequest, ReadsCommandAndArguments) {
  const auto read = read_ipc_request(R"({"id":4,"cmd":"save_config","args":{"cfg":{"city":"x"}}})");
  EXPECT_EQ(read.id, 4);
  ASSERT_TRUE(read.request.has_value());
  EXPECT_EQ(read.request->command, "save_config");
  EXPECT_EQ(read.request->args, nlohmann::json::parse(R"({"cfg":{"city":"x"}})"));

  const auto no_args = read_ipc_request(R"({"id":5,"cmd":"get_status"})");
  ASSERT_TRUE(no_args.request.has_value());
  EXPECT_EQ(no_args.request->args, nlohmann::json::object());
}

TEST(ReadIpcRequest, RefusesMalformedRequests) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    std::string text;
    nlohmann::json id;
    std::string error_start;
  };
  const Case cases[] = {
      {"not json", nullptr, "invalid IPC request: "},
      {"[1,2]", nullptr, "invalid IPC request: not a JSON object"},
      {R"("text")", nullptr, "invalid IPC request: not a JSON object"},
      {R"({"id":1})", 1, "invalid IPC request: no command name"},
      {R"({"id":1,"cmd":""})", 1, "invalid IPC request: no command name"},
      {R"({"id":1,"cmd":7})", 1, "invalid IPC request: no command name"},
      {R"({"cmd":"x"})", nullptr, "invalid IPC request: no call id"},
      {R"({"id":-1,"cmd":"x"})", nullptr, "invalid IPC request: no call id"},
      {R"({"id":1,"cmd":"x","args":[1]})", 1, "invalid IPC request: the arguments are not"},
      {R"({"id":1,"cmd":"x","args":)" + deep + "}", nullptr, "invalid IPC request: "},
      {R"({"id":1,"id":2,"cmd":"x"})", nullptr, "invalid IPC request: "},
      {std::string(kMaxIpcRequestBytes + 1, ' '), nullptr, "invalid IPC request: larger than"},
  };
  for (const Case& c : cases) {
    const auto read = read_ipc_request(c.text);
    ASSERT_FALSE(read.request.has_value()) << c.text.substr(0, 60);
    EXPECT_TRUE(read.request.error().text().starts_with(c.error_start))
        << read.request.error().text();
    EXPECT_EQ(read.id, c.id) << c.text.substr(0, 60);
  }
}

TEST(IpcAnswer, CarriesTheResultOrTheErrorText) {
  EXPECT_EQ(nlohmann::json::parse(ipc_success(3, R"({"a":[1,2]})")),
            nlohmann::json::parse(R"({"id":3,"ok":true,"value":{"a":[1,2]}})"));
  EXPECT_EQ(nlohmann::json::parse(ipc_success(3, "null"))["value"], nullptr);
  EXPECT_EQ(nlohmann::json::parse(ipc_failure(nullptr, "a node is already running — go offline")),
            nlohmann::json::parse(
                R"({"id":null,"ok":false,"error":"a node is already running — go offline"})"));
  // A result that is not JSON cannot break the page's reader.
  const auto bad = nlohmann::json::parse(ipc_success(3, "{\"a\":"));
  EXPECT_EQ(bad["ok"], false);
  EXPECT_EQ(bad["error"], "the command answered with invalid JSON");
  // Bad UTF-8 in an error text is replaced, not thrown on.
  EXPECT_EQ(nlohmann::json::parse(ipc_failure(1, "bad \xff byte"))["error"],
            "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace tarnwick::shell
