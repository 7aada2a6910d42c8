#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "main/command_line.h"
#include "main/serve.h"
#include "main/service.h"
#include "platform/json.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// A parse failure is recorded without ending the test; the caller then goes on with a default
// Value.
json::Value parsed(const std::string& text) {
  Result<json::Value> value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text << ": " << (value ? "" : value.error());
  return value ? *value : json::Value();
}

// A private copy of the stand-in data folder, which a test may change.
class DataFolder {
 public:
  // Must be built inside a running test, because current_test_info() is null elsewhere. The test
  // name and process id keep tests that run side by side apart.
  DataFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("corvane-service-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    // A leftover folder of the same name has to go first: the copy does not overwrite and would
    // throw on files that exist.
    fs::remove_all(path_);
    fs::copy(CORVANE_STANDIN, path_, fs::copy_options::recursive);
  }
  // Also takes away whatever the test added to the copy.
  ~DataFolder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A sink that counts what reaches it, asked of the reader too.
ReplySink counting_sink(int* calls) {
  // Both callbacks raise the same counter, so a count of 0 proves that neither was called. The int
  // must outlive the sink.
  return ReplySink{[calls](const json::Value&) {
                     ++*calls;
                     return true;
                   },
                   [calls] {
                     ++*calls;
                     return false;
                   }};
}

// The voices are not in name order: af_heart (A) comes before af_bella (A-), and the en-gb voices
// come before the en-us ones.
constexpr const char* STANDIN_INFO =
    R"({"backend":"Kokoro-82M v1.0, 8-bit","rate":24000,"voices":[)"
    R"({"gender":"female","grade":"B-","lang":"en-gb","name":"bf_emma"},)"
    R"({"gender":"male","grade":"C","lang":"en-gb","name":"bm_george"},)"
    R"({"gender":"female","grade":"A","lang":"en-us","name":"af_heart"},)"
    R"({"gender":"female","grade":"A-","lang":"en-us","name":"af_bella"},)"
    R"({"gender":"male","grade":"C+","lang":"en-us","name":"am_michael"}]})";

TEST(Dispatch, UnknownCommandsGetTheNoCommandMessageAndLoadNothing) {
  struct Case {
    const char* request;
    const char* message;
  };
  const Case cases[] = {
      {R"({"cmd":"Info"})", R"(corvane-voice has no command "Info".)"},
      {R"({"cmd":"quit"})", R"(corvane-voice has no command "quit".)"},
      {R"({"cmd":" info"})", R"(corvane-voice has no command " info".)"},
      // The command is not escaped in the message.
      {R"({"cmd":"a\"b\\c"})", R"(corvane-voice has no command "a"b\c".)"},
      {R"({"cmd":7})", R"(corvane-voice has no command "".)"},
      {R"({"id":1})", R"(corvane-voice has no command "".)"},
      {R"({"cmd":""})", R"(corvane-voice has no command "".)"},
      {R"(["info"])", R"(corvane-voice has no command "".)"},
      {R"("info")", R"(corvane-voice has no command "".)"},
      {"null", R"(corvane-voice has no command "".)"},
      // Odd values of the keys read before the dispatch do not fail the request.
      {R"({"cmd":"x","text":1,"voice":[],"dict":"d","accent":{}})",
       R"(corvane-voice has no command "x".)"},
  };
  // A folder without anything in it: a load would fail with another message.
  Service service{"/nonexistent-corvane-folder", std::nullopt};
  // One Service and one counter serve all the cases, so a load or a sink call in an earlier case
  // would still show later.
  int sink_calls = 0;
  for (const Case& c : cases) {
    Reply reply = handle_request(service, parsed(c.request), counting_sink(&sink_calls));
    ASSERT_FALSE(reply.ok()) << c.request;
    EXPECT_EQ(reply.error(), c.message) << c.request;
    EXPECT_FALSE(service.engine.has_value()) << c.request;
  }
  EXPECT_EQ(sink_calls, 0);
}

TEST(Info, ListsTheBackendRateAndSortedVoices) {
  Service service{CORVANE_STANDIN, std::nullopt};
  int sink_calls = 0;
  Reply reply =
      handle_request(service, parsed(R"({"cmd":"info","id":5})"), counting_sink(&sink_calls));
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(json::write_compact(*reply), STANDIN_INFO);
  EXPECT_EQ(sink_calls, 0);
  ASSERT_TRUE(service.engine.has_value());
  EXPECT_EQ(service.engine->lexicon_dir, std::string(CORVANE_STANDIN) + "/lexicon");
  // Listing the voices loads the engine but neither dictionary; both stay empty here.
  EXPECT_FALSE(service.engine->us.has_value());
  EXPECT_FALSE(service.engine->gb.has_value());
}

TEST(Info, EmptyVoicesFolderIsNoError) {
  DataFolder data;
  for (const fs::directory_entry& voice : fs::directory_iterator(data / "voices")) {
    fs::remove(voice.path());
  }
  Service service{data.path(), std::nullopt};
  Reply reply = info(service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(json::write_compact(*reply),
            R"({"backend":"Kokoro-82M v1.0, 8-bit","rate":24000,"voices":[]})");
}

TEST(Info, VoiceListStaysAsFirstLoaded) {
  DataFolder data;
  Service service{data.path(), std::nullopt};
  Reply first = info(service);
  ASSERT_TRUE(first.ok()) << first.error();
  // The new voice arrives after the first load, so an unchanged second list shows that the folder
  // is not read again.
  fs::copy_file(data / "voices/af_heart.bin", data / "voices/af_nicole.bin");
  Reply second = info(service);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(json::write_compact(*second), json::write_compact(*first));
}

TEST(EnsureEngine, RetriesAfterAFailedLoad) {
  DataFolder data;
  const fs::path model = data / "model_quantized.onnx";
  const fs::path kept = data / "model.kept";
  // Renamed rather than deleted, so that the same file can come back for the retry below.
  fs::rename(model, kept);
  Service service{data.path(), std::nullopt};

  Reply missing = handle_request(service, parsed(R"({"cmd":"info"})"), ReplySink{discard_reply});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "The voice model isn't installed (" + model.string() +
                                 " is missing). Add it on Corvane's set-up page.");
  EXPECT_FALSE(service.engine.has_value());
  // Asking again directly must give the same message as the request did, with the model still
  // absent.
  Result<Engine*> again = ensure_engine(service);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), missing.error());

  fs::rename(kept, model);
  Result<Engine*> loaded = ensure_engine(service);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // The returned pointer is to the Service's own engine, not to a copy.
  EXPECT_EQ(*loaded, &*service.engine);
  // Once loaded, the engine is kept: the model file is no longer needed.
  fs::remove(model);
  Result<Engine*> kept_engine = ensure_engine(service);
  ASSERT_TRUE(kept_engine.ok()) << kept_engine.error();
  EXPECT_EQ(*kept_engine, *loaded);
  EXPECT_TRUE(info(service).ok());
}

TEST(ReplyEnvelope, AddsIdAndOk) {
  struct Case {
    bool ok;
    const char* reply;  // the reply object, or the message
    const char* id;
    const char* line;
  };
  const Case cases[] = {
      {true, R"({"rate":1})", "null", R"({"id":null,"ok":true,"rate":1})"},
      {true, "{}", R"("a")", R"({"id":"a","ok":true})"},
      // Members of those names are replaced.
      {true, R"({"id":3,"ok":false,"z":0})", R"([1,{"b":2}])",
       R"({"id":[1,{"b":2}],"ok":true,"z":0})"},
      {false, "Gone.", "-1", R"({"error":"Gone.","id":-1,"ok":false})"},
      {false, "", "1.5", R"({"error":"","id":1.5,"ok":false})"},
      {false, "x", R"({"k":null})", R"({"error":"x","id":{"k":null},"ok":false})"},
  };
  for (const Case& c : cases) {
    // The reply column is JSON for a success but plain message text for a failure, so it is parsed
    // in the first case alone.
    Reply result = c.ok ? Reply(parsed(c.reply).as_object()) : Reply(fail(c.reply));
    EXPECT_EQ(json::write_compact(reply_envelope(std::move(result), parsed(c.id))), c.line)
        << c.reply;
  }
}

TEST(ReplyEnvelope, ParseErrorHasNoId) {
  // The id key is left out altogether here, unlike the first envelope case above, where a null id
  // is written as null.
  EXPECT_EQ(json::write_compact(parse_error_reply("expected value at line 1 column 1")),
            R"({"error":"Not a JSON request: expected value at line 1 column 1","ok":false})");
}

}  // namespace
}  // namespace corvane::app
