"""Process trees, their memory (PSS) and CPU time, read from /proc."""

import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    # The command name may hold spaces and brackets; the fields after it are plain.
    return text[text.rfind(")") + 2 :].split()


def descendants(root):
    """`root` and every live process it started, directly or not."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            parent = int(_stat_fields(entry)[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, stack = [], [root]
    while stack:
        pid = stack.pop()
        tree.append(pid)
        stack.extend(children.get(pid, []))
    return tree


def name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def pss_kib(pid):
    """Proportional set size in KiB; 0 for a process that is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss(root):
    """{process name: PSS KiB} of the tree (names of several processes are summed)."""
    by_name = {}
    for pid in descendants(root):
        by_name[name(pid)] = by_name.get(name(pid), 0) + pss_kib(pid)
    return by_name


def cpu_seconds(pid):
    """User + system time of the process and of its children it has waited for."""
    try:
        fields = _stat_fields(pid)
    except OSError:
        return 0.0
    # utime, stime, cutime, cstime are fields 14-17 of stat(5); fields[0] here is field 3.
    return sum(int(v) for v in fields[11:15]) / CLOCK_TICKS


def tree_cpu(root):
    """{pid: (name, cpu seconds)} of the tree."""
    return {pid: (name(pid), cpu_seconds(pid)) for pid in descendants(root)}


def cpu_between(before, after):
    """CPU seconds the tree used between two tree_cpu readings, per process name."""
    used = {}
    for pid, (proc_name, seconds) in after.items():
        start = before.get(pid, (proc_name, 0.0))[1]
        used[proc_name] = used.get(proc_name, 0.0) + seconds - start
    return used
