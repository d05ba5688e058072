"""A stand-in node status socket: streams status lines at a fixed rate to whoever connects.

Each line's telemetry.steps_completed is its write time in microseconds since the epoch (and
updated_unix_ms the same in milliseconds), so the page can tell how long the line took to reach it.
"""

import json
import os
import socket
import threading
import time

LINE_PREFIX = {
    "state": "training",
    "coordinator_url": "wss://coordinator.example.net/ws",
    "identity_pubkey_hex": "3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29",
    "chip": "AMD Ryzen 9 7950X + NVIDIA GeForce RTX 4090",
    "city": "Rotterdam",
    "free_mem_bytes": 17179869184,
    "job": {"stage_index": 2, "num_stages": 4, "replica_index": 1, "total_steps": 20000},
}


def status_line(now_us):
    record = dict(LINE_PREFIX)
    record["telemetry"] = {
        "steps_completed": now_us,
        "tokens_per_s": 5321.25,
        "local_loss": 2.31,
        "grad_norm": 0.87,
        "mem_pressure": 0.71,
        "peak_mem_bytes": 21474836480,
        "flops": 1.42e14,
        "thermal": "nominal",
    }
    record["updated_unix_ms"] = now_us // 1000
    return (json.dumps(record, separators=(",", ":")) + "\n").encode()


def _socket_inode(local_port, remote_port):
    """The inode of the loopback TCP socket from `local_port` to `remote_port`, or None."""
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split()
            local, remote = fields[1].split(":"), fields[2].split(":")
            if int(local[1], 16) == local_port and int(remote[1], 16) == remote_port:
                return fields[9]
    return None


def _owned_by(pid, inode):
    try:
        return any(
            os.readlink(f"/proc/{pid}/fd/{fd}") == f"socket:[{inode}]"
            for fd in os.listdir(f"/proc/{pid}/fd")
        )
    except OSError:
        return False


class FakeNode:
    """Listens on the app's status address and streams lines at `rate` per second to the app
    process that `app_pid()` names once it connects. The address is fixed, so other copies of the
    app on the machine may connect too: they are held open and sent nothing."""

    def __init__(self, host, port, app_pid):
        self.port = port
        self.app_pid = app_pid
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind((host, port))
        self.server.listen(16)
        self.others = []
        self.rate = 0.0
        self.written = 0
        self.connected = threading.Event()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def set_rate(self, rate):
        self.rate = float(rate)

    def _serve(self):
        self.server.settimeout(0.2)
        while not self.stopped.is_set():
            try:
                conn, peer = self.server.accept()
            except socket.timeout:
                continue
            inode = _socket_inode(peer[1], self.port)
            if inode is None or not _owned_by(self.app_pid(), inode):
                self.others.append(conn)
                continue
            self.connected.set()
            try:
                self._stream(conn)
            except OSError:
                pass
            finally:
                conn.close()

    def _stream(self, conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sent_in_phase, phase_start, phase_rate = 0, time.monotonic(), self.rate
        while not self.stopped.is_set():
            if self.rate != phase_rate:
                sent_in_phase, phase_start, phase_rate = 0, time.monotonic(), self.rate
            if phase_rate <= 0:
                time.sleep(0.01)
                continue
            # Every line that is due by now goes out, each stamped as it is written.
            due = int((time.monotonic() - phase_start) * phase_rate) + 1
            while sent_in_phase < due:
                conn.sendall(status_line(time.time_ns() // 1000))
                sent_in_phase += 1
                self.written += 1
            next_due = phase_start + sent_in_phase / phase_rate
            time.sleep(max(0.0, next_due - time.monotonic()))

    def close(self):
        self.stopped.set()
        self.thread.join(5)
        for conn in self.others:
            conn.close()
        self.server.close()
