import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { desktopApi } from "../api/desktopApi";
import type { LocalServeStatus } from "../api/types";
import { useReportError } from "../components/ErrorProvider";
import { streamChatCompletion, type ChatMessage } from "../lib/chatStream";
import { errorText } from "../lib/format";
import { usePolling } from "../lib/usePolling";

export const chatModels = ["nanogpt-tiny", "nanogpt-mini", "qwen3-8b"];

export function ChatScreen() {
  const reportError = useReportError();
  const [server, setServer] = useState<LocalServeStatus | null>(null);
  const [model, setModel] = useState(chatModels[0]);
  const [switching, setSwitching] = useState(false);
  const [bubbles, setBubbles] = useState<ChatMessage[]>([]);
  const [draft, setDraft] = useState("");
  const [sending, setSending] = useState(false);
  const request = useRef<AbortController | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const running = server?.running === true;

  const refresh = () => desktopApi.getLocalServe().then(setServer, () => {});
  usePolling(refresh, 3000);
  useEffect(() => () => request.current?.abort(), []);
  useLayoutEffect(() => {
    list.current!.scrollTop = list.current!.scrollHeight;
  }, [bubbles]);

  const toggle = async () => {
    setSwitching(true);
    try {
      await (running ? desktopApi.stopLocalServe() : desktopApi.startLocalServe(model));
      await refresh();
    } catch (e) {
      reportError(errorText(e));
    }
    setSwitching(false);
  };

  const setLast = (content: (previous: string) => string) =>
    setBubbles((all) => [...all.slice(0, -1), { role: "assistant", content: content(all[all.length - 1].content) }]);

  const send = async () => {
    const text = draft.trim();
    if (!text || !running || sending) return;
    const history: ChatMessage[] = [...bubbles, { role: "user", content: text }];
    setBubbles([...history, { role: "assistant", content: "" }]);
    setDraft("");
    setSending(true);
    request.current?.abort();
    const controller = new AbortController();
    request.current = controller;
    try {
      await streamChatCompletion(server.endpoint, server.token, model, history, controller.signal, (delta) =>
        setLast((previous) => previous + delta),
      );
    } catch (e) {
      setLast(() => `⚠️ ${String(e)}`);
    }
    setSending(false);
  };

  const locked = !running || sending;
  return (
    <div className="stack">
      <section className="card">
        <h2>Local server</h2>
        <div className="serverrow">
          <select value={model} onChange={(e) => setModel(e.target.value)} disabled={running}>
            {chatModels.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
          <button className={running ? "btn on" : "btn"} disabled={switching} onClick={toggle}>
            {switching ? "…" : running ? "Stop" : "Start"}
          </button>
        </div>
        {running ? (
          <p className="hint">
            Serving <b>{server.source}</b> at <code>{server.endpoint}/v1</code> — point any OpenAI SDK here
            (send this app's bearer token).
          </p>
        ) : (
          server?.error && <p className="hint">⚠️ {server.error}</p>
        )}
      </section>
      <section className="card chat">
        <div className="messages" ref={list}>
          {bubbles.length === 0 ? (
            <p className="hint">{running ? "Say hi 👋" : "Start the server above, then chat."}</p>
          ) : (
            bubbles.map((m, i) => (
              <div key={i} className={`msg ${m.role}`}>
                {m.content || (sending && i === bubbles.length - 1 ? "…" : "")}
              </div>
            ))
          )}
        </div>
        <div className="composer">
          <input
            placeholder="Message…"
            value={draft}
            disabled={locked}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && send()}
          />
          <button className="btn" disabled={locked} onClick={send}>
            Send
          </button>
        </div>
      </section>
    </div>
  );
}
