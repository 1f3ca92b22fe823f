// The default virtual board seen from the maker's cameras: the QBS camera
// (list position 1, /dev/video2, no eHDR, 256-byte tunnel) and the QBM camera
// (list position 3, /dev/video6, AR0821 with eHDR and an IMU, 512-byte
// tunnel), with their simulated modules at hand to look at what reached them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"
#include "virtual/modules/QbsModule.h"

namespace maker_test {

// List positions on the built-in board, after its three MIPI cameras.
inline constexpr int kWebcam = 3;
inline constexpr int kQbs = 4;
inline constexpr int kQbi = 5;
inline constexpr int kQbm = 6;

// One register write of the module controller as it crossed the I2C bus:
// `ap1302` for the AP1302 registers the controller forwards.
struct RegisterWrite {
  bool ap1302;
  uint16_t reg;
  uint16_t value;
  bool operator==(const RegisterWrite& other) const {
    return ap1302 == other.ap1302 && reg == other.reg && value == other.value;
  }
};

inline std::ostream& operator<<(std::ostream& out, const RegisterWrite& write) {
  char text[48];
  std::snprintf(text, sizeof text, "%s0x%04X=0x%04X", write.ap1302 ? "AP1302 " : "", write.reg,
                write.value);
  return out << text;
}

class MakerBoard : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    auto made = ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{});
    board = made.get();
    ox::platform::Install(std::move(made));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
  }

  // The camera at list position `index`, opened.
  std::shared_ptr<OxCamera> Open(int index) {
    auto camera = OxInitialCameraDevice(index);
    EXPECT_TRUE(camera);
    EXPECT_EQ(OxOpen(camera), 0);
    return camera;
  }

  ox::virt::QbsModule& Module(int index) {
    auto module = ox::virt::FindQbsModule(*board, index == kQbm ? "/dev/video6" : "/dev/video2");
    EXPECT_TRUE(module);
    modules.push_back(module);
    return *module;
  }

  // Forgets what the module has seen so far.
  void Forget(ox::virt::QbsModule& module) {
    module.Bridge().ClearLog();
    module.Bus().ClearLog();
    log.Clear();
  }

  // The controller's register writes since the last Forget, in order.
  static std::vector<RegisterWrite> Writes(ox::virt::QbsModule& module) {
    std::vector<RegisterWrite> writes;
    for (const auto& transfer : module.Bus().Log()) {
      if (transfer.address != 0x48 || transfer.messages.size() != 1) continue;
      const auto& data = transfer.messages[0].data;
      if (transfer.messages[0].read) continue;
      const bool ap1302 = !data.empty() && data[0] == 0xF0;
      const size_t at = ap1302 ? 2 : 0;
      for (size_t i = at + 2; i + 1 < data.size(); i += 2) {
        writes.push_back({ap1302,
                          static_cast<uint16_t>((data[at] << 8 | data[at + 1]) + i - at - 2),
                          static_cast<uint16_t>(data[i] << 8 | data[i + 1])});
      }
    }
    return writes;
  }

  // Writes a raw register word of the controller past the property layer.
  static void Poke(const std::shared_ptr<OxCamera>& camera, uint16_t reg, uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    ASSERT_EQ(OxGenericI2CWrite(camera, 0x48, 2, reg, 2, bytes), 0);
  }

  // Sets the stream format of a capture node as a streaming application
  // does (VIDIOC_S_FMT); the module's bridge reports it to the controller.
  static void StreamFormat(int index, uint32_t width, uint32_t height, uint32_t fourcc) {
    auto& platform = ox::platform::Current();
    const int fd = platform.Open(index == kQbm ? "/dev/video6" : "/dev/video2", O_RDWR);
    ASSERT_GE(fd, 0);
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = fourcc;
    EXPECT_EQ(platform.Ioctl(fd, VIDIOC_S_FMT, &format), 0);
    platform.Close(fd);
  }

  ox::virt::VirtualPlatform* board = nullptr;
  LogCapture log;

 private:
  std::vector<std::shared_ptr<ox::virt::QbsModule>> modules;
};

}  // namespace maker_test
