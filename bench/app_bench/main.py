"""Whole-app benchmarks of tarnwick-desktop against a bare WebKitGTK window showing the same page.

Run through bench/app-bench, which provides the virtual X server and the D-Bus session.
"""

import argparse
import contextlib
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import proctree
from fake_node import FakeNode
from webdriver import Driver

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "x11"))
import x11  # noqa: E402  (shared with the end-to-end tests)

APP_TITLE = "Tarnwick"
BARE_TITLE = "bare-webview"
AUTOMATION_NAME = "tarnwick-desktop"
# The app reads its node's status lines from this loopback address.
STATUS_HOST, STATUS_PORT = "127.0.0.1", 7071


@dataclass
class Programs:
    app: str
    automation: str
    bare: str
    coordinator: str


@dataclass
class Windows:
    settle_s: float  # start to the idle memory reading
    cpu_s: float  # idle CPU window
    status_slow_s: float  # 100 lines/s
    status_fast_s: float  # 10,000 lines/s
    ipc_batches: int


def log(text):
    print(text, file=sys.stderr, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, q):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q / 100 * len(ordered)))]


class Bench:
    def __init__(self, programs, windows, runs, scratch):
        self.programs = programs
        self.windows = windows
        self.runs = runs
        self.scratch = scratch
        self.display = x11.Display()
        self.coordinator = subprocess.Popen(
            [programs.coordinator, "--listen", "127.0.0.1:0"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        match = re.search(r"listening on (http://\S+)", self.coordinator.stdout.readline())
        if not match:
            raise RuntimeError("the coordinator stand-in did not say where it listens")
        self.api_url = match.group(1)
        self.homes = 0

    def close(self):
        self.coordinator.terminate()
        self.coordinator.wait()
        self.display.close()

    # --- environment -------------------------------------------------------------------------

    def fresh_env(self):
        """The environment of one run: its own empty home folders, the coordinator stand-in."""
        self.homes += 1
        root = os.path.join(self.scratch, f"run{self.homes}")
        env = dict(os.environ)
        env.update(
            HOME=os.path.join(root, "home"),
            TARNWICK_HOME=os.path.join(root, "tarnwick"),
            TARNWICK_API_URL=self.api_url,
            TARNWICK_GEO_URL=self.api_url + "/json/",
            NO_AT_BRIDGE="1",
        )
        os.makedirs(env["HOME"])
        return root, env

    def automation_wrapper(self, root, env):
        """A launcher for WebKitWebDriver: notes the start time, then becomes the automation app
        with this run's environment (the driver passes its own variables through)."""
        path = os.path.join(root, "launch")
        exports = "".join(
            f"export {key}='{env[key]}'\n"
            for key in ("HOME", "TARNWICK_HOME", "TARNWICK_API_URL", "TARNWICK_GEO_URL", "NO_AT_BRIDGE")
        )
        with open(path, "w") as f:
            f.write(
                "#!/bin/sh\n"
                + exports
                + f"date +%s%N > '{root}/started'\n"
                + f"exec '{self.programs.automation}' \"$@\"\n"
            )
        os.chmod(path, 0o755)
        return path

    @staticmethod
    def read_start_ms(root):
        with open(os.path.join(root, "started")) as f:
            return int(f.read()) / 1e6

    # --- measurements ------------------------------------------------------------------------

    def close_and_time(self, pid, title):
        """Asks the window to close; milliseconds until the process has ended."""
        window = self.display.find_window(pid, title)
        if window is None:
            raise RuntimeError(f"no window '{title}' of process {pid}")
        ended = os.pidfd_open(pid)
        try:
            start = time.monotonic()
            self.display.request_close(window)
            ready, _, _ = select.select([ended], [], [], 30)
            if not ready:
                raise RuntimeError(f"process {pid} did not end within 30 s of the close request")
            return (time.monotonic() - start) * 1000
        finally:
            os.close(ended)

    @staticmethod
    def end_tree(process):
        tree = proctree.descendants(process.pid)
        if process.poll() is None:
            process.kill()
        process.wait()
        for pid in tree[1:]:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, 9)

    def bare_start(self):
        """Start to load-finished and to first contentful paint of the bare window, and its quit."""
        root, env = self.fresh_env()
        start_ms = time.time_ns() / 1e6
        bare = subprocess.Popen(
            [self.programs.bare], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True
        )
        try:
            marks = {}
            while len(marks) < 2:
                line = bare.stdout.readline()
                if not line:
                    raise RuntimeError("the bare window ended before its page loaded")
                event, at = line.split()
                marks[event] = float(at) - start_ms
            time.sleep(1)
            quit_ms = self.close_and_time(bare.pid, BARE_TITLE)
            return marks["load-finished"], marks["first-contentful-paint"], quit_ms
        finally:
            self.end_tree(bare)

    def app_start(self, driver):
        """Start of the automation app to the first paint of My Node with its power button."""
        root, env = self.fresh_env()
        session = driver.session(AUTOMATION_NAME, self.automation_wrapper(root, env))
        try:
            painted = session.wait_for(
                "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
                "const power = document.querySelector('button.power');"
                "return paint && power && power.getBoundingClientRect().width > 0"
                "  ? performance.timeOrigin + paint.startTime : null;"
            )
            return painted - self.read_start_ms(root)
        finally:
            session.end()

    def idle(self, program, title):
        """Idle PSS of the tree after the settle time, idle CPU over the CPU window, then quit."""
        root, env = self.fresh_env()
        process = subprocess.Popen(
            [program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        try:
            time.sleep(self.windows.settle_s)
            pss = proctree.tree_pss(process.pid)
            before = proctree.tree_cpu(process.pid)
            time.sleep(self.windows.cpu_s)
            after = proctree.tree_cpu(process.pid)
            cpu = proctree.cpu_between(before, after)
            quit_ms = self.close_and_time(process.pid, title)
            return pss, cpu, quit_ms
        finally:
            self.end_tree(process)

    def ipc(self, driver):
        root, env = self.fresh_env()
        session = driver.session(AUTOMATION_NAME, self.automation_wrapper(root, env))
        try:
            session.wait_for("return document.querySelector('button.power') != null")
            # The page's clock ticks in whole milliseconds, so each sample is the mean of a batch
            # of 10 sequential calls.
            result = session.execute_async(
                """
const [batches, done] = arguments;
(async () => {
  const ipc = window.__TARNWICK_IPC__;
  for (let i = 0; i < 200; i++) await ipc.invoke("get_status", {});
  const perCall = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < 10; i++) await ipc.invoke("get_status", {});
    perCall.push((performance.now() - t0) / 10);
  }
  const concurrent = [];
  for (let r = 0; r < 5; r++) {
    const t0 = performance.now();
    await Promise.all(Array.from({ length: 1000 }, () => ipc.invoke("get_status", {})));
    concurrent.push(performance.now() - t0);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  done({ perCall, concurrent });
})().catch((e) => done({ error: String(e) }));
""",
                self.windows.ipc_batches,
            )
            if "error" in result:
                raise RuntimeError("IPC benchmark failed in the page: " + result["error"])
            return result["perCall"], result["concurrent"]
        finally:
            session.end()

    def status(self, driver):
        """Status lines from a fake node to the page's "node-status" handler."""
        node = FakeNode(STATUS_HOST, STATUS_PORT, lambda: self.app_pid(driver))
        root, env = self.fresh_env()
        session = driver.session(AUTOMATION_NAME, self.automation_wrapper(root, env))
        try:
            session.wait_for("return document.querySelector('button.power') != null")
            if not node.connected.wait(10):
                raise RuntimeError("the app did not connect to the status socket")
            capacity = int(100 * self.windows.status_slow_s + 10000 * self.windows.status_fast_s * 1.2)
            # Preallocated so that recording adds nothing to the page's memory while lines flow.
            registered = session.execute_async(
                """
const [capacity, done] = arguments;
const rec = { latency: new Float64Array(capacity), arrival: new Float64Array(capacity), n: 0 };
window.__statusBench = rec;
const ipc = window.__TARNWICK_IPC__;
const handler = ipc.registerCallback((message) => {
  const sent = message.payload && message.payload.telemetry && message.payload.telemetry.steps_completed;
  if (!sent || rec.n >= capacity) return;
  const now = (performance.timeOrigin + performance.now()) * 1000;
  rec.latency[rec.n] = (now - sent) / 1000;
  rec.arrival[rec.n] = now / 1e6;
  rec.n++;
});
ipc.invoke("plugin:event|listen", { event: "node-status", target: { kind: "Any" }, handler })
  .then(() => done(true), (e) => done(String(e)));
""",
                capacity,
            )
            if registered is not True:
                raise RuntimeError(f"the page did not take the status listener: {registered}")
            window_stats = """
const [from, to] = arguments;
const rec = window.__statusBench;
const picked = [];
for (let i = 0; i < rec.n; i++) if (rec.arrival[i] >= from && rec.arrival[i] < to) picked.push(rec.latency[i]);
picked.sort((a, b) => a - b);
const at = (q) => picked.length ? picked[Math.min(picked.length - 1, Math.floor(q * picked.length))] : null;
return { count: picked.length, p50: at(0.5), p99: at(0.99), max: picked.length ? picked[picked.length - 1] : null };
"""
            app_pid = self.app_pid(driver)
            if app_pid is None:
                raise RuntimeError("the app started by WebKitWebDriver was not found")
            results = {}

            node.set_rate(100)
            slow_start, written0 = time.time(), node.written
            time.sleep(self.windows.status_slow_s)
            slow_end = time.time()
            results["slow"] = session.execute(window_stats, slow_start, slow_end + 1)
            results["slow_written"] = node.written - written0

            node.set_rate(10000)
            fast_start, written0 = time.time(), node.written
            cpu_before = proctree.tree_cpu(app_pid)
            results["pss_start"] = proctree.tree_pss(app_pid)
            tenth = min(10.0, self.windows.status_fast_s / 3)
            time.sleep(tenth)
            results["pss_early"] = proctree.tree_pss(app_pid)
            time.sleep(self.windows.status_fast_s - tenth)
            node.set_rate(0)
            fast_end = time.time()
            results["pss_end"] = proctree.tree_pss(app_pid)
            cpu = proctree.cpu_between(cpu_before, proctree.tree_cpu(app_pid))
            results["fast_cpu"] = sum(cpu.values()) / (fast_end - fast_start) * 100
            time.sleep(0.1)
            results["fast_written"] = node.written - written0
            results["fast_first"] = session.execute(window_stats, fast_start, fast_start + tenth)
            results["fast_last"] = session.execute(window_stats, fast_end - tenth, fast_end)
            results["fast_all"] = session.execute(window_stats, fast_start, fast_end + 60)
            return results
        finally:
            session.end()
            node.close()

    def app_pid(self, driver):
        """The automation app the driver started, or None."""
        for pid in proctree.descendants(driver.process.pid)[1:]:
            with contextlib.suppress(OSError):
                if os.path.samefile(f"/proc/{pid}/exe", self.programs.automation):
                    return pid
        return None


def status_address_taken():
    with socket.socket() as probe:
        return probe.connect_ex((STATUS_HOST, STATUS_PORT)) == 0


def mib(kib):
    return kib / 1024


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(repo, "build", "default"))
    parser.add_argument("--runs", type=int, default=5, help="repetitions of each start and idle run")
    parser.add_argument("--quick", action="store_true", help="short windows and 2 runs, to try it")
    parser.add_argument(
        "--only", default="start,idle,ipc,status", help="comma-separated parts to run"
    )
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    programs = Programs(
        app=os.path.join(build, "apps/tarnwick-desktop/tarnwick-desktop"),
        automation=os.path.join(build, "apps/tarnwick-desktop/tarnwick-desktop-automation"),
        bare=os.path.join(build, "bench/bare-webview"),
        coordinator=os.path.join(build, "tools/coordinator-standin/tarnwick-coordinator-standin"),
    )
    for path in vars(programs).values():
        if not os.access(path, os.X_OK):
            sys.exit(f"app-bench: {path} is missing; build the project first")
    for tool in ("WebKitWebDriver",):
        if shutil.which(tool) is None:
            sys.exit(f"app-bench: {tool} is not installed")
    # Other programs on the machine (tests of the node stand-in) may hold the app's status address
    # for a while; the app must find nothing there.
    deadline = time.monotonic() + 120
    while status_address_taken():
        if time.monotonic() > deadline:
            sys.exit(f"app-bench: something listens on {STATUS_HOST}:{STATUS_PORT}; the app would read it")
        time.sleep(1)

    if args.quick:
        runs, windows = 2, Windows(settle_s=10, cpu_s=15, status_slow_s=5, status_fast_s=15, ipc_batches=100)
    else:
        runs, windows = args.runs, Windows(settle_s=30, cpu_s=60, status_slow_s=20, status_fast_s=60, ipc_batches=500)
    parts = set(args.only.split(","))

    rows = []

    def row(metric, app, bare="", goal=""):
        rows.append((metric, app, bare, goal))

    with tempfile.TemporaryDirectory(prefix="app-bench-") as scratch:
        bench = Bench(programs, windows, runs, scratch)
        driver = Driver() if parts & {"start", "ipc", "status"} else None
        try:
            if "start" in parts:
                bare_load, bare_paint, bare_quit, app_paint = [], [], [], []
                for i in range(runs):
                    log(f"start run {i + 1}/{runs}")
                    load, paint, quit_ms = bench.bare_start()
                    bare_load.append(load)
                    bare_paint.append(paint)
                    bare_quit.append(quit_ms)
                    app_paint.append(bench.app_start(driver))
                ratio = median(app_paint) / median(bare_load)
                row("start -> load-finished (ms, bare)", "", f"{median(bare_load):.0f}")
                row("start -> first paint of My Node (ms)", f"{median(app_paint):.0f}", f"{median(bare_paint):.0f}")
                row("  app first paint / bare load-finished", f"{ratio:.2f}", "", "<= 1.15")
            if "idle" in parts:
                results = {"app": [], "bare": []}
                for i in range(runs):
                    log(f"idle run {i + 1}/{runs} ({windows.settle_s + windows.cpu_s:.0f} s each)")
                    results["app"].append(bench.idle(programs.app, APP_TITLE))
                    results["bare"].append(bench.idle(programs.bare, BARE_TITLE))

                def summary(which):
                    runs_ = results[which]
                    totals = [sum(pss.values()) for pss, _, _ in runs_]
                    pick = runs_[totals.index(sorted(totals)[len(totals) // 2])][0]
                    cpu = [sum(c.values()) / windows.cpu_s * 100 for _, c, _ in runs_]
                    cpu_parts = {
                        k: median([c.get(k, 0.0) / windows.cpu_s * 100 for _, c, _ in runs_])
                        for k in set().union(*(c.keys() for _, c, _ in runs_))
                    }
                    quits = [q for _, _, q in runs_]
                    return (median(totals), pick, median(cpu), cpu_parts, median(quits),
                            percentile(quits, 100))

                app_pss, app_parts, app_cpu, app_cpu_parts, app_quit, app_quit_max = summary("app")
                bare_pss, bare_parts, bare_cpu, bare_cpu_parts, bare_quit, _ = summary("bare")
                row(f"idle PSS of the tree at {windows.settle_s:.0f} s (MiB)", f"{mib(app_pss):.0f}",
                    f"{mib(bare_pss):.0f}", "<= bare, aim <= 120")
                for proc_name in sorted(set(app_parts) | set(bare_parts)):
                    row(f"  {proc_name}", f"{mib(app_parts.get(proc_name, 0)):.0f}",
                        f"{mib(bare_parts.get(proc_name, 0)):.0f}")
                row(f"idle CPU over {windows.cpu_s:.0f} s (% of one core)", f"{app_cpu:.2f}",
                    f"{bare_cpu:.2f}", "<= 0.2")
                for proc_name in sorted(set(app_cpu_parts) | set(bare_cpu_parts)):
                    row(f"  {proc_name}", f"{app_cpu_parts.get(proc_name, 0):.2f}",
                        f"{bare_cpu_parts.get(proc_name, 0):.2f}")
                row("quit: close request -> process end (ms)", f"{app_quit:.0f} (max {app_quit_max:.0f})",
                    f"{bare_quit:.0f}", "<= 50")
            if "ipc" in parts:
                log("IPC round trips")
                per_call, concurrent = bench.ipc(driver)
                row("IPC get_status, sequential p50 (ms)", f"{percentile(per_call, 50):.2f}", "", "<= 0.5")
                row("IPC get_status, sequential p99 (ms)", f"{percentile(per_call, 99):.2f}")
                row("IPC 1,000 concurrent get_status (ms)", f"{median(concurrent):.0f}", "", "<= 120")
            if "status" in parts:
                log(f"status lines ({windows.status_slow_s + windows.status_fast_s:.0f} s)")
                s = bench.status(driver)
                slow, first, last = s["slow"], s["fast_first"], s["fast_last"]
                row("status -> page at 100/s, p50 / p99 (ms)", f"{slow['p50']:.1f} / {slow['p99']:.1f}", "", "p99 <= 5")
                row("  lines written / delivered", f"{s['slow_written']} / {slow['count']}")
                row("status -> page at 10,000/s, first 10 s p50 / p99 (ms)", f"{first['p50']:.1f} / {first['p99']:.1f}")
                row("status -> page at 10,000/s, last 10 s p50 / p99 (ms)", f"{last['p50']:.1f} / {last['p99']:.1f}", "", "no growth")
                row("  lines written / delivered", f"{s['fast_written']} / {s['fast_all']['count']}")
                row("  CPU of the tree while flooded (% of one core)", f"{s['fast_cpu']:.0f}")
                for label, key in (("start", "pss_start"), ("after 10 s", "pss_early"),
                                   (f"after {windows.status_fast_s:.0f} s", "pss_end")):
                    parts_ = s[key]
                    detail = ", ".join(f"{k} {mib(v):.0f}" for k, v in sorted(parts_.items()))
                    row(f"  PSS at 10,000/s, {label} (MiB)", f"{mib(sum(parts_.values())):.0f}", "", "no growth")
                    row(f"    {detail}", "")
        finally:
            if driver:
                driver.close()
            bench.close()

    width = max(len(r[0]) for r in rows) + 2
    print(f"app-bench {time.strftime('%Y-%m-%d %H:%M')}, {runs} runs (medians), {os.cpu_count()} CPUs")
    print(f"{'figure':<{width}}{'app':>18}{'bare':>10}   goal")
    for metric, app, bare, goal in rows:
        print(f"{metric:<{width}}{app:>18}{bare:>10}   {goal}")


if __name__ == "__main__":
    main()
