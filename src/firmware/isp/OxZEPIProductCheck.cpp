// The product check of QBI cameras: the image sensor's chip and customer
// IDs name the product and its colour type.
#include <array>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/OxISPTables.h"
#include "firmware/isp/IspBringUp.h"
#include "firmware/isp/OxZEPIFirmwareUpgrade.h"
#include "log/OxLogger.h"

namespace {

using ox::firmware::IspBringUp;

// The ISP's address, the same one IspBringUp uses.
constexpr uint8_t kIspAddress = 0x3D;
// Reads FF FF while the ISP runs no firmware.
constexpr uint16_t kBootdataStage = 0x6002;
// Where the image sensor may answer on the ISP's sensor bus, in the order tried.
constexpr std::array<uint8_t, 3> kSensorAddresses = {0x20, 0x6C, 0x6E};
// Both registers are read at each sensor address in turn, chip ID first.
constexpr uint16_t kSensorChipId = 0x3000;
constexpr uint16_t kSensorCustomerId = 0x31FE;

}  // namespace

// The reads' results are not checked. A zero chip ID moves on to the next address, and a nonzero
// customer ID ends the search. After the last address both IDs hold whatever the final reads left.
void OxZEPIFirmwareUpgrade::ReadIdsThroughSensorAccess(uint16_t& chipId, uint16_t& customerId) {
  for (const uint8_t sensor : kSensorAddresses) {
    camera->AP1302SensorRegisterRead(sensor, kSensorChipId, chipId);
    OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
    if (chipId == 0) continue;
    camera->AP1302SensorRegisterRead(sensor, kSensorCustomerId, customerId);
    OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
    if (customerId != 0) return;
  }
}

// A bus error ends the check with -1, but no sensor answering still returns 0. A refused read
// leaves its ID as an earlier read set it, so CheckProduct's lookup decides.
int OxZEPIFirmwareUpgrade::ReadIdsThroughIsp(uint16_t& chipId, uint16_t& customerId) {
  IspBringUp isp(*camera);
  if (isp.Start() != IspBringUp::IspResult::Done) return -1;
  for (size_t i = 0; i < kSensorAddresses.size(); ++i) {
    const uint8_t sensor = kSensorAddresses[i];
    OX_DEBUG("Check Sensor {} ID 0x{:02x}", i, sensor);
    IspBringUp::IspResult outcome = isp.ReadSensor(sensor, kSensorChipId, chipId);
    if (outcome == IspBringUp::IspResult::BusError) return -1;
    if (outcome == IspBringUp::IspResult::Refused || chipId == 0) continue;
    OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
    outcome = isp.ReadSensor(sensor, kSensorCustomerId, customerId);
    if (outcome == IspBringUp::IspResult::BusError) return -1;
    if (outcome == IspBringUp::IspResult::Refused) continue;
    OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
    if (customerId != 0) return 0;
  }
  return 0;
}

int OxZEPIFirmwareUpgrade::CheckProduct(std::string& productName, std::string& colorType) {
  std::array<uint8_t, 2> stage{};
  if (camera->GenericI2CRead(kIspAddress, 2, kBootdataStage, stage.size(), stage.data()) != 0) {
    return -1;
  }
  uint16_t chipId = 0;
  uint16_t customerId = 0;
  // FF FF means the ISP runs no firmware, so the camera's sensor access is used; any other stage
  // brings the ISP up from its boot data.
  if (stage[0] == 0xFF && stage[1] == 0xFF) {
    ReadIdsThroughSensorAccess(chipId, customerId);
  } else if (ReadIdsThroughIsp(chipId, customerId) != 0) {
    return -1;
  }
  const auto sensor = SensorProductMap.find(chipId);
  // An unknown chip ID returns -1 before either output is written.
  if (sensor == SensorProductMap.end()) {
    OX_ERROR("Unknown sensor chip");
    return -1;
  }
  const auto colour = CustomerColorMap.find(customerId);
  // A customer ID missing from the map counts as colour, "C".
  colorType = colour == CustomerColorMap.end() ? "C" : colour->second;
  productName = "ZEPI-" + sensor->second;
  return 0;
}
