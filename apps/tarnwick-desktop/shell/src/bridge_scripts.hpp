#pragma once

#include <string_view>

// The page side of the IPC bridge. The page's own world gets window.__TARNWICK_IPC__ and the link
// handling; only an isolated world, which no page script can reach, holds the message handler.
// The two worlds share the DOM, so they talk through DOM events carrying JSON text.
namespace tarnwick::shell {

inline constexpr std::string_view kIpcWorld = "tarnwick-ipc";
inline constexpr std::string_view kIpcHandler = "tarnwick";

// Runs in the page's world before any page script.
inline constexpr std::string_view kPageIpcScript = R"js((() => {
  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;
  document.addEventListener("tarnwick-ipc-reply", (e) => {
    let reply;
    try { reply = JSON.parse(e.detail); } catch { return; }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value); else call.reject(reply.error);
  });
  document.addEventListener("tarnwick-ipc-callback", (e) => {
    let delivery;
    try { delivery = JSON.parse(e.detail); } catch { return; }
    const fn = callbacks.get(delivery.callback);
    if (fn) fn(delivery.message);
  });
  const ipc = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        let request;
        try {
          request = JSON.stringify({ id, cmd, args: args === undefined ? {} : args });
        } catch (err) {
          reject(String(err));
          return;
        }
        pending.set(id, { resolve, reject });
        document.dispatchEvent(new CustomEvent("tarnwick-ipc-request", { detail: request }));
      });
    },
    registerCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };
  Object.defineProperty(window, "__TARNWICK_IPC__", { value: Object.freeze(ipc) });
})();)js";

// Runs in the isolated world: carries requests to the shell and its answers back.
inline constexpr std::string_view kRelayScript = R"js((() => {
  const handler = window.webkit.messageHandlers.tarnwick;
  const send = (name, detail) => document.dispatchEvent(new CustomEvent(name, { detail }));
  document.addEventListener("tarnwick-ipc-request", (e) => {
    if (typeof e.detail !== "string") return;
    handler.postMessage(e.detail).then((reply) => send("tarnwick-ipc-reply", reply));
  });
  window.__tarnwickDeliver = (detail) => send("tarnwick-ipc-callback", detail);
})();)js";

// Runs in the page's world: a click on an outside link meant for a new window opens it with the
// system's handler instead.
inline constexpr std::string_view kLinkScript = R"js(window.addEventListener("load", () => {
  document.addEventListener("click", (e) => {
    const link = e.target instanceof Element ? e.target.closest("a") : null;
    if (!link || link.target !== "_blank") return;
    const href = link.href;
    if (!href || !/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    e.preventDefault();
    window.__TARNWICK_IPC__.invoke("plugin:shell|open", { path: href }).catch(() => {});
  });
});)js";

}  // namespace tarnwick::shell
