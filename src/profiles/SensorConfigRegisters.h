// Where each setting of a module lies in its registers, for the two module
// families: the maps the sensor-configuration decoder reads a register dump
// with. Registers are 16-bit words; a field starts at bit `highBit` of its
// first register (15 the top bit) and runs `bitCount` bits, on into the
// registers that follow when it is wider than what is left.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ox::profiles {

struct RegisterInfo {
  uint16_t address;
  uint8_t highBit;
  int32_t bitCount;
};

// One field that starts at a register address.
struct RegisterMatch {
  std::string group;
  std::string property;
  uint8_t highBit;
  int32_t bitCount;
};

// Property name and location, in the order the maps list them.
using RegisterMap = std::vector<std::pair<std::string, RegisterInfo>>;
using GroupList = std::vector<std::pair<std::string, const RegisterMap*>>;
// Register address -> every field that starts there. Ordered by address,
// so that a decoded document always lists its members in the same order.
using RegisterIndex = std::map<unsigned int, std::vector<RegisterMatch>>;

void BuildRegisterIndex(RegisterIndex& index, const GroupList& groups);

// The groups of the family of `series` ("QBI"; "ZEPS", "ZEPM", "QBS",
// "QBM"); none for any other series.
GroupList GroupsOfSeries(const std::string& series);

}  // namespace ox::profiles

// The module controller's registers (QBS, QBM, ZEPS, ZEPM).
namespace OxZEPSRegister {
extern const ox::profiles::RegisterMap CameraInfo;
extern const ox::profiles::RegisterMap CameraProfile;
extern const ox::profiles::RegisterMap ISPCtrl;
extern const ox::profiles::RegisterMap ISPHeader;
}  // namespace OxZEPSRegister

// The AP1302's own registers (QBI).
namespace OxZEPIRegister {
extern const ox::profiles::RegisterMap CameraProfile;
extern const ox::profiles::RegisterMap ISPCtrl;
extern const ox::profiles::RegisterMap ISPHeader;
}  // namespace OxZEPIRegister
