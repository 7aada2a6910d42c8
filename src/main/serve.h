// The JSON-lines service on the standard streams: one request a line in, one
// reply a line out.
#pragma once

#include <string>
#include <string_view>

#include "main/service.h"
#include "platform/json.h"

namespace corvane::app {

// Answers requests from standard input until its end, a failed read, a line
// that is not UTF-8, or "quit". A request that runs out of memory, and a line
// too long to hold (whose id is never read), is answered with
// NO_MEMORY_MESSAGE, and the loop goes on. A "say" whose only product is
// lines stops once nobody reads them, and gets no reply.
void serve(Service& service);

// One compact JSON line on standard output, flushed; a failed write is
// ignored, so a host that stopped reading does not stop the loop.
void write_reply_line(const json::Value& value);

// Writes all the bytes to the descriptor, repeating interrupted and partial
// writes, and waiting while a non-blocking one would block; false when a
// write fails, or when the wait finds an error or hang-up instead of room.
bool write_fully(int fd, std::string_view bytes);

// The reply line for a handler's result: a reply object gains "id" and
// "ok": true, a message becomes {"error", "id", "ok": false}.
json::Object reply_envelope(Reply result, const json::Value& id);

// The reply to a line that is not one JSON value; `description` is the
// reader's "D at line L column C".
json::Object parse_error_reply(const std::string& description);

}  // namespace corvane::app
