import { installFakeIpc } from "../test/fakeIpc";
import { coordinatorApi, setSessionToken } from "./coordinatorApi";
import { desktopApi, getApiBase, onNodeStatus, onTrayGoOffline, onTrayGoOnline } from "./desktopApi";

afterEach(() => setSessionToken(null));

test.each([
  ["goOnline", [], "go_online", {}],
  ["goOffline", [], "go_offline", {}],
  ["getStatus", [], "get_status", {}],
  ["getConfig", [], "get_config", {}],
  ["saveConfig", [{ city: "Oslo" }], "save_config", { cfg: { city: "Oslo" } }],
  ["setRamLimit", [12], "set_ram_limit", { freeMemGb: 12 }],
  ["getDefaultRamGb", [], "get_default_ram_gb", {}],
  ["getActiveTarget", [], "get_active_target", {}],
  ["setActiveTarget", ["local"], "set_active_target", { target: "local" }],
  ["getOrCreateAccount", [], "get_or_create_account", {}],
  ["getAccount", [], "get_account", {}],
  ["startLocalServe", ["tiny"], "start_local_serve", { source: "tiny" }],
  ["stopLocalServe", [], "stop_local_serve", {}],
  ["getLocalServe", [], "get_local_serve", {}],
  ["signLoginChallenge", [{ nonce: "n" }], "sign_login_challenge", { challenge: { nonce: "n" } }],
  ["installCliToPath", [], "install_cli_to_path", {}],
] as const)("desktopApi.%s invokes %s", async (entry, params, cmd, args) => {
  const ipc = installFakeIpc().reply(cmd, "ok");
  const call = desktopApi[entry] as (...p: unknown[]) => Promise<unknown>;
  await expect(call(...params)).resolves.toBe("ok");
  expect(ipc.calls).toEqual([{ cmd, args }]);
});

test("getApiBase gives the backend's text", async () => {
  installFakeIpc().reply("get_api_base", "https://api.example");
  await expect(getApiBase()).resolves.toBe("https://api.example");
});

test.each([
  ["fleetSummary", undefined, "coordinator_get", { path: "/v1/observability/fleet/summary", token: null }],
  ["fleetGeo", undefined, "coordinator_get", { path: "/v1/observability/fleet/geo", token: null }],
  ["jobsList", undefined, "coordinator_get", { path: "/v1/observability/jobs/list", token: null }],
  ["authChallenge", undefined, "coordinator_post", { path: "/v1/auth/challenge", body: {}, token: null }],
  ["authLogin", { signature: "s" }, "coordinator_post", { path: "/v1/auth/login", body: { signature: "s" }, token: null }],
  ["earningsMine", undefined, "coordinator_get", { path: "/v1/observability/earnings/mine", token: "tok" }],
] as const)("coordinatorApi.%s goes through %s", async (entry, param, cmd, args) => {
  const ipc = installFakeIpc().reply(cmd, {});
  setSessionToken("tok");
  const call = coordinatorApi[entry] as (p?: unknown) => Promise<unknown>;
  await call(param);
  expect(ipc.calls).toEqual([{ cmd, args }]);
});

test("earnings go without a token before sign-in and after the token is forgotten", async () => {
  const ipc = installFakeIpc().reply("coordinator_get", {});
  await coordinatorApi.earningsMine();
  setSessionToken("tok");
  await coordinatorApi.earningsMine();
  setSessionToken(null);
  await coordinatorApi.earningsMine();
  expect(ipc.argsOf("coordinator_get").map((a) => a.token)).toEqual([null, "tok", null]);
});

test("the subscriptions hand node-status payloads and the tray items to their handlers", async () => {
  const ipc = installFakeIpc();
  const status = vi.fn();
  const online = vi.fn();
  const offline = vi.fn();
  await Promise.all([onNodeStatus(status), onTrayGoOnline(online), onTrayGoOffline(offline)]);
  ipc.emit("node-status", { state: "idle" });
  ipc.emit("tray-go-online");
  expect(status).toHaveBeenCalledWith({ state: "idle" });
  expect(online).toHaveBeenCalledWith();
  expect(offline).not.toHaveBeenCalled();
  ipc.emit("tray-go-offline");
  expect(offline).toHaveBeenCalledTimes(1);
});
