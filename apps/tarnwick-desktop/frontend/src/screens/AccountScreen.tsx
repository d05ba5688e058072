import { useEffect, useState } from "react";

import { coordinatorApi, setSessionToken } from "../api/coordinatorApi";
import { desktopApi } from "../api/desktopApi";
import type { Account, EarningsSummary } from "../api/types";
import { InfoRow as DetailRow } from "../components/InfoRow";

const isNumber = (x: unknown): x is number => typeof x === "number" && Number.isFinite(x);

/** Millionths of a dollar as "$1.2346". Rounds in whole units of 1/10 000 so ties go up. */
export function formatMicroUsd(micro: number): string {
  return isNumber(micro) ? `$${(Math.round(micro / 100) / 10_000).toFixed(4)}` : "—";
}

/** "2h 5m" or "45m"; seconds are dropped. */
export function formatOnlineTime(seconds: number): string {
  if (!isNumber(seconds)) return "—";
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return h > 0 ? `${h}h ${m}m` : `${m}m`;
}

function EarningsCard({ earnings: e }: { earnings: EarningsSummary }) {
  return (
    <section className="card">
      <h2>Earnings</h2>
      <DetailRow label="Accrued" value={formatMicroUsd(e.accrued_micro_usd)} />
      <DetailRow label="Settled" value={formatMicroUsd(e.settled_micro_usd)} />
      <DetailRow label="Pending" value={formatMicroUsd(e.pending_micro_usd)} />
      <DetailRow label="Online time" value={formatOnlineTime(e.online_seconds)} />
      <DetailRow label="Genesis points" value={isNumber(e.genesis_points) ? e.genesis_points.toLocaleString() : "—"} />
      {e.founder_number != null && <DetailRow label="Founder" value={`#${e.founder_number}`} />}
    </section>
  );
}

export function AccountScreen() {
  // undefined until get_account has answered; null when there is no account.
  const [account, setAccount] = useState<Account | null>();
  const [earnings, setEarnings] = useState<EarningsSummary | null>(null);
  const [signedIn, setSignedIn] = useState(false);
  const [signingIn, setSigningIn] = useState(false);
  const [signInError, setSignInError] = useState<string | null>(null);

  useEffect(() => {
    desktopApi.getAccount().then(setAccount, () => setAccount(null));
  }, []);

  const signIn = async () => {
    setSigningIn(true);
    setSignInError(null);
    try {
      const challenge = await coordinatorApi.authChallenge();
      const signed = await desktopApi.signLoginChallenge(challenge);
      const login = await coordinatorApi.authLogin(signed);
      setSessionToken(login.access_token);
      setSignedIn(true);
      setEarnings(await coordinatorApi.earningsMine());
    } catch (e) {
      setSignInError(String(e));
    }
    setSigningIn(false);
  };

  if (account === undefined) {
    return (
      <div className="stack">
        <p className="hint">Loading…</p>
      </div>
    );
  }
  const implicit = account?.kind === "implicit";
  return (
    <div className="stack">
      <section className="card">
        <h2>Your account</h2>
        {account ? (
          <>
            <DetailRow label="Account" value={account.account_id} mono />
            <DetailRow label="Type" value={implicit ? "Created for you" : "Connected"} />
            {implicit && !signedIn && (
              <>
                <p className="hint">
                  Sign in to see your earnings. Your key stays in the system keychain — the app signs locally,
                  no wallet needed.
                </p>
                <button className="btn" disabled={signingIn} onClick={signIn}>
                  {signingIn ? "Signing in…" : "Sign in"}
                </button>
              </>
            )}
            {signInError && <p className="hint">⚠️ {signInError}</p>}
          </>
        ) : (
          <p className="hint">No account yet.</p>
        )}
      </section>
      {signedIn && earnings && <EarningsCard earnings={earnings} />}
      <section className="card">
        <h2>Balance &amp; transfer</h2>
        <p className="hint">
          Top up your inference balance or connect an existing VORN account and transfer everything to it. On-chain
          funding + the balance sweep are signed by your wallet — connect a wallet to continue. (Payout is already
          re-pointed when you connect.)
        </p>
        <button className="btn" disabled>
          Connect wallet &amp; transfer (coming soon)
        </button>
      </section>
    </div>
  );
}
