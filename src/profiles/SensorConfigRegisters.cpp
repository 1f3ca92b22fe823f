/*
 * Holds the register maps of the two module families and turns a chosen set of them into an index
 * keyed by start address. GroupsOfSeries picks the named maps for a series, BuildRegisterIndex
 * flattens them, and the decoder looks up each register of a dump in that index. The maps are
 * namespace-scope constants, so the pointers a GroupList holds stay valid for the life of the
 * program.
 */
#include "profiles/SensorConfigRegisters.h"

namespace {

using ox::profiles::RegisterMap;

// The boot-data header's fields from `base` on; "ProfileCheck", the flag
// byte of the stored profile, lies beyond the header.
RegisterMap HeaderMap(uint16_t base, uint16_t profileCheck, uint8_t profileCheckBit) {
  // The lambda keeps each address in 16 bits. With base 0x4000, ProductName starts at 0x4014 and
  // its 512 bits (32 registers) end at 0x4053, so LensID follows at 0x4054.
  const auto at = [base](uint16_t offset) { return static_cast<uint16_t>(base + offset); };
  // HeaderVersion is the high byte of the first register. ContentOffset starts at that register's
  // low byte (bit 7) and runs 16 bits, so it takes that byte and the high byte of the register at
  // offset 0x02.
  return {
      {"HeaderVersion", {at(0x00), 15, 8}},   {"ContentOffset", {at(0x00), 7, 16}},
      {"SensorType", {at(0x02), 7, 16}},      {"SensorFuseID", {at(0x04), 7, 128}},
      {"ProductName", {at(0x14), 7, 512}},    {"LensID", {at(0x54), 7, 128}},
      {"FixChecksum", {at(0x64), 7, 16}},     {"HQFWVersion", {at(0x66), 7, 16}},
      {"VendorFWVersion", {at(0x68), 7, 16}}, {"CustomNumber", {at(0x6A), 7, 16}},
      {"BuildDate", {at(0x6C), 7, 32}},       {"MIPIDataRate", {at(0x72), 7, 16}},
      {"ContentLength", {at(0x74), 7, 32}},   {"ContentChecksum", {at(0x78), 7, 16}},
      {"TotalChecksum", {at(0x7A), 7, 16}},   {"ProfileCheck", {profileCheck, profileCheckBit, 8}},
  };
}

}  // namespace

namespace OxZEPSRegister {

// Year and Month, like Revision and Build, share one register as its high and low byte, so both
// land under the same index address.
const RegisterMap CameraInfo = {
    {"Year", {0x3000, 15, 8}},
    {"Month", {0x3000, 7, 8}},
    {"Revision", {0x3002, 15, 8}},
    {"Build", {0x3002, 7, 8}},
    {"Boot_State", {0x3004, 7, 8}},
    {"Check_State", {0x3006, 15, 8}},
    {"Check_Setup", {0x3006, 7, 8}},
    {"Sensor_Chip_ID", {0x3008, 15, 16}},
    {"Sensor_Custom_ID", {0x300A, 15, 16}},
};

const RegisterMap CameraProfile = {
    {"Width", {0x3100, 15, 16}},     {"Height", {0x3102, 15, 16}},
    {"PixelFormat", {0x3104, 7, 8}}, {"Throughput", {0x3108, 15, 16}},
    {"Framerate", {0x310A, 7, 8}},
};

// The flicker word is read whole: its modes (0x3201, 0x3C01, 0x000E) use
// both bytes.
const RegisterMap ISPCtrl = {
    {"ExposureMinTime", {0x310C, 15, 32}},
    {"ExposureMaxTime", {0x3110, 15, 32}},
    {"ExposureMode", {0x3116, 7, 8}},
    {"ExposureTime", {0x3118, 15, 32}},
    {"ExposureGain", {0x3124, 7, 8}},
    {"BacklightCompensation", {0x3130, 15, 16}},
    {"WhiteBalanceMode", {0x3136, 7, 8}},
    {"WhiteBalanceTemperature", {0x3138, 15, 16}},
    {"Brightness", {0x313E, 15, 16}},
    {"Contrast", {0x3144, 15, 16}},
    {"Saturation", {0x314A, 15, 16}},
    {"Gamma", {0x3150, 15, 16}},
    {"Denoise", {0x3156, 15, 16}},
    {"Sharpness", {0x315C, 15, 16}},
    {"FlipMode", {0x3162, 7, 8}},
    {"SpecialEffectMode", {0x3164, 7, 8}},
    {"Zoom", {0x3168, 15, 16}},
    {"Pan", {0x316E, 15, 16}},
    {"Tilt", {0x3170, 15, 16}},
    {"FlickMode", {0x317C, 15, 16}},
    {"MIPIFreq", {0x317E, 15, 16}},
    {"JpegQual", {0x3180, 7, 8}},
};

// Here the profile flag is bit 15 onward of 0x4100, the register where the stored profile record
// begins.
const RegisterMap ISPHeader = HeaderMap(0x4000, 0x4100, 15);

}  // namespace OxZEPSRegister

namespace OxZEPIRegister {

// Throughput is the top 10 bits of 0x6132, and Framerate is the high byte of 0x2020.
const RegisterMap CameraProfile = {
    {"Width", {0x2000, 15, 16}},      {"Height", {0x2002, 15, 16}},
    {"PixelFormat", {0x2012, 7, 8}},  {"Framerate", {0x2020, 15, 8}},
    {"Throughput", {0x6132, 15, 10}},
};

// The gain is the high byte of 0x5006, as the QBI camera writes it (gain
// x 256).
const RegisterMap ISPCtrl = {
    {"FlipMode", {0x100C, 2, 3}},
    {"Zoom", {0x1010, 15, 16}},
    {"SpecialEffectMode", {0x1016, 3, 4}},
    {"JpegQual", {0x1018, 7, 8}},
    {"Pan", {0x118C, 15, 16}},
    {"Tilt", {0x118E, 15, 16}},
    {"ExposureMinTime", {0x2024, 15, 32}},
    {"ExposureMaxTime", {0x2028, 15, 32}},
    {"ExposureMode", {0x5002, 3, 4}},
    {"ExposureGain", {0x5006, 15, 8}},
    {"ExposureTime", {0x500C, 15, 32}},
    {"BacklightCompensation", {0x501A, 15, 16}},
    {"WhiteBalanceMode", {0x5100, 3, 4}},
    {"WhiteBalanceTemperature", {0x510A, 15, 16}},
    {"FlickMode", {0x5440, 15, 16}},
    {"MIPIFreq", {0x6034, 15, 16}},
    {"Brightness", {0x7000, 15, 16}},
    {"Contrast", {0x7002, 15, 16}},
    {"Saturation", {0x7006, 15, 16}},
    {"Gamma", {0x700A, 15, 16}},
    {"Denoise", {0x700C, 15, 16}},
    {"Sharpness", {0x7010, 15, 16}},
};

// Here the header starts at register 0, and the profile flag is the low byte (bit 7) of 0x007C.
const RegisterMap ISPHeader = HeaderMap(0x0000, 0x007C, 7);

}  // namespace OxZEPIRegister

namespace ox::profiles {

// Entries are appended and never cleared, so an index built twice from the same groups lists each
// field twice. Fields that share an address keep the order of the groups, then the order within
// each map.
void BuildRegisterIndex(RegisterIndex& index, const GroupList& groups) {
  for (const auto& [group, map] : groups) {
    for (const auto& [property, location] : *map) {
      index[location.address].push_back({group, property, location.highBit, location.bitCount});
    }
  }
}

// Series names are compared exactly; QBI gets no CameraInfo group.
GroupList GroupsOfSeries(const std::string& series) {
  if (series == "QBI") {
    return {{"CameraProfile", &OxZEPIRegister::CameraProfile},
            {"ISPProfiles", &OxZEPIRegister::ISPCtrl},
            {"ISPHeader", &OxZEPIRegister::ISPHeader}};
  }
  if (series == "ZEPS" || series == "ZEPM" || series == "QBS" || series == "QBM") {
    return {{"CameraInfo", &OxZEPSRegister::CameraInfo},
            {"CameraProfile", &OxZEPSRegister::CameraProfile},
            {"ISPProfiles", &OxZEPSRegister::ISPCtrl},
            {"ISPHeader", &OxZEPSRegister::ISPHeader}};
  }
  return {};
}

}  // namespace ox::profiles
