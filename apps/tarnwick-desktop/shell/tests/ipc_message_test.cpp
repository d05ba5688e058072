/*
 * Unit tests for the text protocol between page and shell. read_ipc_request turns request text
 * into a call id and either a command with ordered arguments or an error. event_delivery,
 * ipc_success and ipc_failure build the JSON texts sent back to the page. The tests pin the exact
 * error texts, where a call id can still be recovered from a bad request, and that payloads and
 * argument order pass through unchanged.
 */
#include "ipc_message.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

TEST(ReadIpcRequest, ReadsCommandAndArgumentsInThePagesOrder) {
  const auto read = read_ipc_request(
      R"({"id":4,"cmd":"coordinator_post","args":{"zeta":1,"alpha":{"y":2,"b":3}}})");
  EXPECT_EQ(read.id, 4);
  ASSERT_TRUE(read.request.has_value());
  EXPECT_EQ(read.request->command, "coordinator_post");
  // Arguments keep the page's member order, so zeta stays before alpha when dumped.
  EXPECT_EQ(read.request->args.dump(), R"({"zeta":1,"alpha":{"y":2,"b":3}})");

  const auto no_args = read_ipc_request(R"({"id":5,"cmd":"get_status"})");
  ASSERT_TRUE(no_args.request.has_value());
  // When "args" is missing, the arguments are an empty object.
  EXPECT_EQ(no_args.request->args, nlohmann::ordered_json::object());

  // A repeated name is read as the page's own JSON.parse reads it: the last value wins.
  const auto repeated = read_ipc_request(R"({"id":1,"id":2,"cmd":"x","args":{"a":1,"b":0,"a":2}})");
  EXPECT_EQ(repeated.id, 2);
  ASSERT_TRUE(repeated.request.has_value());
  EXPECT_EQ(repeated.request->args.dump(), R"({"a":2,"b":0})");
}

TEST(ReadIpcRequest, PassesArgumentsThatAreNoObjectOn) {
  // Commands without keys ignore them; those with keys refuse them themselves.
  for (const char* args : {"null", "[1]", "5", R"("text")"}) {
    const auto read =
        read_ipc_request(std::string(R"({"id":6,"cmd":"get_default_ram_gb","args":)") + args + "}");
    ASSERT_TRUE(read.request.has_value()) << args;
    EXPECT_EQ(read.request->args.dump(), args);
  }
}

TEST(ReadIpcRequest, RefusesMalformedRequestsAndFindsTheirCallIdWhereItLeads) {
  // 200 nested arrays go past the reader's recursion limit, as the case using `deep` expects.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // This body alone is as long as the limit, so the whole request exceeds it; the id 9 is still
  // found because it leads.
  const std::string oversized_body = std::string(kMaxIpcRequestBytes, 'a');
  struct Case {
    std::string text;
    nlohmann::json id;
    std::string error_start;
  };
  // An id is recovered from a failing request only when the text, after whitespace, starts with
  // {"id": followed by an unsigned whole number that ends there. A fraction, a leading zero, a
  // minus sign, a suffix, a string or 2^64 all give null, while 2^64−1 is accepted.
  const Case cases[] = {
      {"not json", nullptr, "invalid IPC request: "},
      {"[1,2]", nullptr, "invalid IPC request: not a JSON object"},
      {R"("text")", nullptr, "invalid IPC request: not a JSON object"},
      {R"({"id":1})", 1, "invalid IPC request: no command name"},
      {R"({"id":1,"cmd":""})", 1, "invalid IPC request: no command name"},
      {R"({"id":1,"cmd":7})", 1, "invalid IPC request: no command name"},
      {R"({"cmd":"x"})", nullptr, "invalid IPC request: no call id"},
      {R"({"id":-1,"cmd":"x"})", nullptr, "invalid IPC request: no call id"},
      {R"({"id":1,"cmd":"x","args":)" + deep + "}", 1,
       "invalid IPC request: recursion limit exceeded"},
      // A lone surrogate, as the page writes text cut inside an emoji.
      {R"({"id":7,"cmd":"start_local_serve","args":{"source":"\ud800"}})", 7,
       "invalid IPC request: lone leading surrogate in hex escape"},
      {R"({"id":8,"cmd":"coordinator_post","args":{"body":{"x":"a\udc00b"}}})", 8,
       "invalid IPC request: invalid unicode code point"},
      {R"({"id":9,"cmd":"coordinator_post","args":{"body":")" + oversized_body + R"("}})", 9,
       "invalid IPC request: larger than 1 MiB"},
      {std::string(kMaxIpcRequestBytes + 1, ' '), nullptr, "invalid IPC request: larger than"},
      // The id is read apart only where it leads, as a whole number that ends there.
      {" \n{ \"id\" : 10 ,\"cmd\":\"x\",\"args\":\"\\ud800\"}", 10, "invalid IPC request: "},
      {R"({"id":11})" + std::string(kMaxIpcRequestBytes, ' '), 11,
       "invalid IPC request: larger than"},
      {R"({"cmd":"x","args":"\ud800","id":12})", nullptr, "invalid IPC request: "},
      {R"({"id":13.5,"cmd":"x","args":"\ud800"})", nullptr, "invalid IPC request: "},
      {R"({"id":014,"cmd":"x"})", nullptr, "invalid IPC request: "},
      {R"({"id":15x,"cmd":"x"})", nullptr, "invalid IPC request: "},
      {R"({"id":-16,"cmd":"x","args":"\ud800"})", nullptr, "invalid IPC request: "},
      {R"({"id":18446744073709551616,"cmd":"x","args":"\ud800"})", nullptr,
       "invalid IPC request: "},
      {R"({"id":18446744073709551615,"cmd":"x","args":"\ud800"})", 18446744073709551615ULL,
       "invalid IPC request: "},
      {R"({"id":"17","cmd":"x","args":"\ud800"})", nullptr, "invalid IPC request: "},
      {R"({"id":18)", nullptr, "invalid IPC request: EOF while parsing"},
  };
  for (const Case& c : cases) {
    const auto read = read_ipc_request(c.text);
    ASSERT_FALSE(read.request.has_value()) << c.text.substr(0, 60);
    EXPECT_TRUE(read.request.error().text().starts_with(c.error_start))
        << read.request.error().text();
    // The id is compared for every case, so failures also check which id the answer would carry.
    EXPECT_EQ(read.id, c.id) << c.text.substr(0, 60);
  }
}

TEST(EventDelivery, CarriesThePayloadAsWritten) {
  const std::string payload = R"({"state":"idle","coordinator_url":"","chip":"M\u00fc","a":[3,1]})";
  const std::string delivery = event_delivery(4, "node-status", 9, payload);
  EXPECT_EQ(delivery,
            R"({"callback":4,"message":{"event":"node-status","id":9,"payload":)" + payload + "}}");
  // The assembled text must still be valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(delivery));
}

TEST(IpcAnswer, CarriesTheResultOrTheErrorText) {
  EXPECT_EQ(nlohmann::json::parse(ipc_success(3, R"({"a":[1,2]})")),
            nlohmann::json::parse(R"({"id":3,"ok":true,"value":{"a":[1,2]}})"));
  // The result text "null" becomes a JSON null value.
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
