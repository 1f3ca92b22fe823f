// Turns a sensor-configuration image into a readable profile document: the
// family of the device named in the image chooses the register maps, every
// mapped field is cut out of the dumped registers and converted into the
// units the rest of the library uses, and the fixed members of a profile
// ("ControlMode" "ISP") are added. One object decodes one image.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/SensorConfigImage.h"
#include "profiles/SensorConfigRegisters.h"

class OxDecodeRegister {
 public:
  using OxRegisterInfo = ox::profiles::RegisterInfo;
  using OxRegisterMatch = ox::profiles::RegisterMatch;

  explicit OxDecodeRegister(const ox::formats::SensorConfigImage& image);

  // The family (series) of a product as the configuration file names it, or "".
  static std::string GetSeriesFromProductName(const std::string& productName);
  static void BuildRegisterIndex(ox::profiles::RegisterIndex& index,
                                 const ox::profiles::GroupList& groups);

  // Fills `document` (an object) with the fields of `index`, walked in
  // address order, then the fixed profile members. A field whose
  // registers the image lacks is left out.
  void DecodeToJson(rapidjson::Document& document, const ox::profiles::RegisterIndex& index);

 private:
  std::optional<uint16_t> Register(unsigned int address) const;
  std::optional<uint64_t> RawField(unsigned int address, const OxRegisterMatch& match) const;
  // Each sets `value` and answers true, or answers false when a register
  // of the field is missing.
  bool ExtractRegisterValue(unsigned int address, const OxRegisterMatch& match,
                            rapidjson::Value& value);
  bool CalculateProperties(unsigned int address, const OxRegisterMatch& match,
                           rapidjson::Value& value) const;
  bool DecodeHeader(unsigned int address, const OxRegisterMatch& match, rapidjson::Value& value);
  // The field's header bytes in order: the low byte of its first register,
  // then both bytes of each register after it.
  std::optional<std::vector<uint8_t>> HeaderBytes(unsigned int address, size_t count) const;
  rapidjson::Value Text(const std::string& text);
  void AddOSPSchema(rapidjson::Document& document);

  std::unordered_map<uint16_t, uint16_t> registers;
  std::string productName;
  rapidjson::Document::AllocatorType* allocator = nullptr;
};

// The device's mode codes as the library's public mode numbers; a code of
// no mode, and the value of any other property, comes back unchanged.
unsigned long ConvertModeValue(const std::string& property, unsigned long value);
