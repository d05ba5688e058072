// One run of the real app under WebKitWebDriver, with its own home folders and its own stand-in
// coordinator. Every process a session starts is stopped by its id when the session ends.
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Builder, By, until } from "selenium-webdriver";

const root = resolve(import.meta.dirname, "../../..");
const build = process.env.TARNWICK_E2E_BUILD ?? join(root, "build/default");
export const appBinary = join(build, "apps/tarnwick-desktop/tarnwick-desktop-automation");
const coordinatorBinary = join(build, "tools/coordinator-standin/tarnwick-coordinator-standin");
/** Runs a program as on Linux 5.4 (no close_range, no pidfd flags): give it as a session's runner. */
export const olderKernel = join(build, "tools/older-kernel/older-kernel");
export const screenshotDir = join(build, "e2e-screenshots");

/** Polls `probe` until it gives a truthy value, which it returns; fails after `timeoutMs`. */
export async function waitFor(probe, { timeoutMs = 20_000, what = "a condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** The ids of every living process below `pid`. */
export function descendants(pid) {
  const found = [];
  const walk = (p) => {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${p}/task`);
    } catch {
      return;
    }
    for (const task of tasks) {
      let children = "";
      try {
        children = readFileSync(`/proc/${p}/task/${task}/children`, "utf8");
      } catch {
        continue;
      }
      for (const child of children.split(" ").filter(Boolean).map(Number)) {
        found.push(child);
        walk(child);
      }
    }
  };
  walk(pid);
  return found;
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return !/^\d+ \(.*\) Z /.test(stat); // a zombie has ended
  } catch {
    return false;
  }
}

/** The name of a process, as the kernel has it. */
export function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

function startProcess(command, args, env, logName, logDir) {
  const log = join(logDir, `${logName}.log`);
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const keep = (chunk) => {
    output += chunk;
    writeFileSync(log, output);
  };
  child.stdout.on("data", keep);
  child.stderr.on("data", keep);
  return { child, output: () => output };
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once("exit", r));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
  await ended;
  clearTimeout(timer);
}

/**
 * Folders for one user: the app's home, HOME and XDG_DATA_HOME. A later session may reuse them to
 * see what the app kept across a restart.
 */
export function freshFolders() {
  const base = mkdtempSync(join(tmpdir(), "tarnwick-e2e-"));
  const folders = {
    base,
    home: join(base, "home"),
    tarnwickHome: join(base, "home/.tarnwick"),
    dataHome: join(base, "data"),
  };
  for (const dir of [folders.home, folders.dataHome]) mkdirSync(dir, { recursive: true });
  return folders;
}

export function removeFolders(folders) {
  rmSync(folders.base, { recursive: true, force: true });
}

/** Writes an executable script; gives its path. */
export function writeScript(path, text) {
  writeFileSync(path, text);
  chmodSync(path, 0o755);
  return path;
}

/**
 * Starts the coordinator stand-in, WebKitWebDriver and the app; gives the session. `env` adds to
 * or replaces the app's environment (for example TARNWICK_API_URL, to send the app elsewhere);
 * `runner`, a program that runs the app (olderKernel, say).
 */
export async function startSession(folders = freshFolders(), env = {}, runner = "") {
  const logDir = join(folders.base, "logs");
  mkdirSync(logDir, { recursive: true });
  const coordinator = startProcess(coordinatorBinary, ["--listen", "127.0.0.1:0"], process.env, "coordinator", logDir);
  const apiUrl = await waitFor(
    () => coordinator.output().match(/listening on (http:\S+)/)?.[1],
    { what: "the coordinator stand-in to listen" },
  );
  const appEnv = {
    ...process.env,
    HOME: folders.home,
    TARNWICK_HOME: folders.tarnwickHome,
    XDG_DATA_HOME: folders.dataHome,
    TARNWICK_API_URL: apiUrl,
    TARNWICK_GEO_URL: `${apiUrl}/json/`,
    NO_AT_BRIDGE: "1",
    ...env,
  };
  // The app runs below a shell that records its exit status, which WebKitWebDriver does not tell.
  const exitFile = join(folders.base, "app-exit-status");
  const command = [runner, appBinary].filter(Boolean).map((part) => `"${part}"`).join(" ");
  const launcher = writeScript(join(folders.base, "launch-app"), `#!/bin/sh\n${command} "$@"\necho $? > "${exitFile}"\n`);
  const port = await freePort();
  const driverProcess = startProcess("WebKitWebDriver", [`--port=${port}`], appEnv, "webdriver", logDir);
  const driver = await waitFor(
    () =>
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({ browserName: "tarnwick-desktop", "webkitgtk:browserOptions": { binary: launcher, args: [] } })
        .build(),
    { what: "a WebDriver session with the app" },
  );
  const appPid = await waitFor(
    () => descendants(driverProcess.child.pid).find((pid) => processName(pid).startsWith("tarnwick-deskto")),
    { what: "the app's process" },
  );
  return new Session({ folders, apiUrl, driver, appPid, exitFile, coordinator, driverProcess });
}

export class Session {
  constructor(parts) {
    Object.assign(this, parts);
  }

  /** Every process the app has started (node, local server, web processes). */
  appChildren() {
    return descendants(this.appPid);
  }

  /** The running `tarnwick` children (node or local server) of the app. */
  toolChildren() {
    return this.appChildren().filter((pid) => processName(pid) === "tarnwick");
  }

  button(text) {
    // A button whose whole text is `text`, or that holds an element with that text (a label).
    const t = xpathText(text);
    return this.driver.findElement(By.xpath(`//button[normalize-space(.)=${t} or .//*[normalize-space(.)=${t}]]`));
  }

  async click(text) {
    const button = await waitFor(async () => {
      const b = await this.button(text);
      return (await b.isEnabled()) ? b : null;
    }, { what: `the button "${text}"` });
    await button.click();
  }

  async openTab(label) {
    await this.click(label);
    await waitFor(async () => (await this.button(label).getAttribute("class")).includes("on"), {
      what: `the tab "${label}"`,
    });
  }

  /** Invokes one of the app's commands from the page; gives its answer, or throws its error text. */
  async invoke(command, args = {}) {
    const answer = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__TARNWICK_IPC__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
      command,
      args,
    );
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  }

  /**
   * Invokes a command without waiting for it; its answer, when one comes, is kept under `key` for
   * answerOf(). Gives once the page has handed the call over and had an answer to a later one, so
   * the call has reached the app.
   */
  async dispatch(key, command, args = {}) {
    await this.driver.executeScript(
      `const answers = (window.__e2eAnswers ??= {});
       window.__TARNWICK_IPC__.invoke(arguments[1], arguments[2]).then(
         (value) => (answers[arguments[0]] = { ok: true, value }),
         (error) => (answers[arguments[0]] = { ok: false, error: String(error) }));`,
      key,
      command,
      args,
    );
    await this.invoke("get_default_ram_gb");
  }

  answerOf(key) {
    return this.driver.executeScript("return (window.__e2eAnswers ?? {})[arguments[0]] ?? null", key);
  }

  /** The node's pid file, which the app keeps while the node runs. */
  get pidFile() {
    return join(this.folders.tarnwickHome, "node/desktop-node.pid");
  }

  /** The app's exit status once it has ended (128 + n when signal n ended it). */
  exitStatus() {
    return waitFor(() => {
      try {
        return readFileSync(this.exitFile, "utf8").trim();
      } catch {
        return "";
      }
    }, { what: "the app's exit status" }).then(Number);
  }

  /**
   * Runs `trigger` (a command line; none: a window manager's close request) and gives the
   * milliseconds until the app's window was off the screen.
   */
  windowUnmapTime(trigger = []) {
    const x11 = join(root, "tools/x11/x11.py");
    return Number(execFileSync("python3", [x11, "unmap-time", String(this.appPid), "Tarnwick", ...trigger], { encoding: "utf8" }));
  }

  /** The command line that clicks the tray menu's item `label`, as a tray host does over D-Bus. */
  trayClickCommand(label) {
    const call = (...args) => execFileSync("gdbus", ["call", "--session", ...args], { encoding: "utf8", stdio: "pipe" });
    const bus = ["--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus"];
    const pidOf = (name) => {
      try {
        return Number(call(...bus, "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name).match(/uint32 (\d+)/)[1]);
      } catch {
        return 0; // the connection has gone meanwhile
      }
    };
    const names = call(...bus, "--method", "org.freedesktop.DBus.ListNames").match(/:\d+\.\d+/g);
    const app = names.filter((name) => pidOf(name) === this.appPid);
    for (const name of app) {
      let menu;
      try {
        const property = ["org.kde.StatusNotifierItem", "Menu"];
        menu = call("--dest", name, "--object-path", "/org/ayatana/NotificationItem/tarnwick_desktop",
          "--method", "org.freedesktop.DBus.Properties.Get", ...property).match(/'([^']+)'/)[1];
      } catch {
        continue; // a connection of the app's without the tray
      }
      const layout = call("--dest", name, "--object-path", menu, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
      const id = layout.match(new RegExp(`\\((\\d+), \\{[^}]*'label': <'${label}'>`))?.[1];
      if (!id) throw new Error(`the tray menu has no item "${label}": ${layout}`);
      return ["gdbus", "call", "--session", "--dest", name, "--object-path", menu, "--method", "com.canonical.dbusmenu.Event", "--", id, "clicked", "<int32 0>", "0"];
    }
    throw new Error("the app's tray icon is not on the session bus");
  }

  /** The whole visible text of the page. */
  text() {
    return this.driver.findElement(By.css("body")).getText();
  }

  async waitForText(pattern, what = String(pattern), timeoutMs = 20_000) {
    let text = "";
    return waitFor(async () => {
      text = await this.text();
      // Style sheets may change letter case (headings), so plain texts match in any case.
      const found = typeof pattern === "string" ? text.toLowerCase().includes(pattern.toLowerCase()) : pattern.test(text);
      return found && text;
    }, { what, timeoutMs }).catch((e) => {
      throw new Error(`${e.message}\n--- the page showed:\n${text}\n--- the app wrote:\n${this.appOutput()}`);
    });
  }

  /** The last lines the app (and WebKitWebDriver) wrote. */
  appOutput() {
    return this.driverProcess.output().split("\n").filter((l) => !l.includes("dbus-daemon")).slice(-15).join("\n");
  }

  async screenshot(name) {
    mkdirSync(screenshotDir, { recursive: true });
    // WebKit takes the picture at the page's next repaint, and a page at rest never repaints:
    // for a moment, the page's background changes by one unit of blue now and then.
    await this.driver.executeScript(`
      const style = document.body.style;
      const nudge = setInterval(() => (style.backgroundColor = style.backgroundColor ? "" : "rgb(12, 15, 21)"), 50);
      setTimeout(() => { clearInterval(nudge); style.backgroundColor = ""; }, 2000);`);
    writeFileSync(join(screenshotDir, `${name}.png`), await this.driver.takeScreenshot(), "base64");
  }

  /**
   * Ends the WebDriver session, which closes the window, and waits for the app and all it started
   * to end; gives their ids. A second call does nothing.
   */
  async close() {
    if (this.closed) return this.closed;
    const started = [this.appPid, ...this.appChildren()];
    this.closed = started;
    try {
      // A session whose app has ended by itself cannot be ended any more.
      await this.driver.quit().catch((e) => {
        if (isAlive(this.appPid)) throw e;
      });
    } finally {
      await waitFor(() => started.every((pid) => !isAlive(pid)), {
        what: "the app and its children to end",
        timeoutMs: 30_000,
      }).finally(async () => {
        for (const pid of started.filter(isAlive)) process.kill(pid, "SIGKILL");
        await stopProcess(this.driverProcess.child);
        await stopProcess(this.coordinator.child);
      });
    }
    return started;
  }
}

function xpathText(text) {
  return text.includes('"') ? `concat("${text.split('"').join(`", '"', "`)}")` : `"${text}"`;
}

export { By, until };
