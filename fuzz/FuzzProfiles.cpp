/*
 * Runs the profile loader and the sensor-configuration decoder over fuzz input and checks that
 * what they accept survives a round trip. Both targets silence the logger once through Quiet, then
 * parse; an accepted result is written compactly by Compact and read again, through Loads for
 * profiles and rapidjson's own parser for decoded documents. The same bytes are also read as a
 * stored profile record, whose generated JSON the loader must accept for both families.
 */
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzParsers.h"
#include "formats/SensorConfigImage.h"
#include "formats/SensorProfileRecord.h"
#include "log/OxLogger.h"
#include "profiles/OSPProfileJson.h"
#include "profiles/OxDecodeRegister.h"
#include "profiles/ProfileDocument.h"

namespace fuzz {
namespace {

// The reader's messages are for people; a run makes millions.
void Quiet() {
  // The static initializer runs SetLogLevel only on the first call; the comma expression supplies
  // the bool it stores.
  static const bool quiet = (OxLogger::SetLogLevel(OX_LOG_LEVEL_OFF), true);
  (void)quiet;
}

std::string Compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  // GetString points into the buffer, so it is copied into the returned string before the buffer
  // goes away.
  return text.GetString();
}

bool Loads(const std::string& text) {
  rapidjson::Document document;
  return ox::profiles::ReadProfileDocument(text, document);
}

}  // namespace

void ReadProfile(ox::ByteSpan bytes) {
  Quiet();
  rapidjson::Document document;
  if (!ox::profiles::ReadProfileDocument(AsText(bytes), document)) return;
  Require(document.IsObject());
  for (const char* member : {"CameraProfile", "ControlMode", "GenerateDate", "ISPProfiles",
                             "ProductName", "ProfileName", "ProfileVersion", "UVCProfiles"}) {
    Require(document.HasMember(member));
  }
  // For any accepted document the camera profile's Width is an integer and ControlMode a string.
  Require(document["CameraProfile"]["Width"].IsInt() && document["ControlMode"].IsString());
  Require(Loads(Compact(document)));
}

void DecodeSensorData(ox::ByteSpan bytes) {
  Quiet();
  ox::formats::SensorConfigImage image;
  if (ox::formats::ParseSensorConfigImage(bytes, image)) {
    Require(image.productName.size() <= ox::formats::kSensorConfigNameField);
    // Each register takes 4 bytes after the fixed head: 10 registers need at least
    // kSensorConfigHead plus 40 input bytes.
    Require(image.registers.size() * 4 + ox::formats::kSensorConfigHead <= bytes.size());
    for (const char* series : {"QBS", "QBI", ""}) {
      ox::profiles::RegisterIndex index;
      OxDecodeRegister::BuildRegisterIndex(index, ox::profiles::GroupsOfSeries(series));
      rapidjson::Document document(rapidjson::kObjectType);
      OxDecodeRegister(image).DecodeToJson(document, index);
      Require(document.HasMember("ControlMode") && document.HasMember("UVCProfiles"));
      rapidjson::Document again;
      again.Parse(Compact(document).c_str());
      // rapidjson's == compares the whole tree, so a member lost or changed by writing fails here.
      Require(!again.HasParseError() && again == document);
    }
  }
  // The same bytes as a stored profile record: whatever it holds, it reads
  // as a profile the loader accepts, for both families.
  OxSensorProfile record;
  // Only the first min(input, record) bytes are copied: 10 input bytes fill just the record's
  // first 10.
  std::memcpy(record.bytes.data(), bytes.data(), std::min(bytes.size(), record.bytes.size()));
  const auto fields = ox::formats::ReadSensorProfile(record);
  for (auto family : {ox::profiles::OSPFamily::S, ox::profiles::OSPFamily::I}) {
    // The input length's parity picks the last argument, so both of its values are reached without
    // spending input bytes.
    Require(Loads(ox::profiles::OSPProfileJson(fields, family, bytes.size() % 2 == 0)));
  }
}

}  // namespace fuzz
