#include "coordinator_server.hpp"

#include <cstdio>

#include "pool_simulation.hpp"
#include "sign_in.hpp"
#include "tarnwick/standin/bearer_token.hpp"
#include "tarnwick/standin/http_server.hpp"

namespace tarnwick::standin {
namespace {

using nlohmann::json;

// The city the geolocation lookup reports for every caller.
constexpr std::string_view geolocated_city = "Amsterdam";

void answer_json(httplib::Response& response, const json& value) {
  response.set_content(value.dump(), "application/json");
}

void answer_text(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

int run_coordinator(const ListenAddress& address) {
  httplib::Server server;
  // This recipient string goes out in every challenge, and every login must echo it back.
  SignIn sign_in("tarnwick-coordinator");
  const Clock::time_point started = Clock::now();
  // Seconds since start, as a double; each simulated figure is a function of this value.
  const auto uptime = [started] {
    return std::chrono::duration<double>(Clock::now() - started).count();
  };

  server.Get("/v1/observability/fleet/summary",
             [&](const httplib::Request&, httplib::Response& response) {
               answer_json(response, fleet_summary(uptime()));
             });
  server.Get("/v1/observability/fleet/geo",
             [&](const httplib::Request&, httplib::Response& response) {
               answer_json(response, fleet_geo(uptime()));
             });
  server.Get("/v1/observability/jobs/list",
             [&](const httplib::Request&, httplib::Response& response) {
               answer_json(response, jobs_list(uptime()));
             });
  server.Get("/v1/observability/earnings/mine",
             [&](const httplib::Request& request, httplib::Response& response) {
               const auto token = bearer_token(request);
               // A missing header and a token that was never issued both end in the same 401.
               const auto earnings = token ? sign_in.earnings(*token, Clock::now()) : std::nullopt;
               if (!earnings) {
                 answer_text(response, 401, "sign in first: missing or unknown access token");
                 return;
               }
               answer_json(response, *earnings);
             });
  server.Post("/v1/auth/challenge", [&](const httplib::Request&, httplib::Response& response) {
    answer_json(response, sign_in.issue_challenge(Clock::now()));
  });
  server.Post("/v1/auth/login", [&](const httplib::Request& request, httplib::Response& response) {
    // Parsing with exceptions off turns bad JSON into a discarded value. read_login refuses that
    // as not an object, so a malformed body gets a 400.
    const json body = json::parse(request.body, nullptr, false);
    const auto result = sign_in.login(body, Clock::now());
    if (!result) {
      answer_text(response, result.error().status, result.error().text);
      return;
    }
    answer_json(response, *result);
  });
  server.Get("/json/", [](const httplib::Request&, httplib::Response& response) {
    answer_json(response, {{"city", geolocated_city}});
  });

  const auto port = bind_http_server(server, address);
  if (!port) {
    std::fprintf(stderr, "tarnwick-coordinator-standin: cannot listen on %s:%u\n",
                 address.host.c_str(), address.port);
    return 1;
  }
  // scripts/run reads this line to learn the port it asked the system for.
  std::printf("tarnwick-coordinator-standin: listening on http://%s:%u\n", address.host.c_str(),
              *port);
  // Flushing makes the announcement visible at once when stdout is a pipe, before the blocking
  // listen starts.
  std::fflush(stdout);
  server.listen_after_bind();
  return 1;
}

}  // namespace tarnwick::standin
