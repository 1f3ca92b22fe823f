/*
 * Decodes a sensor-configuration image into a profile JSON document. DecodeToJson walks a register
 * index by address and hands each match to ExtractRegisterValue. That routes the match to the
 * fixed-point converter, to the header decoder, or to a plain bit field cut out by RawField, with
 * mode codes mapped through ConvertModeValue. Every string value is made with the document's
 * allocator, which DecodeToJson stores before any Text call. GetSeriesFromProductName stands
 * apart: it maps a product name to a section of the configuration file.
 */
#include "profiles/OxDecodeRegister.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "camera/isp/FixedPoint.h"
#include "configuration/OxReadConfig.h"
#include "profiles/ProfileValues.h"

namespace {

using ox::profiles::Scaled;

constexpr int kTenths = 10;

// The family-I registers of the values the AP1302 keeps without an offset.
constexpr unsigned int kFamilyIBrightness = 0x7000;
constexpr unsigned int kFamilyIContrast = 0x7002;
constexpr unsigned int kFamilyIDenoise = 0x700C;
constexpr unsigned int kFamilyISharpness = 0x7010;
constexpr unsigned int kFamilyIBacklight = 0x501A;

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// F4.12 with the offset that the controller adds for the property; the
// family-I register of the property holds it without one.
int F412Property(uint16_t word, unsigned int address, unsigned int familyIAddress, int offset) {
  // Only the family-I register of each property skips the offset. Contrast at 0x7002 decodes with
  // offset 0, and at any other address with 5.
  return Scaled(ox::fixed::DecodeF412(word, address == familyIAddress ? 0 : offset), kTenths);
}

std::string Hex16(unsigned value) {
  return fmt::format("0x{:04x}", value);
}

}  // namespace

OxDecodeRegister::OxDecodeRegister(const ox::formats::SensorConfigImage& image)
    : registers(image.registers), productName(image.productName) {}

std::string OxDecodeRegister::GetSeriesFromProductName(const std::string& productName) {
  // A configuration file that is missing or unreadable gives "", just as an unknown product does.
  std::string path = OxReadConfig::CheckConfigFile(OxReadConfig::GetConfigPath("OxConfig"));
  if (path.empty()) return "";
  OxConfigMap config;
  if (OxReadConfig::ReadConfigFile(path, config) != 0) return "";
  std::string series;
  for (const auto& [section, entries] : config) {
    const auto products = entries.find("products");
    if (products == entries.end()) continue;
    for (const std::string& fragment : products->second) {
      // Matching is by substring, and each later match overwrites series, so the last matching
      // section in the map's iteration order wins.
      if (productName.find(fragment) != std::string::npos) series = section;
    }
  }
  return series;
}

void OxDecodeRegister::BuildRegisterIndex(ox::profiles::RegisterIndex& index,
                                          const ox::profiles::GroupList& groups) {
  ox::profiles::BuildRegisterIndex(index, groups);
}

void OxDecodeRegister::DecodeToJson(rapidjson::Document& document,
                                    const ox::profiles::RegisterIndex& index) {
  // Text and AddOSPSchema build their values with this allocator, so it has to be set before
  // anything is added.
  allocator = &document.GetAllocator();
  for (const auto& [address, matches] : index) {
    for (const OxRegisterMatch& match : matches) {
      // The group object is created before its field is decoded, so a group whose registers are
      // all missing still shows up as an empty object.
      if (!document.HasMember(match.group.c_str())) {
        document.AddMember(Text(match.group), rapidjson::Value(rapidjson::kObjectType), *allocator);
      }
      rapidjson::Value value;
      if (!ExtractRegisterValue(address, match, value)) continue;
      // MIPIFreq alone goes to the top level of the document instead of into its group.
      rapidjson::Value& target =
          match.property == "MIPIFreq" ? document : document[match.group.c_str()];
      // rapidjson's AddMember does not look for an existing name, so two matches with the same
      // property in one group both appear.
      target.AddMember(Text(match.property), value, *allocator);
    }
  }
  // The fixed profile members are added after all decoded groups.
  AddOSPSchema(document);
}

std::optional<uint16_t> OxDecodeRegister::Register(unsigned int address) const {
  const auto found = registers.find(static_cast<uint16_t>(address));
  // An address above 0xFFFF is refused even when its truncated 16-bit form is in the map.
  if (address > 0xFFFF || found == registers.end()) return std::nullopt;
  return found->second;
}

std::optional<uint64_t> OxDecodeRegister::RawField(unsigned int address,
                                                   const OxRegisterMatch& match) const {
  const int high = match.highBit;
  const int bits = match.bitCount;
  // Registers are 16 bits wide, and a field wider than bits highBit..0 spills into the registers
  // at address+2, address+4 and so on. With highBit 15 and bitCount 32, spans = ((32 - 16) >> 4) +
  // 1 = 2.
  const int spans = bits > high + 1 ? ((bits - (high + 1)) >> 4) + 1 : 1;
  if (bits <= 0 || bits > 64 || spans > 4) return std::nullopt;
  uint64_t word = 0;
  for (int j = 0; j < spans; ++j) {
    const auto value = Register(address + 2 * j);
    if (!value) return std::nullopt;
    // Earlier registers end up as the higher bits of word.
    word = word << 16 | *value;
  }
  const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  if (spans == 1) {
    // A single-register field takes bits highBit down to highBit - bitCount + 1. With highBit 11
    // and bitCount 4, the shift is 8 and the mask 0xF, giving bits 11..8.
    const int shift = high - bits + 1;
    return (word >> (shift > 0 ? shift : 0)) & mask;
  }
  // When the registers hold more bits than the field, the low highBit + 1 bits are dropped. With
  // highBit 7 and bitCount 24 there are 2 spans, the 32-bit word is shifted by 8, and it is masked
  // to 24 bits.
  if (16 * spans != bits) word >>= high + 1;
  return word & mask;
}

bool OxDecodeRegister::ExtractRegisterValue(unsigned int address, const OxRegisterMatch& match,
                                            rapidjson::Value& value) {
  // These properties take the fixed-point path whatever their group, and they are checked before
  // the ISPHeader test.
  if (OneOf(match.property, {"BacklightCompensation", "Brightness", "Contrast", "Denoise", "Gamma",
                             "Saturation", "Sharpness", "Zoom", "Pan", "Tilt"})) {
    return CalculateProperties(address, match, value);
  }
  if (match.group == "ISPHeader") return DecodeHeader(address, match, value);
  auto raw = RawField(address, match);
  if (!raw) return false;
  if (OneOf(match.property,
            {"ExposureMode", "WhiteBalanceMode", "FlickMode", "SpecialEffectMode"})) {
    raw = ConvertModeValue(match.property, *raw);
  }
  if (match.property == "PixelFormat") {
    // Code 80 is always named UYVY here; there is no YUY2 choice on this path.
    value = Text(*raw == 80 ? "UYVY" : *raw == 1 ? "MJPG" : "NONE");
  } else {
    value.SetUint64(*raw);
  }
  return true;
}

// The fixed-point settings as public integers (tenths). The family-S
// registers carry the controller's offsets, which are taken off through
// the controller's own reading (a contrast of 3 or more fills the top bit
// of its word and is no negative number).
bool OxDecodeRegister::CalculateProperties(unsigned int address, const OxRegisterMatch& match,
                                           rapidjson::Value& value) const {
  const auto raw = RawField(address, match);
  if (!raw) return false;
  const auto word = static_cast<uint16_t>(*raw);
  const std::string& property = match.property;
  if (property == "Zoom" || property == "Pan" || property == "Tilt") {
    // Zoom, Pan and Tilt decode as unsigned 8.8 tenths whatever the address.
    value.SetUint(static_cast<unsigned>(Scaled(ox::fixed::DecodeU88(word), kTenths)));
    return true;
  }
  int tenths = 0;
  if (property == "BacklightCompensation") {
    // The AP1302 keeps it as signed 8.8; the controller as B8.8 plus 15.
    tenths = address == kFamilyIBacklight ? Scaled(ox::profiles::SignedU88(word), kTenths)
                                          : Scaled(ox::fixed::DecodeB88(word, 15), kTenths);
  } else if (property == "Brightness") {
    tenths = F412Property(word, address, kFamilyIBrightness, 1);
  } else if (property == "Contrast") {
    tenths = F412Property(word, address, kFamilyIContrast, 5);
  } else if (property == "Denoise") {
    tenths = F412Property(word, address, kFamilyIDenoise, 2);
  } else if (property == "Sharpness") {
    tenths = F412Property(word, address, kFamilyISharpness, 2);
  } else {  // Saturation, Gamma
    // Saturation and Gamma are decoded with no offset for either family.
    tenths = Scaled(ox::fixed::DecodeF412(word, 0), kTenths);
  }
  value.SetInt(tenths);
  return true;
}

std::optional<std::vector<uint8_t>> OxDecodeRegister::HeaderBytes(unsigned int address,
                                                                  size_t count) const {
  std::vector<uint8_t> bytes;
  const auto first = Register(address);
  if (!first) return std::nullopt;
  bytes.push_back(static_cast<uint8_t>(*first));
  // The low byte of the first register comes first, then the high and low bytes of each following
  // register. For count 4 at A, that is low(A), high(A+2), low(A+2), high(A+4), so an even count
  // takes only the high byte of the last register.
  for (unsigned int at = address + 2; bytes.size() < count; at += 2) {
    const auto word = Register(at);
    if (!word) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*word >> 8));
    if (bytes.size() < count) bytes.push_back(static_cast<uint8_t>(*word));
  }
  return bytes;
}

bool OxDecodeRegister::DecodeHeader(unsigned int address, const OxRegisterMatch& match,
                                    rapidjson::Value& value) {
  const std::string& property = match.property;
  const auto bytesOf = [&](size_t count) { return HeaderBytes(address, count); };
  if (property == "SensorFuseID") {
    const auto bytes = bytesOf(16);
    if (!bytes) return false;
    std::string text;
    for (uint8_t byte : *bytes) text += fmt::format("{:02x}", byte);
    value = Text(text);
    return true;
  }
  if (property == "ProductName" || property == "LensID") {
    // The length is bitCount in whole bytes, and the text ends at the first zero byte.
    const auto bytes = bytesOf(static_cast<size_t>(match.bitCount / 8));
    if (!bytes) return false;
    std::string text;
    for (uint8_t byte : *bytes) {
      if (byte == 0) break;
      text += static_cast<char>(byte);
    }
    value = Text(text);
    return true;
  }
  if (property == "HQFWVersion") {
    const auto bytes = bytesOf(2);
    if (!bytes) return false;
    value = Text(fmt::format("{}.{}", (*bytes)[0], (*bytes)[1]));
    return true;
  }
  if (OneOf(property, {"ContentOffset", "SensorType", "VendorFWVersion", "CustomNumber",
                       "MIPIDataRate", "FixChecksum", "ContentChecksum", "TotalChecksum"})) {
    const auto bytes = bytesOf(2);
    if (!bytes) return false;
    // Two header bytes are read little-endian: 0x34 then 0x12 gives 0x1234 = 4660.
    const unsigned number = (*bytes)[0] | (*bytes)[1] << 8;
    // Any property whose name contains Checksum is written as a four-digit hex string instead of a
    // number.
    if (property.find("Checksum") != std::string::npos) {
      value = Text(Hex16(number));
    } else {
      value.SetUint(number);
    }
    return true;
  }
  if (property == "ContentLength") {
    const auto bytes = bytesOf(4);
    if (!bytes) return false;
    const auto& b = *bytes;
    // The four bytes are read little-endian, with b[3] as the top byte.
    const unsigned low = static_cast<unsigned>(b[0] | b[1] << 8 | b[2] << 16);
    value.SetUint(low | static_cast<unsigned>(b[3]) << 24);
    return true;
  }
  if (property == "BuildDate") {
    const auto bytes = bytesOf(6);
    if (!bytes) return false;
    const auto& b = *bytes;
    value = Text(
        fmt::format("{:02}-{:02}-{:02} {:02}:{:02}:{:02}", b[0], b[1], b[2], b[3], b[4], b[5]));
    return true;
  }
  // The remaining properties use the high byte of the first register, while the multi-byte fields
  // above start from its low byte.
  const auto first = Register(address);
  if (!first) return false;
  if (property == "ProfileCheck") {
    value = Text(fmt::format("0x{:02x}", *first >> 8));
  } else {  // HeaderVersion
    value.SetUint(static_cast<unsigned>(*first >> 8));
  }
  return true;
}

rapidjson::Value OxDecodeRegister::Text(const std::string& text) {
  return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), *allocator);
}

void OxDecodeRegister::AddOSPSchema(rapidjson::Document& document) {
  rapidjson::Value uvc(rapidjson::kObjectType);
  for (const char* name :
       {"ExposureTime", "ExposureGain", "ExposureMode", "WhiteBalanceMode",
        "WhiteBalanceTemperature", "Brightness", "Contrast", "Hue", "Gamma", "Saturation",
        "Sharpness", "Zoom", "Pan", "Tilt", "BacklightCompensation"}) {
    // Every UVC member is written as 0. StringRef does not copy the name, which works because the
    // names are literals.
    uvc.AddMember(rapidjson::StringRef(name), 0, *allocator);
  }
  document.AddMember("UVCProfiles", uvc, *allocator);
  document.AddMember("ProfileName", "SensorConfig", *allocator);
  document.AddMember("ProductName", Text(productName), *allocator);
  document.AddMember("GenerateDate", "", *allocator);
  document.AddMember("ControlMode", "ISP", *allocator);
  // ProfileVersion is written empty here.
  document.AddMember("ProfileVersion", "", *allocator);
}

// A linear search over (property, device code) pairs. ExposureMode 9 gives 2 and FlickMode 14
// gives 3, while ExposureMode 5 has no entry and comes back as 5.
unsigned long ConvertModeValue(const std::string& property, unsigned long value) {
  struct Code {
    const char* property;
    unsigned long device;
    unsigned long mode;
  };
  static constexpr std::array<Code, 13> kCodes = {{
      {"WhiteBalanceMode", 7, 0},
      {"WhiteBalanceMode", 15, 1},
      {"ExposureMode", 0, 0},
      {"ExposureMode", 12, 1},
      {"ExposureMode", 9, 2},
      {"SpecialEffectMode", 0, 0},
      {"SpecialEffectMode", 3, 1},
      {"SpecialEffectMode", 6, 2},
      {"SpecialEffectMode", 7, 3},
      {"SpecialEffectMode", 15, 4},
      {"FlickMode", 0x3201, 1},
      {"FlickMode", 0x3C01, 2},
      {"FlickMode", 14, 3},
  }};
  for (const Code& code : kCodes) {
    if (property == code.property && value == code.device) return code.mode;
  }
  return value;
}
