// How oxcam prints what it read: text for people, or one JSON document on
// standard output with --json for scripts.
#pragma once

#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>

#include <iostream>
#include <string>

namespace oxcam {

// Whether --json was given.
bool JsonOutput();
void SetJsonOutput(bool enabled);

// Writes one JSON document to standard output, closing it when destroyed.
class JsonDocument {
 public:
  JsonDocument() : stream(std::cout), writer(stream) { writer.StartObject(); }
  ~JsonDocument() {
    writer.EndObject();
    std::cout << '\n';
  }
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  rapidjson::PrettyWriter<rapidjson::OStreamWrapper>& operator*() { return writer; }
  rapidjson::PrettyWriter<rapidjson::OStreamWrapper>* operator->() { return &writer; }

 private:
  rapidjson::OStreamWrapper stream;
  rapidjson::PrettyWriter<rapidjson::OStreamWrapper> writer;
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
