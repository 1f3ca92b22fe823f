// The sensor-configuration image of a QBI camera: every register that a
// field of the ISP's configuration maps touches, read through the tunnel
// from the ISP or, for the boot-data header, from its EEPROM.
#include <array>
#include <vector>

#include "camera/module/SensorConfigExport.h"
#include "families/qbi/OxQBICamera.h"
#include "profiles/SensorConfigRegisters.h"

namespace {

constexpr uint8_t kRegisterAddressLength = 2;

// The widest field starting at an address decides how far its registers
// reach (the first one met on a tie).
const ox::profiles::RegisterMatch* WidestField(
    const std::vector<ox::profiles::RegisterMatch>& fields) {
  const ox::profiles::RegisterMatch* widest = nullptr;
  for (const auto& field : fields) {
    if (!widest || field.bitCount > widest->bitCount) widest = &field;
  }
  return widest;
}

// How many registers after the first one the dump of a field takes: its
// bits run from `highBit` of the first register on through 16 bits a
// register; one more register is dumped than the bits need when they end
// on a register's last bit.
int RegistersAfterFirst(const ox::profiles::RegisterMatch* field) {
  if (!field) return 1;
  return (field->bitCount - field->highBit - 1) / 16 + 1;
}

}  // namespace

int OxQBICamera::ExportSensorConfig(std::string path) {
  ox::profiles::RegisterIndex index;
  ox::profiles::BuildRegisterIndex(index, ox::profiles::GroupsOfSeries("QBI"));
  SensorConfigExport image(Info().deviceName);
  for (const auto& [address, fields] : index) {
    const ox::profiles::RegisterMatch* field = WidestField(fields);
    const uint8_t device = field && field->group == "ISPHeader" ? bootdataAddress : ispAddress;
    const int count = RegistersAfterFirst(field);
    for (int i = 0; i <= count; ++i) {
      const auto reg = static_cast<uint16_t>(address + 2 * i);
      std::array<uint8_t, 2> value{};
      if (GenericI2CRead(device, kRegisterAddressLength, reg, value.size(), value.data()) != 0) {
        return -1;
      }
      image.Add(reg, value.data());
    }
  }
  return image.Save(OX_CALL_SITE, path);
}
