import { installFakeIpc } from "../test/fakeIpc";
import { invoke, listen } from "./bridge";

test("invoke passes the command and its arguments and rejects with the backend's text", async () => {
  const ipc = installFakeIpc().handle("echo", (args) => args).fail("broken", "the node exited");
  await expect(invoke("echo", { a: 1 })).resolves.toEqual({ a: 1 });
  await expect(invoke("echo")).resolves.toEqual({});
  await expect(invoke("broken")).rejects.toBe("the node exited");
  expect(ipc.calls.map((c) => c.cmd)).toEqual(["echo", "echo", "broken"]);
});

test("listen subscribes from any target, delivers events and unlistens by listener id", async () => {
  const ipc = installFakeIpc();
  const seen: unknown[] = [];
  const unlisten = await listen<number>("tick", (e) => seen.push(e.payload));

  const [args] = ipc.argsOf("plugin:event|listen");
  expect(args).toMatchObject({ event: "tick", target: { kind: "Any" } });
  expect(typeof args.handler).toBe("number");

  ipc.emit("tick", 7);
  ipc.emit("other", 8);
  expect(seen).toEqual([7]);

  unlisten();
  await Promise.resolve();
  const eventId = ipc.argsOf("plugin:event|unlisten")[0]?.eventId;
  expect(ipc.argsOf("plugin:event|unlisten")).toEqual([{ event: "tick", eventId }]);
  expect(typeof eventId).toBe("number");
  ipc.emit("tick", 9);
  expect(seen).toEqual([7]);
});

test("a refused listen drops its callback and rejects", async () => {
  const ipc = installFakeIpc();
  const unregister = vi.spyOn(ipc.native, "unregisterCallback");
  ipc.native.invoke = () => Promise.reject("Command plugin:event|listen not allowed by ACL");
  await expect(listen("tick", () => {})).rejects.toBe("Command plugin:event|listen not allowed by ACL");
  expect(unregister).toHaveBeenCalledTimes(1);
});
