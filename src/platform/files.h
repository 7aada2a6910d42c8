// Operating-system services, with failures worded as the system's reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::files {

// The system's reason for an operating-system error: its text, then
// " (os error N)".
std::string os_reason(int error_number);

bool exists(const std::string& path);
bool is_directory(const std::string& path);
Result<std::string> read_bytes(const std::string& path);
// As read_bytes, and fails with "stream did not contain valid UTF-8" when the
// bytes are not UTF-8.
Result<std::string> read_text(const std::string& path);
// Names of the entries of a folder (not "." or ".."), in no particular order.
// Only opening the folder can fail; an entry that cannot be read is skipped.
Result<std::vector<std::string>> list_folder(const std::string& path);
// Writes the whole file; every write and the close are checked.
Status write_bytes(const std::string& path, std::string_view bytes);
std::string join(std::string_view folder, std::string_view name);
// The number of online processors, or 0 when it cannot be read.
unsigned online_processors();

}  // namespace corvane::files
