#pragma once

// Keeps the descriptors that some library opened without close-on-exec (Asio's sockets, for one)
// from reaching a started child, which would hold the app's connections and listeners open.

namespace tarnwick::inherited_descriptors {

// The highest descriptor number a process may hold now, plus one. Worked out before the fork, for
// the last of mark_close_on_exec's ways.
int limit();

// In a forked child, before exec; async-signal-safe. Marks every descriptor above stderr
// close-on-exec: with close_range (Linux 5.11), else by the list in /proc/self/fd, else one by one
// below `limit`. Never fails: older kernels and seccomp filters refuse close_range.
void mark_close_on_exec(int limit) noexcept;

}  // namespace tarnwick::inherited_descriptors
