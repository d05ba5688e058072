import { invoke, listen } from "./bridge";
import type { Account, LocalServeStatus, LoginChallenge, NodeConfig, NodeStatusSnapshot, SignedLogin } from "./types";

/** One entry per backend command the screens call. */
export const desktopApi = {
  goOnline: () => invoke<unknown>("go_online"),
  goOffline: () => invoke<unknown>("go_offline"),
  getStatus: () => invoke<NodeStatusSnapshot>("get_status"),
  getConfig: () => invoke<NodeConfig>("get_config"),
  saveConfig: (cfg: NodeConfig) => invoke<unknown>("save_config", { cfg }),
  setRamLimit: (freeMemGb: number) => invoke<unknown>("set_ram_limit", { freeMemGb }),
  getDefaultRamGb: () => invoke<number>("get_default_ram_gb"),
  getActiveTarget: () => invoke<string>("get_active_target"),
  setActiveTarget: (target: string) => invoke<unknown>("set_active_target", { target }),
  getOrCreateAccount: () => invoke<Account>("get_or_create_account"),
  getAccount: () => invoke<Account | null>("get_account"),
  startLocalServe: (source: string) => invoke<unknown>("start_local_serve", { source }),
  stopLocalServe: () => invoke<unknown>("stop_local_serve"),
  getLocalServe: () => invoke<LocalServeStatus>("get_local_serve"),
  signLoginChallenge: (challenge: LoginChallenge) => invoke<SignedLogin>("sign_login_challenge", { challenge }),
  installCliToPath: () => invoke<string>("install_cli_to_path"),
};

export const getApiBase = () => invoke<string>("get_api_base");

export const onNodeStatus = (handler: (status: NodeStatusSnapshot) => void) =>
  listen<NodeStatusSnapshot>("node-status", (e) => handler(e.payload));
export const onTrayGoOnline = (handler: () => void) => listen("tray-go-online", () => handler());
export const onTrayGoOffline = (handler: () => void) => listen("tray-go-offline", () => handler());
