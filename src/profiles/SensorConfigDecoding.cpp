/*
 * Converts a dumped sensor-configuration image into a pretty-printed JSON profile. The bytes are
 * read up to a size cap and parsed into head fields and register records. They are then indexed by
 * the register maps of the product's series, decoded into a rapidjson document and written out.
 * Every failure logs and returns -1.
 */
#include "profiles/SensorConfigDecoding.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "log/OxLogger.h"
#include "profiles/OxDecodeRegister.h"

namespace ox::profiles {

int DecodeSensorConfigFile(const std::string& configPath, const std::string& jsonPath) {
  std::ifstream image(configPath, std::ios::binary);
  std::ofstream json(jsonPath, std::ios::trunc);
  if (!image) {
    OX_ERROR(
        "Fail to read the sensor binary config file. Please ensure the config path is correct.");
    return -1;
  }
  if (!json) {
    OX_ERROR("Fail to write the json file. Please ensure the json file path is correct.");
    return -1;
  }
  std::vector<uint8_t> bytes;
  std::istreambuf_iterator<char> from(image);
  // Reads at most one byte past the cap, which is enough to tell an oversized file from one
  // exactly at the limit without reading the rest.
  for (; from != std::istreambuf_iterator<char>() && bytes.size() <= kMaxSensorConfigBytes;
       ++from) {
    bytes.push_back(static_cast<uint8_t>(*from));
  }
  if (bytes.size() > kMaxSensorConfigBytes) {
    OX_ERROR("The sensor config file {} is larger than {} bytes: no module dumps that much",
             configPath, kMaxSensorConfigBytes);
    return -1;
  }
  formats::SensorConfigImage parsed;
  // Only a file shorter than the fixed head fails here; a tail that does not fill a whole record
  // is reported through trailingBytes instead.
  if (!formats::ParseSensorConfigImage(bytes, parsed)) {
    OX_ERROR("The sensor config file {} is too short: {} bytes, its head alone takes {}",
             configPath, bytes.size(), formats::kSensorConfigHead);
    return -1;
  }
  if (parsed.trailingBytes != 0) {
    OX_WARN(
        "The sensor config file {} ends inside a register record: its last {} bytes are left out",
        configPath, parsed.trailingBytes);
  }

  RegisterIndex index;
  // If GroupsOfSeries does not know the product's series, it gives no groups, so the index stays
  // empty.
  OxDecodeRegister::BuildRegisterIndex(
      index, GroupsOfSeries(OxDecodeRegister::GetSeriesFromProductName(parsed.productName)));
  rapidjson::Document document(rapidjson::kObjectType);
  OxDecodeRegister(parsed).DecodeToJson(document, index);

  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);  // four blanks a level
  document.Accept(writer);
  json << text.GetString();
  json.close();
  if (!json) {
    OX_ERROR("Fail to write json file.");
    return -1;
  }
  return 0;
}

}  // namespace ox::profiles
