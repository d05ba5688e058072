import { useEffect, useState } from "react";

import { setSessionToken } from "../api/coordinatorApi";
import { desktopApi, getApiBase } from "../api/desktopApi";
import type { NodeConfig } from "../api/types";
import { InfoRow } from "../components/InfoRow";

/** Long account ids as their first 10 and last 8 characters. */
export function shortenPayout(payout: string): string {
  return payout.length > 22 ? `${payout.slice(0, 10)}…${payout.slice(-8)}` : payout;
}

export function ChoiceButton(props: { label: string; desc: string; on: boolean; onClick: () => void }) {
  return (
    <button type="button" className={props.on ? "choice on" : "choice"} onClick={props.onClick}>
      <div className="choicelabel">{props.label}</div>
      <div className="choicedesc">{props.desc}</div>
    </button>
  );
}

const ignore = () => {};

export function SettingsScreen() {
  const [target, setTarget] = useState("");
  const [customUrl, setCustomUrl] = useState("");
  const [customChosen, setCustomChosen] = useState(false);
  const [apiBase, setApiBase] = useState("");
  const [cfg, setCfg] = useState<NodeConfig | null>(null);
  const [defaultRam, setDefaultRam] = useState(8);
  const [message, setMessage] = useState<string | null>(null);

  const reload = () => {
    desktopApi.getActiveTarget().then(setTarget, ignore);
    getApiBase().then(setApiBase, ignore);
    desktopApi.getConfig().then(setCfg, ignore);
    desktopApi.getDefaultRamGb().then(setDefaultRam, ignore);
  };
  useEffect(reload, []);

  const apply = async (next: string) => {
    try {
      await desktopApi.setActiveTarget(next);
    } catch (e) {
      setMessage(`Rejected: ${String(e)}`);
      return;
    }
    // A token from one coordinator must never be sent to another.
    setSessionToken(null);
    setCustomChosen(false);
    setMessage("Coordinator updated — reconnect (toggle offline/online) to apply to a running node.");
    reload();
  };

  const chooseCustom = () => {
    setCustomUrl(target.startsWith("ws") ? target : "wss://");
    setCustomChosen(true);
  };

  const storeRam = () => {
    if (cfg?.free_mem_gb != null) desktopApi.setRamLimit(cfg.free_mem_gb).catch((e) => setMessage(String(e)));
  };

  const setCity = (text: string) => {
    const city = text || null;
    setCfg((c) => (c ? { ...c, city } : { coordinator: null, payout: null, free_mem_gb: null, city, status_socket: null }));
  };

  const save = () => {
    if (cfg) desktopApi.saveConfig(cfg).then(() => setMessage("Saved."), (e) => setMessage(String(e)));
  };

  const choice = customChosen ? "custom" : target === "local" || target === "" ? "local" : target === "global" ? "global" : "custom";
  const ram = cfg?.free_mem_gb ?? defaultRam;

  return (
    <div className="stack">
      <section className="card">
        <h2>Coordinator</h2>
        <div className="choices">
          <ChoiceButton
            label="Local"
            desc="A coordinator on this machine (127.0.0.1)."
            on={choice === "local"}
            onClick={() => apply("local")}
          />
          <ChoiceButton
            label="Production"
            desc="The Tarnwick production pool."
            on={choice === "global"}
            onClick={() => apply("global")}
          />
          <ChoiceButton label="Custom" desc="A specific coordinator URL." on={choice === "custom"} onClick={chooseCustom} />
        </div>
        {choice === "custom" && (
          <div className="serverrow" style={{ marginTop: 10 }}>
            <input
              value={customUrl}
              placeholder="wss://coordinator.example.com"
              onChange={(e) => setCustomUrl(e.target.value)}
            />
            <button className="btn" disabled={!customUrl.trim()} onClick={() => apply(customUrl.trim())}>
              Use
            </button>
          </div>
        )}
        <InfoRow label="API endpoint" value={apiBase || "—"} mono style={{ marginTop: 8 }} />
        {message && <p className="hint">{message}</p>}
      </section>
      <section className="card">
        <h2>RAM allowance</h2>
        <p className="hint">How much unified memory the node may use. Applied on the next reconnect.</p>
        <input
          type="range"
          min={4}
          max={128}
          step={4}
          value={ram}
          onChange={(e) => cfg && setCfg({ ...cfg, free_mem_gb: Number(e.target.value) })}
          onMouseUp={storeRam}
        />
        <div className="rangeval">
          {ram} GB{cfg?.free_mem_gb == null && " · auto-detected"}
        </div>
      </section>
      <section className="card">
        <h2>Node</h2>
        <div className="serverrow">
          <input
            placeholder="City (optional, for the fleet map)"
            value={cfg?.city ?? ""}
            onChange={(e) => setCity(e.target.value)}
          />
          <button className="btn" disabled={!cfg} onClick={save}>
            Save
          </button>
        </div>
        <InfoRow label="Payout account" value={cfg?.payout ? shortenPayout(cfg.payout) : "—"} mono />
      </section>
    </div>
  );
}
