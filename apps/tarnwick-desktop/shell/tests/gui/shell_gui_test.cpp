/*
 * Runs end-to-end GUI tests of the desktop shell with a real web view and main loop. BridgeTest
 * installs an invoke hook that answers a handful of test commands in different ways: at once, from
 * another thread, by rejecting, by dropping or holding the reply, or by throwing. For any other
 * command the hook returns false, so the shell handles it. The tests drive the page through
 * run_js, emit events from the test or from worker threads, and check what the page received.
 * Further cases cover the content policy, navigation, the tray and how the program exits.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "gui_fixture.hpp"
#include "tarnwick/desktop/app_context.hpp"

namespace tarnwick::shell::testing {
namespace {

using nlohmann::json;

// Invokes each call in turn and gives what each one settled with.
std::string settle_all(const json& calls) {
  // The calls are embedded as a JSON array literal and awaited one after another, so the results
  // keep their order. For example, [["echo",{}],["nope",{}]] settles as [{ok:{}},{error:"Command
  // nope not found"}].
  return "const out = [];"
         "for (const [cmd, args] of " +
         calls.dump() +
         ") {"
         "  try { out.push({ok: await window.__TARNWICK_IPC__.invoke(cmd, args)}); }"
         "  catch (e) { out.push({error: e}); }"
         "}"
         "return out;";
}

class BridgeTest : public ShellGuiTest {
 protected:
  void SetUp() override {
    // Returning true means the hook took the call; returning false lets the shell answer, which
    // gives "Command … not found" for unknown names.
    hooks.invoke = [this](Shell&, Invocation& call) {
      if (call.command == "echo") {
        // resolve takes JSON text, so dumping the arguments echoes them back unchanged.
        call.reply.resolve(call.args.dump());
      } else if (call.command == "echo_later") {
        // The reply is moved into a worker thread and resolved there, away from the main loop. The
        // thread is kept in `threads` so that TearDown joins it.
        threads.emplace_back([reply = std::move(call.reply), args = call.args]() mutable {
          reply.resolve(args.dump());
        });
      } else if (call.command == "fail") {
        // The rejection text reaches the page verbatim as the error.
        call.reply.reject("a node is already running — go offline first");
      } else if (call.command == "drop") {
        // The reply is dropped unanswered.
      } else if (call.command == "hold") {
        // The reply stays unanswered in `held`. held_count lets a test wait until the hook has
        // actually run.
        held = std::move(call.reply);
        ++held_count;
      } else if (call.command == "throw") {
        // The exception does not reach the page; the page gets the generic text "the command
        // failed unexpectedly".
        throw std::runtime_error("boom");
      } else {
        return false;
      }
      return true;
    };
  }

  // Filled only by the "hold" command; the reload test moves the reply out to answer it late.
  std::optional<Reply> held;
  int held_count = 0;
};

TEST_F(BridgeTest, OwnCommandsRoundTripFromAnyThread) {
  start_app();
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo', {n: 1, s: 'ü'});"),
            json::parse(R"({"n":1,"s":"ü"})"));
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo_later', {x: [1, 2]});"),
            json::parse(R"({"x":[1,2]})"));
  // Undefined arguments reach the hook as an empty object, so the echo gives {}.
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo', undefined);"),
            json::object());
}

TEST_F(BridgeTest, RefusalsCarryTheirTexts) {
  start_app();
  // Unknown names and a name that differs only in case are "not found". Some plugin commands are
  // refused by the ACL. The menu plugin is not known at all. Arguments of open and listen are
  // checked before anything runs.
  const json calls = json::array({
      json::array({"nope", json::object()}),
      json::array({"Echo", json::object()}),
      json::array({"plugin:window|close", json::object()}),
      json::array({"plugin:window|set_size", json::object()}),
      json::array({"plugin:shell|execute", json::object()}),
      json::array({"plugin:menu|new", json::object()}),
      json::array({"fail", json::object()}),
      json::array({"drop", json::object()}),
      json::array({"throw", json::object()}),
      json::array({"plugin:shell|open", {{"path", "file:///etc/passwd"}}}),
      json::array({"plugin:shell|open", {{"path", "javascript:alert(1)"}}}),
      json::array({"plugin:event|listen", {{"event", "bad name"}, {"handler", 1}}}),
      json::array({"plugin:event|listen", {{"event", "x"}}}),
  });
  // The expected texts are exact, including which argument key the refusal names.
  EXPECT_EQ(run_js(settle_all(calls)), json::parse(R"([
    {"error": "Command nope not found"},
    {"error": "Command Echo not found"},
    {"error": "Command plugin:window|close not allowed by ACL"},
    {"error": "Command plugin:window|set_size not allowed by ACL"},
    {"error": "Command plugin:shell|execute not allowed by ACL"},
    {"error": "Command plugin:menu|new not found"},
    {"error": "a node is already running — go offline first"},
    {"error": "the command ended without an answer"},
    {"error": "the command failed unexpectedly"},
    {"error": "invalid args `path` for command `open`: only http, https, mailto and tel links can be opened"},
    {"error": "invalid args `path` for command `open`: only http, https, mailto and tel links can be opened"},
    {"error": "invalid args `event` for command `listen`: event names hold only letters, digits, `-`, `/`, `:` and `_`"},
    {"error": "invalid args `handler` for command `listen`: command listen missing required key handler"}
  ])"));
}

TEST_F(BridgeTest, AppAndWindowCommandsAnswer) {
  start_app();
  // With no label, the window commands act on the one window, "main". Hide makes is_visible false;
  // show and set_focus make it true again. The label "other" finds no window.
  const json calls = json::array({
      json::array({"plugin:app|name", json::object()}),
      json::array({"plugin:app|version", json::object()}),
      json::array({"plugin:app|identifier", json::object()}),
      json::array({"plugin:window|title", json::object()}),
      json::array({"plugin:window|is_visible", {{"label", "main"}}}),
      json::array({"plugin:window|get_all_windows", json::object()}),
      json::array({"plugin:window|hide", json::object()}),
      json::array({"plugin:window|is_visible", json::object()}),
      json::array({"plugin:window|show", json::object()}),
      json::array({"plugin:window|set_focus", json::object()}),
      json::array({"plugin:window|is_visible", json::object()}),
      json::array({"plugin:window|title", {{"label", "other"}}}),
  });
  EXPECT_EQ(run_js(settle_all(calls)), json::parse(R"([
    {"ok": "Tarnwick"}, {"ok": "0.0.1"}, {"ok": "com.tarnwick.desktop.app"}, {"ok": "Tarnwick"},
    {"ok": true}, {"ok": ["main"]}, {"ok": null}, {"ok": false}, {"ok": null}, {"ok": null},
    {"ok": true}, {"error": "window not found"}
  ])"));
  const json size =
      run_js("return await window.__TARNWICK_IPC__.invoke('plugin:window|inner_size', {});");
  // The inner size is checked only against lower bounds, not exact values.
  EXPECT_GE(size["width"].get<int>(), 880);
  EXPECT_GE(size["height"].get<int>(), 600);
}

TEST_F(BridgeTest, EventsReachTheListenersCallbackUntilUnlisten) {
  start_app();
  // Two page callbacks are registered, and each is tied to one event with target Any. The script
  // returns the listener id of node-status.
  const json ids = run_js(R"(
    const ipc = window.__TARNWICK_IPC__;
    window.__got = [];
    const handler = ipc.registerCallback((m) => window.__got.push(m));
    const probe = ipc.registerCallback((m) => window.__got.push(m));
    const id = await ipc.invoke("plugin:event|listen", {event: "node-status", target: {kind: "Any"}, handler});
    await ipc.invoke("plugin:event|listen", {event: "probe", target: {kind: "Any"}, handler: probe});
    return id;)");
  ASSERT_TRUE(ids.is_number_unsigned());
  // Emitting from a worker thread checks that a delivery made off the main thread still reaches
  // the page.
  threads.emplace_back([this] { app->emit("node-status", R"({"state":"idle"})"); });
  // Each run_js inside the condition also pumps the loop, which lets the delivery arrive.
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 1; }));
  EXPECT_EQ(run_js("return window.__got[0];"),
            (json{{"event", "node-status"}, {"id", ids}, {"payload", {{"state", "idle"}}}}));

  run_js(
      "await window.__TARNWICK_IPC__.invoke('plugin:event|unlisten', {event: 'node-status', "
      "eventId: " +
      ids.dump() + "});");
  // After the unlisten, this emit reaches no one. Of the probe emits, only "[1]" arrives, because
  // text that is not JSON is never delivered; the count therefore reaches exactly 2.
  app->emit("node-status", "null");
  app->emit("probe", "[1]");
  app->emit("probe", "not json");  // dropped
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 2; }));
  EXPECT_EQ(run_js("return window.__got[1].event;"), "probe");
  EXPECT_EQ(run_js("return window.__got[1].payload;"), json::array({1}));

  // The page's own emit goes through the same listeners.
  run_js(
      "await window.__TARNWICK_IPC__.invoke('plugin:event|emit', {event: 'probe', payload: 5});");
  // The page's emit payload 5 is delivered as the third entry.
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 3; }));
  EXPECT_EQ(run_js("return window.__got[2].payload;"), 5);
}

TEST_F(BridgeTest, StateEventsReachThePageAsTheNewestPayloadOnly) {
  // emit_state coalesces: the 1000 calls made before the loop runs give one delivery carrying
  // n=999. Together with 3 plain probes that makes 4 entries. A later state emit then becomes the
  // 5th.
  start_app();
  run_js(R"(
    const ipc = window.__TARNWICK_IPC__;
    window.__got = [];
    const handler = ipc.registerCallback((m) => window.__got.push([m.event, m.payload]));
    await ipc.invoke("plugin:event|listen", {event: "node-status", target: {kind: "Any"}, handler});
    await ipc.invoke("plugin:event|listen", {event: "probe", target: {kind: "Any"}, handler});)");
  // Nothing reaches the page before the loop runs again, so the burst is one delivery.
  for (int n = 0; n < 1000; ++n) app->emit_state("node-status", json{{"n", n}}.dump());
  // Plain events are never merged.
  for (int n = 0; n < 3; ++n) app->emit("probe", std::to_string(n));
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 4; }));
  app->emit_state("node-status", R"({"n":1000})");
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 5; }));
  const json got = run_js("return window.__got;");
  // The state emitted after the burst is delivered last.
  EXPECT_EQ(got[4], json::array({"node-status", {{"n", 1000}}}));
  std::vector<json> status, probes;
  // Entries are split by event name, so only the order within each kind is asserted, not how the
  // two kinds interleave.
  for (const json& entry : got) (entry[0] == "probe" ? probes : status).push_back(entry[1]);
  // Of the burst, only n=999 arrived; states 0 to 998 were replaced before delivery.
  EXPECT_EQ(status, (std::vector<json>{{{"n", 999}}, {{"n", 1000}}}));
  EXPECT_EQ(probes, (std::vector<json>{0, 1, 2}));
}

TEST_F(BridgeTest, BadPageInputGetsAnErrorAnswer) {
  // The raw messages go to the message handler from the "tarnwick-ipc" world, and each answer is
  // JSON text to parse. The inputs are: not JSON, an array, no command, a lone surrogate, 5000
  // levels of nesting, a string of 2 MiB, a number, and an object instead of text.
  start_app();
  // Straight to the shell's handler, past the page's well-behaved bridge.
  const json answers = run_js(R"(
    const send = (m) => window.webkit.messageHandlers.tarnwick.postMessage(m);
    const out = [];
    for (const m of ["nope", "[]", '{"id":1}', '{"cmd":"echo","args":"\\ud800","id":2}',
                     '{"id":3,"cmd":"echo","args":' + "[".repeat(5000) + "]".repeat(5000) + "}",
                     '{"id":4,"cmd":"echo","args":{"x":"' + "a".repeat(2 << 20) + '"}}',
                     42, {cmd: "echo"}]) {
      out.push(JSON.parse(await send(m)));
    }
    return out;)",
                              "tarnwick-ipc");
  ASSERT_TRUE(answers.is_array());
  ASSERT_EQ(answers.size(), 8u);
  // An id is found where the request leads with it, also when the rest cannot be read.
  const json expected_ids = json::array({nullptr, nullptr, 1, nullptr, 3, 4, nullptr, nullptr});
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i]["ok"], false) << i;
    EXPECT_EQ(answers[i]["id"], expected_ids[i]) << i;
    EXPECT_TRUE(answers[i]["error"].get<std::string>().starts_with("invalid IPC request: ")) << i;
  }
  // The bridge still works afterwards.
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo', {});"), json::object());
}

TEST_F(BridgeTest, UnreadableCallsOfThePageAreAnsweredWithAnError) {
  start_app();
  // Text cut inside an emoji leaves a lone surrogate, which JSON.stringify writes as an escape
  // that the shell's reader refuses; a request over 1 MiB is refused unread.
  const json settled = run_js(R"(
    const ipc = window.__TARNWICK_IPC__;
    const calls = [
      ["echo", {source: "\ud800"}],
      ["echo", {unused: "\ud83d"}],
      ["echo", {path: "/v1/x", body: {x: "a\udc00b"}}],
      ["echo", {path: "/v1/x", body: {x: "a".repeat(1100000)}}],
      ["plugin:event|emit", {event: "probe", payload: "\udfff"}],
    ];
    const out = [];
    for (const [cmd, args] of calls) {
      const timeout = new Promise((r) => setTimeout(() => r({hang: true}), 5000));
      out.push(await Promise.race([
        ipc.invoke(cmd, args).then((ok) => ({ok}), (error) => ({error})), timeout]));
    }
    return out;)");
  ASSERT_TRUE(settled.is_array());
  ASSERT_EQ(settled.size(), 5u);
  // These are prefixes, checked with starts_with, so any detail after them may vary.
  const std::string expected[] = {
      "invalid IPC request: lone leading surrogate in hex escape",
      "invalid IPC request: lone leading surrogate in hex escape",
      "invalid IPC request: invalid unicode code point",
      "invalid IPC request: larger than 1 MiB",
      "invalid IPC request: invalid unicode code point",
  };
  for (std::size_t i = 0; i < settled.size(); ++i) {
    ASSERT_TRUE(settled[i].contains("error")) << i << ": " << settled[i];
    EXPECT_TRUE(settled[i]["error"].get<std::string>().starts_with(expected[i]))
        << i << ": " << settled[i];
  }
}

TEST_F(BridgeTest, ArgumentsOfAnyKindReachTheProgramInThePagesOrder) {
  start_app();
  // JSON.stringify in the page: what the program got, written back, must be what the page sent.
  EXPECT_EQ(run_js(R"(
    const ipc = window.__TARNWICK_IPC__;
    const out = [];
    for (const args of [null, [1], 5, "text", {zeta: 1, alpha: {y: 2, b: 3}, m: [{k: 1, a: 2}]}]) {
      out.push(JSON.stringify(await ipc.invoke("echo", args)) === JSON.stringify(args));
    }
    return out;)"),
            json::array({true, true, true, true, true}));
  // Built-in commands: those without keys ignore the arguments, the others refuse them.
  const json calls = json::array({
      json::array({"plugin:app|name", 5}),
      json::array({"plugin:window|is_visible", json::array({1})}),
      json::array({"plugin:event|listen", "text"}),
      json::array({"plugin:event|unlisten", nullptr}),
  });
  // name and is_visible take no keys, so 5 and [1] are ignored. listen and unlisten need an
  // object, and their refusal names their first key, `event`.
  EXPECT_EQ(run_js(settle_all(calls)), json::parse(R"([
    {"ok": "Tarnwick"},
    {"ok": true},
    {"error": "invalid args `event` for command `listen`: the arguments are not a JSON object"},
    {"error": "invalid args `event` for command `unlisten`: the arguments are not a JSON object"}
  ])"));
}

TEST_F(BridgeTest, EventPayloadsKeepTheirMemberOrder) {
  start_app();
  run_js(R"(
    const ipc = window.__TARNWICK_IPC__;
    window.__got = [];
    const handler = ipc.registerCallback((m) => window.__got.push(JSON.stringify(m.payload)));
    await ipc.invoke("plugin:event|listen", {event: "node-status", target: {kind: "Any"}, handler});
    await ipc.invoke("plugin:event|listen", {event: "probe", target: {kind: "Any"}, handler});)");
  // This text is emitted as the state payload and must reach the page with its members in this
  // exact order.
  const std::string status =
      R"({"state":"offline","coordinator_url":"","identity_pubkey_hex":"","chip":"",)"
      R"("city":null,"free_mem_bytes":0,"job":null,"telemetry":null,"updated_unix_ms":0})";
  // Both emits run on a worker thread, which TearDown joins.
  threads.emplace_back([this, status] {
    app->emit_state("node-status", status);
    app->emit("probe", R"({"zeta":1,"alpha":{"y":2,"b":"\u00fc"}})");
  });
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 2; }));
  run_js(
      "await window.__TARNWICK_IPC__.invoke('plugin:event|emit', "
      "{event: 'probe', payload: {zeta: 1, alpha: {y: 2}}}); return 0;");
  ASSERT_TRUE(pump_until([&] { return run_js("return window.__got.length;") == 3; }));
  const json got = run_js("return window.__got;");
  std::vector<std::string> payloads(got.begin(), got.end());
  std::sort(payloads.begin(), payloads.end());  // the state event and the plain one may cross
  EXPECT_EQ(payloads, (std::vector<std::string>{R"({"state":"offline","coordinator_url":"",)"
                                                R"("identity_pubkey_hex":"","chip":"","city":null,)"
                                                R"("free_mem_bytes":0,"job":null,"telemetry":null,)"
                                                R"("updated_unix_ms":0})",
                                                R"({"zeta":1,"alpha":{"y":2,"b":"ü"}})",
                                                R"({"zeta":1,"alpha":{"y":2}})"}));
}

TEST_F(BridgeTest, AnswerAfterReloadIsDroppedAndTheNewPageWorks) {
  start_app();
  // The call is left pending; waiting on held_count makes sure the hook stored the reply before
  // the reload.
  run_js("window.__TARNWICK_IPC__.invoke('hold', {}); return 0;");
  ASSERT_TRUE(pump_until([&] { return held_count == 1; }));
  webkit_web_view_reload(app->web_view());
  wait_for_page();
  // The stale reply is resolved after the reload from another thread; the new page must not be
  // disturbed by it.
  threads.emplace_back([reply = std::move(*held)]() mutable { reply.resolve("\"late\""); });
  // This drops the moved-from Reply that is still inside the optional.
  held.reset();
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo', {after: true});"),
            json::parse(R"({"after":true})"));
}

TEST_F(BridgeTest, PolicyBlocksInlineScriptsAndOtherPorts) {
  start_app();
  // The bundle itself ran: the web UI draws into its root (React renders after the load ends).
  EXPECT_EQ(run_js(R"(
    const root = document.getElementById("root");
    for (let i = 0; i < 500 && root.childElementCount === 0; i++) {
      await new Promise((r) => setTimeout(r, 20));
    }
    return root.childElementCount > 0;)"),
            true);
  // An injected inline script must not run, so the flag is still unset after 50 ms.
  EXPECT_EQ(run_js(R"(
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true;";
    document.head.appendChild(s);
    await new Promise((r) => setTimeout(r, 50));
    return window.__inlineRan === true;)"),
            false);

  // A non-blocking listening socket on loopback. Port 0 from the zeroed address lets the kernel
  // pick a free port, which getsockname then reads.
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  // The fetch to another local port must fail in the page.
  EXPECT_EQ(run_js("try { await fetch('http://127.0.0.1:" + std::to_string(port) +
                   "/'); return 'sent'; } catch (e) { return 'refused'; }"),
            "refused");
  // A non-blocking accept that fails with EAGAIN shows that no connection was ever queued, so the
  // request was refused before any connection was made.
  EXPECT_EQ(::accept(server, nullptr, nullptr), -1);  // nothing ever connected
  EXPECT_EQ(errno, EAGAIN);
  ::close(server);
}

TEST_F(BridgeTest, PageIsServedWithThePolicyAndTheBundleHash) {
  start_app();
  // The CSP header must allow scripts from 'self' plus the first hash recorded for /index.html;
  // hashes[0] assumes at least one exists.
  const json policy = run_js(
      "const r = await fetch('/index.html'); return r.headers.get('content-security-policy');");
  ASSERT_TRUE(policy.is_string());
  const auto hashes = desktop::embedded_ui_assets().csp_hashes("/index.html");
  EXPECT_NE(policy.get<std::string>().find("script-src 'self' " + std::string(hashes[0]) + ";"),
            std::string::npos)
      << policy;
  // A path not among the embedded assets answers with 404.
  EXPECT_EQ(run_js("const r = await fetch('/missing.js'); return r.status;"), 404);
}

TEST_F(BridgeTest, NavigationAndNewWindowsStayInTheApp) {
  start_app();
  // A new window is refused, so window.open gives null.
  EXPECT_EQ(run_js("return window.open('https://example.com/') === null;"), true);
  // After an attempt to navigate away, the bridge still answers and the URI is still the app's own
  // scheme and host.
  run_js("location.href = 'https://example.com/'; return 0;");
  EXPECT_EQ(run_js("return await window.__TARNWICK_IPC__.invoke('echo', {});"), json::object());
  EXPECT_TRUE(
      std::string(webkit_web_view_get_uri(app->web_view())).starts_with("tarnwick://localhost/"));
}

class TrayTest : public ShellGuiTest {};

TEST_F(TrayTest, StatusTextAndClicksThroughTheShell) {
  std::vector<std::string> clicks;
  // Setup builds the tray, then tries a second one. The error from that second try makes start()
  // fail, prints the setup error to stderr and sets exit code 101. The first tray stays in place.
  hooks.setup = [&](Shell& shell) -> Result<void> {
    auto built = shell.build_tray(
        {TrayMenuItem{"status", "○  Offline", false}, std::nullopt,
         TrayMenuItem{"online", "Go Online", true}, TrayMenuItem{"quit", "Quit Tarnwick", true}},
        [&](std::string_view id) { clicks.emplace_back(id); });
    if (!built) return built;
    return shell.build_tray({}, {});  // a second tray is refused
  };
  ASSERT_NO_FATAL_FAILURE(build());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app->start());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to setup app: the tray icon exists already\n");
  EXPECT_EQ(app->exit_code(), 101);

  ASSERT_NE(app->tray(), nullptr);
  EXPECT_EQ(app->tray()->status_text(), "○  Offline");
  EXPECT_EQ(app->tray()->tooltip(), "Tarnwick");
  // The status is set from a worker thread and applied through the loop, so the test pumps until
  // it shows. The tooltip follows the status text.
  threads.emplace_back([this] { app->set_tray_status("●  Training a model · 1.2k tok/s"); });
  ASSERT_TRUE(
      pump_until([&] { return app->tray()->status_text() == "●  Training a model · 1.2k tok/s"; }));
  EXPECT_EQ(app->tray()->tooltip(), "●  Training a model · 1.2k tok/s");

  GList* items = gtk_container_get_children(GTK_CONTAINER(app->tray()->menu()));
  ASSERT_EQ(g_list_length(items), 4u);
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 2)));
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 3)));
  g_list_free(items);
  EXPECT_EQ(clicks, (std::vector<std::string>{"online", "quit"}));
}

class ExitTest : public ShellGuiTest {};

TEST_F(ExitTest, ExitAndClosingTheWindowAskTheProgramOnTheMainThreadAndEndTheLoop) {
  // Both exit paths run in turn. Each pass installs fresh hooks that capture that pass's locals
  // and resets the app at the end, so the next build starts clean.
  for (const bool close_window : {false, true}) {
    std::vector<std::thread::id> asked;
    hooks.setup = [&](Shell& shell) -> Result<void> {
      if (close_window) {
        // The close is queued on the loop and runs after setup returns. `app` is already set by
        // build() when setup runs.
        g_idle_add(
            [](gpointer data) -> gboolean {
              gtk_window_close(static_cast<GtkShellApp*>(data)->window());
              return G_SOURCE_REMOVE;
            },
            app);
      } else {
        shell.exit(3);
      }
      return {};
    };
    hooks.exit_requested = [&] { asked.push_back(std::this_thread::get_id()); };
    ASSERT_NO_FATAL_FAILURE(build());
    // shell.exit(3) ends the run with 3, while closing the window ends it with 0.
    EXPECT_EQ(app_holder->run(), close_window ? 0 : 3);
    // exit_requested is called exactly once, on the thread that runs the loop, which is the test's
    // own thread.
    EXPECT_EQ(asked, std::vector<std::thread::id>{std::this_thread::get_id()});
    app_holder.reset();
  }
}

}  // namespace
}  // namespace tarnwick::shell::testing
