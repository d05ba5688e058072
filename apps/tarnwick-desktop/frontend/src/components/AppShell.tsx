import { useCallback, useEffect, useState, type ComponentType } from "react";

import { unlistenLater } from "../api/bridge";
import { desktopApi, onNodeStatus, onTrayGoOffline, onTrayGoOnline } from "../api/desktopApi";
import type { Account, NodeStatusSnapshot } from "../api/types";
import { errorText } from "../lib/format";
import { isOnlineState } from "../lib/nodeState";
import { useSessionStats } from "../lib/useSessionStats";
import { AccountScreen } from "../screens/AccountScreen";
import { ChatScreen } from "../screens/ChatScreen";
import { JobsScreen } from "../screens/JobsScreen";
import { MyNodeScreen } from "../screens/MyNodeScreen";
import { NetworkScreen } from "../screens/NetworkScreen";
import { SettingsScreen } from "../screens/SettingsScreen";
import { useReportError } from "./ErrorProvider";
import { StatusPill } from "./StatusPill";

type Tab = "node" | "jobs" | "network" | "chat" | "account" | "settings";

const TABS: [Tab, string][] = [
  ["node", "My Node"],
  ["jobs", "Jobs"],
  ["network", "Network"],
  ["chat", "Chat"],
  ["account", "Account"],
  ["settings", "Settings"],
];

const SCREENS: Record<Exclude<Tab, "node">, ComponentType> = {
  jobs: JobsScreen,
  network: NetworkScreen,
  chat: ChatScreen,
  account: AccountScreen,
  settings: SettingsScreen,
};

/** The root screen. Keeps what must outlive tab switches: status, account, busy flag, session figures. */
export function AppShell() {
  const report = useReportError();
  const [status, setStatus] = useState<NodeStatusSnapshot | null>(null);
  const [account, setAccount] = useState<Account | null | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const [tab, setTab] = useState<Tab>("node");
  const [installMessage, setInstallMessage] = useState<string | null>(null);
  const online = status != null && isOnlineState(status.state);
  const stats = useSessionStats(status);

  // One flag, not a count: whichever call ends first clears it.
  const runNodeAction = useCallback(
    async (action: () => Promise<unknown>) => {
      setBusy(true);
      try {
        await action();
      } catch (e) {
        report(errorText(e));
      } finally {
        setBusy(false);
      }
    },
    [report],
  );
  const goOnline = useCallback(() => void runNodeAction(desktopApi.goOnline), [runNodeAction]);
  const goOffline = useCallback(() => void runNodeAction(desktopApi.goOffline), [runNodeAction]);

  const install = useCallback(async () => {
    setInstallMessage("Installing…");
    try {
      setInstallMessage(`Installed: ${await desktopApi.installCliToPath()}`);
    } catch (e) {
      setInstallMessage(errorText(e));
    }
  }, []);

  useEffect(() => {
    desktopApi.getStatus().then(setStatus, () => {});
    desktopApi
      .getAccount()
      .then((a) => a ?? desktopApi.getOrCreateAccount())
      .then(setAccount, () => setAccount(null));
    const ends = [onNodeStatus(setStatus), onTrayGoOnline(goOnline), onTrayGoOffline(goOffline)].map(unlistenLater);
    return () => ends.forEach((end) => end());
  }, [goOnline, goOffline]);

  const Screen = tab === "node" ? null : SCREENS[tab];
  return (
    <div className="app">
      <header className="topbar">
        <span className="brand">Tarnwick</span>
        <StatusPill status={status} />
      </header>
      <nav className="tabs">
        {TABS.map(([key, label]) => (
          <button key={key} type="button" className={key === tab ? "tab on" : "tab"} onClick={() => setTab(key)}>
            {label}
          </button>
        ))}
      </nav>
      {Screen ? (
        <main>
          <Screen />
        </main>
      ) : (
        <main className="stack">
          <MyNodeScreen
            status={status}
            account={account}
            busy={busy}
            online={online}
            stats={stats}
            installMessage={installMessage}
            onGoOnline={goOnline}
            onGoOffline={goOffline}
            onInstall={install}
          />
        </main>
      )}
    </div>
  );
}
