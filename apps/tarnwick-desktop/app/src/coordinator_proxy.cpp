#include "tarnwick/desktop/coordinator_proxy.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/core/coordinator_address.hpp"
#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/desktop/http_url.hpp"
#include "tarnwick/home/utf8.hpp"

namespace tarnwick::desktop {
namespace {

// The largest answer body accepted: 1,048,576 bytes pass, one more does not.
constexpr std::size_t kBodyCap = 1'048'576;

constexpr char kUnreachable[] =
    "coordinator unreachable \u2014 is one running? (check the coordinator in Settings)";
constexpr char kTooLarge[] = "coordinator response too large";
constexpr char kBodyFailure[] = "error decoding response body";

enum class Method { get, post };

bool is_success(long status) { return status >= 200 && status <= 299; }
bool is_server_trouble(long status) { return status >= 500 && status <= 599; }

Error failure(std::string text) { return Error::invalid_input(std::move(text)); }

// The text for an exchange that failed before the answer's head arrived.
Error coordinator_error_text(Error error) {
  if (error.code() == HttpFailure::unreachable) return std::move(error).with_context(kUnreachable);
  return error;
}

std::string coordinator_status_text(long status, std::string_view path) {
  if (is_server_trouble(status)) {
    return "the coordinator's stats API is temporarily unavailable (" + std::to_string(status) +
           "). Your node's connection to the pool is separate and unaffected.";
  }
  return std::to_string(status) + " " + std::string(path);
}

// The body as the client read it under kBodyCap, or the too-large or body-failure text.
Result<std::string> read_capped_body(HttpResponse response) {
  if (response.body) return std::move(*response.body);
  Error error = std::move(response.body).error();
  if (error.code() == HttpFailure::body_too_large)
    return std::unexpected(error.with_context(kTooLarge));
  return std::unexpected(error.with_context(kBodyFailure));
}

using Destination = std::array<std::optional<std::string>, 3>;

// Where a request to `url` goes: scheme, host and port as libcurl reads them.
Destination destination_of(CURLU& url) {
  return {url_part(url, CURLUPART_SCHEME), url_part(url, CURLUPART_HOST),
          url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The base is read as the client reads the request URL, so that both name the host alike.
std::optional<Destination> destination_of(const std::string& url) {
  const auto parsed = read_request_url(url);
  if (!parsed) return std::nullopt;
  return destination_of(**parsed);
}

// Judges the request by the URL exactly as the client parsed it for the connection: its host
// must pass the address check, and the path, which is appended as it stands, must not have
// moved the request to another host than the base's.
std::function<std::optional<std::string>(CURLU&)> request_url_check(std::string base,
                                                                    std::string path) {
  return
      [base = std::move(base), path = std::move(path)](CURLU& url) -> std::optional<std::string> {
        const auto whole = url_part(url, CURLUPART_URL);
        if (!whole) return "not a valid URL: " + base + path;
        if (auto refusal = core::check_coordinator_url(*whole)) return refusal;
        if (destination_of(base) != destination_of(url)) {
          return "refusing a coordinator path that leads to another address: " + path;
        }
        return std::nullopt;
      };
}

// The answer as one plain JSON value, written again in the order the coordinator gave.
Result<std::string> json_answer(const std::string& body) {
  auto value = parse_plain_json(body);
  if (!value) return std::unexpected(std::move(value).error());
  return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

boost::asio::awaitable<Result<std::string>> coordinator_request(
    std::shared_ptr<HttpClient> client, Method method, std::string path,
    std::optional<nlohmann::ordered_json> body, std::optional<crypto::SecretString> token) {
  auto target = core::read_active_target();
  if (!target) co_return std::unexpected(std::move(target).error());
  auto base = core::api_base_for_target(*target);
  if (!base) co_return std::unexpected(std::move(base).error());
  if (auto refusal = core::check_coordinator_url(*base)) {
    co_return std::unexpected(failure(std::move(*refusal)));
  }

  HttpRequest request;
  request.method = method == Method::get ? "GET" : "POST";
  request.url = *base + path;
  request.max_body_bytes = kBodyCap;
  request.url_check = request_url_check(*base, path);
  // Only a refused POST has a body worth showing; a server failure's body is never read.
  request.read_body = [method](long status) {
    return is_success(status) || (method == Method::post && !is_server_trouble(status));
  };
  if (body) {
    request.body = body->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    request.headers.emplace_back("Content-Type: application/json");
  }
  if (token) {
    crypto::SecretString header("Authorization: Bearer ");
    header.append(token->view());
    request.headers.push_back(std::move(header));
  }

  auto response = co_await client->send(std::move(request));
  if (!response) co_return std::unexpected(coordinator_error_text(std::move(response).error()));
  const long status = response->status;

  if (is_success(status)) {
    auto text = read_capped_body(std::move(*response));
    if (!text) co_return std::unexpected(std::move(text).error());
    co_return json_answer(*text);
  }
  if (method == Method::post && !is_server_trouble(status)) {
    // The coordinator explains a refused POST in its body; an unreadable body counts as none.
    auto text = read_capped_body(std::move(*response));
    if (text && !text->empty()) co_return std::unexpected(failure(home::to_utf8_lossy(*text)));
  }
  co_return std::unexpected(failure(coordinator_status_text(status, path)));
}

}  // namespace

boost::asio::awaitable<Result<std::string>> coordinator_get(
    const AppState& state, std::string path, std::optional<crypto::SecretString> token) {
  return coordinator_request(state.client, Method::get, std::move(path), std::nullopt,
                             std::move(token));
}

boost::asio::awaitable<Result<std::string>> coordinator_post(
    const AppState& state, std::string path, nlohmann::ordered_json body,
    std::optional<crypto::SecretString> token) {
  return coordinator_request(state.client, Method::post, std::move(path), std::move(body),
                             std::move(token));
}

}  // namespace tarnwick::desktop
