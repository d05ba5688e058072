import { invoke } from "./bridge";
import type { EarningsSummary, FleetGeoEntry, FleetSummary, JobsList, LoginChallenge, LoginResult, SignedLogin } from "./types";

/** The coordinator access token; page memory only, so a reload forgets it. */
export let sessionToken: string | null = null;

export function setSessionToken(token: string | null): void {
  sessionToken = token;
}

const tokenFor = (withToken: boolean) => (withToken ? sessionToken : null);

export const coordinatorGet = <T>(path: string, withToken = false) =>
  invoke<T>("coordinator_get", { path, token: tokenFor(withToken) });

export const coordinatorPost = <T>(path: string, body: unknown, withToken = false) =>
  invoke<T>("coordinator_post", { path, body, token: tokenFor(withToken) });

export const coordinatorApi = {
  fleetSummary: () => coordinatorGet<FleetSummary>("/v1/observability/fleet/summary"),
  fleetGeo: () => coordinatorGet<FleetGeoEntry[]>("/v1/observability/fleet/geo"),
  jobsList: () => coordinatorGet<JobsList>("/v1/observability/jobs/list"),
  authChallenge: () => coordinatorPost<LoginChallenge>("/v1/auth/challenge", {}),
  authLogin: (signed: SignedLogin) => coordinatorPost<LoginResult>("/v1/auth/login", signed),
  earningsMine: () => coordinatorGet<EarningsSummary>("/v1/observability/earnings/mine", true),
};
