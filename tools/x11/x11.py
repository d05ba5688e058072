"""A program's top-level window as a window manager sees it: whether it is on the screen, and a
request to close it (a WM_DELETE_WINDOW message).

As a command, for the end-to-end tests: `python3 x11.py unmap-time PID TITLE [COMMAND...]` runs
COMMAND (or, without one, asks the window to close), then prints how many milliseconds passed
until the window was off the screen; it exits with 2 when the process has no such window and with
3 when the window is still on the screen after 10 s.
"""

import subprocess
import sys
import time

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [
    ctypes.c_void_p,
    ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
    ctypes.POINTER(ctypes.c_uint),
]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p,
    ctypes.c_ulong,
    ctypes.c_ulong,
    ctypes.c_long,
    ctypes.c_long,
    ctypes.c_int,
    ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p),
]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + [
    ctypes.POINTER(ctypes.c_int)
] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSendEvent.argtypes = [
    ctypes.c_void_p,
    ctypes.c_ulong,
    ctypes.c_int,
    ctypes.c_long,
    ctypes.c_void_p,
]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

_CLIENT_MESSAGE = 33
_XA_CARDINAL = 6


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _WindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong),
        ("c_class", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


_IS_UNMAPPED = 0


class _Event(ctypes.Union):
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self):
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def close(self):
        _x11.XCloseDisplay(self.display)

    def _atom(self, text):
        return _x11.XInternAtom(self.display, text.encode(), 0)

    def _pid_of(self, window):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = _x11.XGetWindowProperty(
            self.display, window, self._atom("_NET_WM_PID"), 0, 1, 0, _XA_CARDINAL,
            ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
            ctypes.byref(data),
        )
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0] if count.value else None
        _x11.XFree(data)
        return pid

    def _title_of(self, window):
        text = ctypes.c_char_p()
        if not _x11.XFetchName(self.display, window, ctypes.byref(text)) or not text.value:
            return None
        title = text.value.decode(errors="replace")
        _x11.XFree(text)
        return title

    def _area_of(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(
            self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
            ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth),
        ):
            return 0
        return width.value * height.value

    def find_window(self, pid, title):
        """The largest top-level window of process `pid` titled `title` (GTK's hidden client
        leader window carries the same name), or None."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        default_root = _x11.XDefaultRootWindow(self.display)
        if not _x11.XQueryTree(
            self.display, default_root, ctypes.byref(root), ctypes.byref(parent),
            ctypes.byref(children), ctypes.byref(count),
        ):
            return None
        matches = [
            children[i]
            for i in range(count.value)
            if self._pid_of(children[i]) == pid and self._title_of(children[i]) == title
        ]
        if children:
            _x11.XFree(children)
        return max(matches, key=self._area_of, default=None)

    def request_close(self, window):
        event = _Event()
        event.message.type = _CLIENT_MESSAGE
        event.message.window = window
        event.message.message_type = self._atom("WM_PROTOCOLS")
        event.message.format = 32
        event.message.data[0] = self._atom("WM_DELETE_WINDOW")
        _x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.display)

    def is_mapped(self, window):
        attributes = _WindowAttributes()
        if not _x11.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state != _IS_UNMAPPED


def main(argv):
    if len(argv) < 4 or argv[1] != "unmap-time":
        print(__doc__, file=sys.stderr)
        return 64
    pid, title, command = int(argv[2]), argv[3], argv[4:]
    display = Display()
    try:
        window = display.find_window(pid, title)
        if window is None:
            return 2
        started = time.monotonic()
        if command:
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        else:
            display.request_close(window)
        while display.is_mapped(window):
            if time.monotonic() - started > 10:
                return 3
            time.sleep(0.005)
        print(round((time.monotonic() - started) * 1000))
        return 0
    finally:
        display.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
