// How oxcam prints what it read: text for people, or one JSON document with
// --json for scripts. Only that reaches standard output, so that a pipe
// receives the data alone: the library's console log and anything else the
// process prints go to standard error.
#pragma once

#include <orvanesdk/OxTypes.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace oxcam {

// Keeps the process's standard output for oxcam's data and points the
// descriptor that everything else writes to at standard error. Called
// before the library prints anything (its logger writes to the descriptor
// of standard output).
void ReserveStandardOutputForData();
// Where oxcam's data goes: the original standard output.
std::FILE* DataStream();
// printf onto the data stream, or onto `stream`.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintOn(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The level of the library's messages that the user chose.
void SetLibraryLogLevel(OX_LOG_LEVEL level);

// Silences the library while it lives: for questions whose refusal is an
// answer, not an error to show.
class QuietLibrary {
 public:
  QuietLibrary();
  ~QuietLibrary();
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;
};

// Whether --json was given.
bool JsonOutput();
void SetJsonOutput(bool enabled);

// Writes one JSON document to the data stream, closing it when destroyed.
class JsonDocument {
 public:
  using Writer = rapidjson::PrettyWriter<rapidjson::FileWriteStream>;

  JsonDocument() : stream(DataStream(), buffer, sizeof buffer), writer(stream) {
    writer.StartObject();
  }
  ~JsonDocument() {
    writer.EndObject();
    stream.Put('\n');
    stream.Flush();
  }
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  Writer& operator*() { return writer; }
  Writer* operator->() { return &writer; }

 private:
  char buffer[4096];
  rapidjson::FileWriteStream stream;
  Writer writer;
};

// Writes "key": value pairs.
template <typename Writer>
void Field(Writer& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}
template <typename Writer>
void Field(Writer& writer, const char* key, long value) {
  writer.Key(key);
  writer.Int64(value);
}

}  // namespace oxcam
