"""The few W3C WebDriver commands the benchmarks need, spoken to WebKitWebDriver over HTTP."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(RuntimeError):
    pass


class Driver:
    """A WebKitWebDriver process on a loopback port of its own."""

    def __init__(self):
        self.port = _free_port()
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 10
        while True:
            try:
                self._request("GET", "/status")
                return
            except OSError:
                if time.monotonic() > deadline:
                    self.close()
                    raise WebDriverError("WebKitWebDriver did not come up")
                time.sleep(0.05)

    def _request(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.port}{path}",
            data=data,
            method=method,
            headers={"Content-Type": "application/json"},
        )
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            detail = json.loads(error.read() or b"{}").get("value", {})
            raise WebDriverError(f"{method} {path}: {detail.get('message', error)}") from None

    def session(self, browser_name, binary, args=()):
        value = self._request(
            "POST",
            "/session",
            {
                "capabilities": {
                    "alwaysMatch": {
                        "browserName": browser_name,
                        "webkitgtk:browserOptions": {"binary": binary, "args": list(args)},
                    }
                }
            },
        )
        return Session(self, value["sessionId"])

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Session:
    def __init__(self, driver, session_id):
        self.driver = driver
        self.path = f"/session/{session_id}"

    def execute(self, script, *args, timeout=120):
        return self.driver._request(
            "POST", self.path + "/execute/sync", {"script": script, "args": list(args)}, timeout
        )

    def execute_async(self, script, *args, timeout=300):
        """`script` ends by calling arguments[arguments.length - 1] with its answer."""
        self.driver._request("POST", self.path + "/timeouts", {"script": int(timeout * 1000)})
        return self.driver._request(
            "POST",
            self.path + "/execute/async",
            {"script": script, "args": list(args)},
            timeout + 10,
        )

    def wait_for(self, script, deadline_s=30, poll_s=0.05):
        """Polls `script` (a function body returning a value) until it answers something truthy."""
        deadline = time.monotonic() + deadline_s
        while True:
            value = self.execute(script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise WebDriverError(f"timed out waiting for: {script}")
            time.sleep(poll_s)

    def end(self):
        try:
            self.driver._request("DELETE", self.path, timeout=30)
        except (WebDriverError, OSError):
            pass
