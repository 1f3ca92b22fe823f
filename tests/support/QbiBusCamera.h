// A QBI camera's bridge bus for tests of the code that drives it: the
// boot-data EEPROM's halves at 0x54 and 0x55 (128-byte pages, no write
// across one), a scripted AP1302 at 0x3D with its sensor-interface master,
// and the sensor access behind it. Every EEPROM write and sensor-access
// read is recorded; any one transfer can be made to fail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"

namespace qbi_test {

inline constexpr uint8_t kEeprom = 0x54;
inline constexpr uint8_t kIsp = 0x3D;

struct Transfer {
  uint8_t device;
  uint32_t reg;
  uint16_t length;
  bool operator==(const Transfer& o) const {
    return device == o.device && reg == o.reg && length == o.length;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Transfer& t) {
  return out << "0x" << std::hex << int{t.device} << " reg 0x" << t.reg << std::dec << " x"
             << t.length;
}

// The header version and the version-3 header are read from the EEPROM's
// first bytes, as the bridge camera reads them.
class BusCamera : public OxOrvaneCamera {
 public:
  BusCamera() : OxOrvaneCamera(Record()) { eeprom.assign(0x20000, 0x5A); }

  uint8_t GetSensorFormatDeviceAddr() override { return kIsp; }
  uint16_t GetWidthRegisterAddr() const override { return 0; }
  uint16_t GetHeightRegisterAddr() const override { return 0; }
  uint16_t GetFormatRegisterAddr() const override { return 0; }

  int GenericI2CWrite(uint8_t device, uint8_t regLength, uint32_t reg, uint16_t length,
                      const uint8_t* data) override {
    EXPECT_EQ(regLength, 2);
    ++transfers;
    if (failTransfer == transfers) return -1;
    if (device == kIsp) return IspWrite(reg, std::vector<uint8_t>(data, data + length));
    if (device != kEeprom && device != kEeprom + 1) return -1;
    EXPECT_EQ(reg / 128, (reg + length - 1) / 128) << "write across an EEPROM page";
    writes.push_back({device, reg, length});
    std::copy(data, data + length, eeprom.begin() + Offset(device, reg));
    return 0;
  }

  int GenericI2CRead(uint8_t device, uint8_t regLength, uint32_t reg, uint16_t length,
                     uint8_t* out) override {
    EXPECT_EQ(regLength, 2);
    ++transfers;
    if (failTransfer == transfers) return -1;
    if (device == kIsp) return IspRead(reg, length, out);
    if (device != kEeprom && device != kEeprom + 1) return -1;
    EXPECT_LE(reg + length, 0x10000U);
    reads.push_back({device, reg, length});
    std::copy_n(eeprom.begin() + Offset(device, reg), length, out);
    return 0;
  }

  int GetHeaderVersion(uint8_t& version) override {
    version = eeprom[0];
    return 0;
  }
  int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override {
    if (headerUnreadable) return -1;
    std::copy_n(eeprom.begin(), sizeof(OxHeaderV3), reinterpret_cast<uint8_t*>(header.get()));
    return 0;
  }
  int GetSensorUniqueID(std::string& id) override {
    if (!uniqueId) return -1;
    id = *uniqueId;
    return 0;
  }
  int AP1302SensorRegisterRead(uint16_t sensor, uint16_t reg, uint16_t& value) override {
    sensorAccessReads.push_back({static_cast<uint8_t>(sensor), reg, 2});
    const auto found = sensorRegisters.find({sensor, reg});
    if (found == sensorRegisters.end()) return -1;
    value = found->second;
    return 0;
  }

  std::vector<uint8_t> eeprom;
  std::vector<Transfer> writes;  // to the EEPROM
  std::vector<Transfer> reads;   // of the EEPROM
  int transfers = 0;
  int failTransfer = 0;  // fails the transfer with this number (from 1)
  std::optional<std::string> uniqueId = "0123456789ABCDEF00112233445566FF";
  bool headerUnreadable = false;

  // The AP1302.
  uint16_t bootdataStage = 0x0000;
  int chipVersionFromRead = 1;  // 0x0000 reads 02 65 from this read on
  uint16_t errorWord = 0;
  bool engineBusy = false;
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> sensorRegisters;  // (sensor, register)
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> ispWrites;
  std::vector<Transfer> sensorAccessReads;

 private:
  static cameraInfo Record() {
    cameraInfo record;
    record.interfaceType = OX_CAMERA_INTERFACE_USB;
    record.deviceName = "QBI test camera";
    return record;
  }
  static size_t Offset(uint8_t device, uint32_t reg) {
    return (device == kEeprom ? 0 : 0x10000) + reg;
  }

  int IspWrite(uint16_t reg, const std::vector<uint8_t>& data) {
    ispWrites.push_back({reg, data});
    const uint32_t word = data.size() == 4 ? ox::LoadBig32(data.data()) : 0;
    if (reg == 0xE004) control = word;
    if (reg == 0xE008) sensor = word;
    if (reg == 0xE00C) sensorReg = word;
    if (reg == 0xE000 && word == 1 && control == 8) control = 0;  // address phase done
    if (reg == 0xE000 && word == 1 && control == 1) {
      const auto found = sensorRegisters.find({sensor, sensorReg});
      dataWord = found == sensorRegisters.end() ? 0 : found->second;
    }
    if (reg == 0xE000) go = engineBusy ? 1 : 0;
    return 0;
  }

  int IspRead(uint16_t reg, uint16_t length, uint8_t* out) {
    uint32_t word = 0;
    switch (reg) {
      case 0x6002: word = bootdataStage; break;
      case 0x0000: word = ++chipVersionReads >= chipVersionFromRead ? 0x0265 : 0; break;
      case 0x0006: word = errorWord; break;
      case 0xE000: word = go; break;
      case 0xE004: word = control; break;
      case 0xE010: word = dataWord; break;
      default: ADD_FAILURE() << "AP1302 read of 0x" << std::hex << reg; return -1;
    }
    if (length == 2) {
      ox::StoreBig16(out, static_cast<uint16_t>(word));
    } else {
      EXPECT_EQ(length, 4);
      ox::StoreBig(out, word, 4);
    }
    return 0;
  }

  int chipVersionReads = 0;
  uint32_t control = 0, sensor = 0, sensorReg = 0, go = 0, dataWord = 0;
};

}  // namespace qbi_test
