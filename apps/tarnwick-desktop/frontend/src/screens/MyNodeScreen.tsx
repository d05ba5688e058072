import type { Account, NodeStatusSnapshot } from "../api/types";
import { CelebrationBanner } from "../components/CelebrationBanner";
import { InfoRow } from "../components/InfoRow";
import { LiveCard } from "../components/LiveCard";
import { PoolCard } from "../components/PoolCard";
import { PowerButton, powerCaption } from "../components/PowerButton";
import { shortenKey } from "../lib/format";
import { isBusyState, stateLabels } from "../lib/nodeState";
import type { SessionStats } from "../lib/useSessionStats";

export interface MyNodeScreenProps {
  status: NodeStatusSnapshot | null;
  /** undefined while still loading; null when no account could be had. */
  account: Account | null | undefined;
  busy: boolean;
  online: boolean;
  stats: SessionStats;
  installMessage: string | null;
  onGoOnline: () => void;
  onGoOffline: () => void;
  onInstall: () => void;
}

export function MyNodeScreen(props: MyNodeScreenProps) {
  const { status, online } = props;
  const state = status?.state;
  return (
    <>
      <PowerButton state={state} online={online} busy={props.busy} onToggle={online ? props.onGoOffline : props.onGoOnline} />
      <p className="power-caption">{powerCaption(state)}</p>
      <CelebrationBanner state={state} />
      {status && isBusyState(status.state) ? <LiveCard status={status} stats={props.stats} /> : online && <PoolCard />}
      <AccountCard account={props.account} />
      <NodeCard status={status} />
      <CommandLineCard message={props.installMessage} onInstall={props.onInstall} />
    </>
  );
}

function AccountCard({ account }: { account: Account | null | undefined }) {
  return (
    <section className="card">
      <h2>Account</h2>
      {account === undefined ? (
        <InfoRow label="Status" value="Setting up…" />
      ) : account === null ? (
        <InfoRow label="Status" value="No account" />
      ) : (
        <>
          <InfoRow label="Account" value={shortenKey(account.account_id)} />
          <InfoRow label="Type" value={account.kind === "implicit" ? "Created for you" : "Connected"} />
          {account.kind === "implicit" && (
            <p className="hint">
              A VORN account was created for you. Earnings settle here. You can connect an existing account and
              transfer everything later.
            </p>
          )}
        </>
      )}
    </section>
  );
}

function NodeCard({ status }: { status: NodeStatusSnapshot | null }) {
  return (
    <section className="card">
      <h2>Node</h2>
      <InfoRow label="State" value={stateLabels[status?.state ?? "offline"] ?? "—"} />
      <InfoRow label="Chip" value={status?.chip || "—"} />
      <InfoRow label="Identity" value={status?.identity_pubkey_hex ? shortenKey(status.identity_pubkey_hex) : "—"} />
      <InfoRow label="Coordinator" value={status?.coordinator_url || "—"} />
    </section>
  );
}

function CommandLineCard({ message, onInstall }: { message: string | null; onInstall: () => void }) {
  return (
    <section className="card">
      <h2>Command line</h2>
      <p className="hint">
        This app bundles the <code>tarnwick</code> CLI. Install it to run <code>tarnwick</code> from a terminal — on
        macOS/Linux it's linked onto your PATH; on Windows it's copied to a folder you then add to PATH (the button
        reports where).
      </p>
      <button type="button" className="btn" onClick={onInstall}>
        Install <code>tarnwick</code> CLI
      </button>
      {message != null && <p className="hint">{message}</p>}
    </section>
  );
}
