/*
 * Wraps ONNX Runtime's C calls so that handles get owners and failing statuses become Results with
 * the runtime's message. A creating call fills a raw pointer, succeeded takes its status, and the
 * pointer then goes into an owner. Only environment tests whether the API table exists, so it must
 * have succeeded before the other functions are called. From there the path runs from options to
 * session, then to tensors over the caller's buffers, and float_data reads the outputs.
 */
#include "kokoro/ort.h"

#include <cstdlib>
#include <utility>

#include "kokoro/kokoro.h"

namespace corvane::ort {

namespace {

// Every message of the runtime is dropped: the program writes no log.
void discard_message(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

// Asks the API base directly, because this message is needed exactly when api() has no table to
// offer.
std::string version_message() {
  std::string message = "The voice model needs ONNX Runtime 1.31 or later (C API version " +
                        std::to_string(kokoro::ORT_API_VERSION_NEEDED) + ")";
  const char* installed = OrtGetApiBase()->GetVersionString();
  if (installed != nullptr) message += std::string("; the installed one is ") + installed;
  return message + ".";
}

}  // namespace

// The table is fetched once, on the first call; a nullptr is remembered too, so a later call does
// not ask again.
const OrtApi* api() {
  static const OrtApi* const table = OrtGetApiBase()->GetApi(kokoro::ORT_API_VERSION_NEEDED);
  return table;
}

// The runtime reports success as a null status, and `message` is then left as it was.
bool succeeded(OrtStatus* status, std::string& message) {
  if (status == nullptr) return true;
  // The text belongs to the status, so it is copied into `message` before this owner releases the
  // status on return.
  Owned<OrtStatus> owned(status);
  const char* text = api()->GetErrorMessage(status);
  message = text != nullptr ? text : "";
  return false;
}

Result<std::shared_ptr<OrtEnv>> environment() {
  // One per process, kept until the process ends; sessions hold their own
  // reference, so none outlives its environment.
  static std::shared_ptr<OrtEnv> shared;
  if (shared) return shared;
  const OrtApi* table = api();
  if (table == nullptr) return fail(version_message());
  // The runtime would otherwise keep a usage database and a device
  // identifier in the user's home folder, to be uploaded; only this switch,
  // set before the first environment exists, stops it.
  ::setenv("ORT_DISABLE_TELEMETRY", "1", 1);
  OrtEnv* env = nullptr;
  std::string message;
  // The level only spares the runtime formatting messages that are dropped.
  if (!succeeded(table->CreateEnvWithCustomLogger(discard_message, nullptr, ORT_LOGGING_LEVEL_FATAL,
                                                  "corvane-voice", &env),
                 message)) {
    return fail(message);
  }
  // The deleter is given explicitly because the handle has to go back through ReleaseEnv, not
  // delete.
  shared = std::shared_ptr<OrtEnv>(env, Releaser{});
  return shared;
}

Result<Owned<OrtSessionOptions>> session_options(int intra_op_threads) {
  const OrtApi* table = api();
  OrtSessionOptions* raw = nullptr;
  std::string message;
  if (!succeeded(table->CreateSessionOptions(&raw), message)) return fail(message);
  // Owned before the settings are made, so a failure in either of them still releases the options.
  Owned<OrtSessionOptions> options(raw);
  // The second call runs only if the first succeeded, so `message` belongs to the call that
  // failed.
  if (!succeeded(table->SessionOptionsSetEpSelectionPolicy(
                     raw, OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY),
                 message) ||
      !succeeded(table->SetIntraOpNumThreads(raw, intra_op_threads), message)) {
    return fail(message);
  }
  return options;
}

Result<Session> open_session(std::shared_ptr<OrtEnv> environment, const std::string& model_path,
                             const OrtSessionOptions& options) {
  OrtSession* raw = nullptr;
  std::string message;
  if (!succeeded(api()->CreateSession(environment.get(), model_path.c_str(), &options, &raw),
                 message)) {
    return fail(message);
  }
  // The environment is moved only now, after CreateSession has used its raw pointer. On failure
  // the parameter's reference is simply dropped.
  return Session{std::move(environment), Owned<OrtSession>(raw)};
}

Result<Owned<OrtMemoryInfo>> cpu_memory() {
  OrtMemoryInfo* raw = nullptr;
  std::string message;
  if (!succeeded(api()->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw), message)) {
    return fail(message);
  }
  return Owned<OrtMemoryInfo>(raw);
}

// `bytes` is the buffer's size in bytes, not its element count: three 64-bit ids with shape {1, 3}
// need 24.
Result<Owned<OrtValue>> tensor(const OrtMemoryInfo& memory, void* data, std::size_t bytes,
                               std::span<const std::int64_t> shape,
                               ONNXTensorElementDataType type) {
  OrtValue* raw = nullptr;
  std::string message;
  if (!succeeded(api()->CreateTensorWithDataAsOrtValue(&memory, data, bytes, shape.data(),
                                                       shape.size(), type, &raw),
                 message)) {
    return fail(message);
  }
  return Owned<OrtValue>(raw);
}

// Tests kind, element type and device before touching the data, since the cast at the end holds
// only for 32-bit floats in memory the processor can read. The span points into `value` and is
// valid only while that lives.
Result<std::span<const float>> float_data(OrtValue* value, std::string_view name) {
  const OrtApi* table = api();
  const std::string output = "the output \"" + std::string(name) + "\"";
  std::string message;
  int is_tensor = 0;
  if (!succeeded(table->IsTensor(value, &is_tensor), message)) return fail(message);
  if (!is_tensor) return fail(output + " is not a tensor");

  OrtTensorTypeAndShapeInfo* raw_info = nullptr;
  if (!succeeded(table->GetTensorTypeAndShape(value, &raw_info), message)) return fail(message);
  // The owner releases the shape information on every return below.
  Owned<OrtTensorTypeAndShapeInfo> info(raw_info);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  // The product of the dimensions: shape {1, 24000} gives 24000.
  std::size_t count = 0;
  if (!succeeded(table->GetTensorElementType(raw_info, &type), message) ||
      !succeeded(table->GetTensorShapeElementCount(raw_info, &count), message)) {
    return fail(message);
  }
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return fail(output + " does not hold 32-bit floats");
  }

  // This description belongs to the value, so it gets no owner; releasing it here would free it
  // twice.
  const OrtMemoryInfo* memory = nullptr;
  if (!succeeded(table->GetTensorMemoryInfo(value, &memory), message)) return fail(message);
  OrtMemoryInfoDeviceType device = OrtMemoryInfoDeviceType_CPU;
  table->MemoryInfoGetDeviceType(memory, &device);
  if (device != OrtMemoryInfoDeviceType_CPU) return fail(output + " is not in processor memory");

  // An empty tensor returns before its data pointer is asked for, so callers must accept an empty
  // span as success.
  if (count == 0) return std::span<const float>();
  void* data = nullptr;
  if (!succeeded(table->GetTensorMutableData(value, &data), message)) return fail(message);
  return std::span<const float>(static_cast<const float*>(data), count);
}

}  // namespace corvane::ort
