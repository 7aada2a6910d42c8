// Owners for ONNX Runtime's C handles, and the process's one environment.
#pragma once

#include <onnxruntime_c_api.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::ort {

// The runtime's C API table, or nullptr when the installed runtime does not
// offer the version the program needs.
const OrtApi* api();

// Releases each kind of handle through the API table.
struct Releaser {
  void operator()(OrtStatus* p) const { api()->ReleaseStatus(p); }
  void operator()(OrtEnv* p) const { api()->ReleaseEnv(p); }
  void operator()(OrtSessionOptions* p) const { api()->ReleaseSessionOptions(p); }
  void operator()(OrtSession* p) const { api()->ReleaseSession(p); }
  void operator()(OrtMemoryInfo* p) const { api()->ReleaseMemoryInfo(p); }
  void operator()(OrtValue* p) const { api()->ReleaseValue(p); }
  void operator()(OrtTensorTypeAndShapeInfo* p) const { api()->ReleaseTensorTypeAndShapeInfo(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

// Takes over a call's status: true when the call succeeded, otherwise the
// runtime's message is stored in `message`.
bool succeeded(OrtStatus* status, std::string& message);

// The process's environment, created by the first call and shared by every
// later one; a failed creation is tried again on the next call.
Result<std::shared_ptr<OrtEnv>> environment();

// A session together with the environment it was created in, released
// session first.
struct Session {
  std::shared_ptr<OrtEnv> environment;
  Owned<OrtSession> session;
};

// Session options with the intra-op thread count and the runtime's own choice
// of execution provider for the best efficiency; the failure is the
// runtime's message.
Result<Owned<OrtSessionOptions>> session_options(int intra_op_threads);

// A session for the model file; the failure is the runtime's message.
Result<Session> open_session(std::shared_ptr<OrtEnv> environment, const std::string& model_path,
                             const OrtSessionOptions& options);

// Descriptions of processor memory for tensors over the program's buffers.
Result<Owned<OrtMemoryInfo>> cpu_memory();

// A tensor over `data` (not copied; it must outlive the tensor).
Result<Owned<OrtValue>> tensor(const OrtMemoryInfo& memory, void* data, std::size_t bytes,
                               std::span<const std::int64_t> shape, ONNXTensorElementDataType type);

// The elements of a float tensor in processor memory, read in place; the
// failure names the output.
Result<std::span<const float>> float_data(OrtValue* value, std::string_view name);

}  // namespace corvane::ort
