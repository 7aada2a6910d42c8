#include "main/waiting.h"

#include <poll.h>

#include <cerrno>

namespace corvane::app {

// The two are one value on Linux and macOS, but POSIX lets them differ.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

short wait_until_ready(int fd, short events) {
  pollfd watched{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 ? watched.revents : 0;
}

}  // namespace corvane::app
