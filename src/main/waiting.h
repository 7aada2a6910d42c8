// Waiting on a standard stream that would block. A host may hand over pipes
// it made non-blocking; the flag belongs to the pipe, which the host shares,
// so the engine waits on it instead of changing it.
#pragma once

namespace corvane::app {

// Whether a failed read or write only found the descriptor not ready yet.
bool would_block(int error);

// Waits, however long it takes, until `fd` is ready for `events` (POLLIN or
// POLLOUT) or never will be; an interrupted wait goes on. The events the
// poll reported, POLLERR, POLLHUP or POLLNVAL among them, or 0 when the poll
// itself failed (errno then tells why).
short wait_until_ready(int fd, short events);

}  // namespace corvane::app
