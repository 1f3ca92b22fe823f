// A maker's MIPI camera on a ZEPS module of a virtual board, with the
// module's I2C bus at hand to look at what reached it and at the
// registers as the controller keeps them: the built-in board's module
// (bus 3, 0x48, with its sensor sub-device), or a lone module on bus 1 of
// a board made of it alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/ZepsModuleRecord.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cHost.h"

// Installs a board with one module at 0x48 of bus 1, described by the
// module keys `moduleKeys` ("{work-mode: standby}"), and returns its
// adapter; the record reaches it.
inline std::shared_ptr<ox::virt::I2cAdapterNode> InstallLoneModule(const std::string& moduleKeys,
                                                                   cameraInfo& record) {
  std::string error;
  auto made = ox::virt::LoadBoardText(
      "i2c-buses:\n  - bus: 1\n    devices:\n"
      "      - {address: 0x48, driver: zeps, module: " +
          moduleKeys + "}\n",
      error, ox::virt::BoardOptions{});
  EXPECT_TRUE(made) << error;
  if (!made) return nullptr;
  auto adapter = ox::virt::FindI2cAdapter(*made, "/dev/i2c-1");
  ox::platform::Install(std::move(made));
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.productType = OX_CAMERA_PRODUCT_S;
  record.i2cDevicePath = "/dev/i2c-1";
  record.i2cAddress = 0x48;
  return adapter;
}

template <typename Camera>
class ZepsModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{});
    board = made.get();
    ox::platform::Install(std::move(made));
    adapter = ox::virt::FindI2cAdapter(*board, "/dev/i2c-3");
    ASSERT_TRUE(adapter);
    camera = std::make_shared<Camera>(ZepsModuleRecord(*board));
    ASSERT_EQ(camera->Open(), 0);
    Forget();
  }

  void Forget() {
    adapter->Bus().ClearLog();
    log.Clear();
  }
  std::vector<ox::virt::I2cTransferRecord> Transfers() { return adapter->Bus().Log(); }
  size_t TransferCount() { return Transfers().size(); }

  // A controller register as a host on the bus reads it, past the camera.
  uint16_t Register(uint16_t reg) {
    ox::virt::I2cHost host(*board, "/dev/i2c-3");
    std::vector<uint8_t> word(2);
    EXPECT_EQ(host.Read(0x48, reg, word), 2);
    return static_cast<uint16_t>(word[0] << 8 | word[1]);
  }
  void SetRegister(uint16_t reg, uint16_t value) {
    ox::virt::I2cHost host(*board, "/dev/i2c-3");
    EXPECT_EQ(
        host.Write(0x48, reg, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}), 1);
  }

  ox::virt::VirtualPlatform* board = nullptr;
  std::shared_ptr<ox::virt::I2cAdapterNode> adapter;
  std::shared_ptr<Camera> camera;
  LogCapture log;
};
