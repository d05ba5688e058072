export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
}

// Only 429 is retried: three more tries after the first, each after the server's requested wait.
const MAX_RETRIES = 3;
const DEFAULT_WAIT_MS = 1000;
const MAX_WAIT_MS = 30000;

/** Wait asked for by a 429's Retry-After (seconds or an HTTP date), kept within 1 s to 30 s. */
export function retryDelayFromHeaders(headers: Headers): number {
  const value = headers.get("Retry-After")?.trim();
  if (!value) return DEFAULT_WAIT_MS;
  const seconds = /^[+-]?\d+/.exec(value);
  if (seconds) return Math.min(Math.max(Number(seconds[0]), 1), 30) * 1000;
  const at = Date.parse(value);
  if (Number.isNaN(at)) return DEFAULT_WAIT_MS;
  return Math.min(Math.max(at - Date.now(), DEFAULT_WAIT_MS), MAX_WAIT_MS);
}

/** Resolves after `ms` or as soon as the signal aborts; never rejects. */
export function waitOrAbort(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener("abort", done, { once: true });
  });
}

/** Text of `choices[0].delta.content` in one streamed event, if there is any. */
function deltaText(payload: string): string | undefined {
  try {
    const content = JSON.parse(payload)?.choices?.[0]?.delta?.content;
    return typeof content === "string" ? content : undefined;
  } catch {
    return undefined;
  }
}

/**
 * Sends an OpenAI-style streamed chat completion to the local server and hands each piece of
 * text to `onDelta` as it arrives. Fails with "serve <status>" when the server refuses.
 */
export async function streamChatCompletion(
  endpoint: string,
  token: string | null | undefined,
  model: string,
  messages: ChatMessage[],
  signal: AbortSignal,
  onDelta: (text: string) => void,
): Promise<void> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const body = JSON.stringify({
    model,
    messages: messages.map(({ role, content }) => ({ role, content })),
    stream: true,
  });

  let response: Response;
  for (let attempt = 0; ; attempt++) {
    response = await fetch(`${endpoint}/v1/chat/completions`, { method: "POST", headers, body, signal });
    if (response.status !== 429 || attempt === MAX_RETRIES) break;
    await waitOrAbort(retryDelayFromHeaders(response.headers), signal);
    if (signal.aborted) return;
  }
  if (!response.ok || !response.body) throw new Error(`serve ${response.status}`);

  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let pending = "";
  for (;;) {
    const { done, value } = await reader.read();
    // A last line without its line feed is incomplete and dropped.
    if (done) return;
    const lines = (pending + decoder.decode(value, { stream: true })).split("\n");
    pending = lines.pop()!;
    for (const raw of lines) {
      const line = raw.trim();
      if (!line.startsWith("data:")) continue;
      const payload = line.slice(5).trim();
      if (payload === "[DONE]") {
        // Nothing after the end marker counts; let the connection go.
        reader.cancel().catch(() => {});
        return;
      }
      const text = deltaText(payload);
      if (text) onDelta(text);
    }
  }
}
