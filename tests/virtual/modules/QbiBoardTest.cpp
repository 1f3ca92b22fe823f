// QBI modules on virtual boards: the built-in board's QBI camera, the
// board-file keys of a QBI module, and the state and EEPROM files it keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <filesystem>

#include "support/DocumentedExample.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/QbiModule.h"
#include "virtual/modules/VideoNodeHost.h"

namespace ox::virt {
namespace {

// Native ISP register access through the board's video node.
class NativeHost : public testing::VideoNodeHost {
 public:
  using VideoNodeHost::VideoNodeHost;
  uint16_t Read(uint16_t reg) {
    // 0xDEAD is preset so that a failed read stands out; the failure is reported with the register
    // in hex.
    uint16_t value = 0xDEAD;
    EXPECT_EQ(testing::ReadNativeIsp(*this, reg, value), 0) << std::hex << reg;
    return value;
  }
  int Write(uint16_t reg, uint16_t value) { return testing::WriteNativeIsp(*this, reg, value); }
};

TEST(DefaultBoardQbi, TheQbiCameraCarriesItsModule) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  // The default board's QBI camera is the one at /dev/video4.
  auto module = FindQbiModule(*board, "/dev/video4");
  ASSERT_TRUE(module);
  EXPECT_EQ(FindQbiModule(*board, "/dev/video2"), nullptr) << "the QBS camera's is another kind";
  const std::vector<uint8_t> header = module->Eeprom().Contents(0, 125);
  EXPECT_EQ(header[0], 3);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 31), "QBI-AR1335");
  // Bytes 21 to 30 name the module, as in the QBS header.
  EXPECT_EQ(header[103], 1);
  EXPECT_EQ(header[104], 3);

  NativeHost host(*board, "/dev/video4");
  // 0x6002 reads 0 after a boot from the EEPROM.
  EXPECT_EQ(host.Read(0x6002), 0x0000) << "booted from its EEPROM";
  ASSERT_EQ(host.SetFormat(V4L2_PIX_FMT_MJPEG, 2560, 1440), 0);
  // Setting a format writes its width and height to 0x2000 and 0x2002.
  EXPECT_EQ(host.Read(0x2000), 2560);
  EXPECT_EQ(host.Read(0x2002), 1440);
  // The low byte of 0x2012 depends on the pixel format: 0x01 for MJPEG and 0x50 for UYVY.
  EXPECT_EQ(host.Read(0x2012) & 0xFF, 0x01);
  ASSERT_EQ(host.SetFormat(V4L2_PIX_FMT_UYVY, 1280, 720), 0);
  EXPECT_EQ(host.Read(0x2012) & 0xFF, 0x50);
}

TEST(DefaultBoardQbi, RegistersAndEepromOutliveTheBoard) {
  TempDir temp;
  {
    auto first = LoadDefaultBoard(BoardOptions{temp.Path()});
    NativeHost host(*first, "/dev/video4");
    // A register value written on the first board that the second board must still show.
    ASSERT_EQ(host.Write(0x7002, 0x2000), 0);
    // Blank the header: the next boot finds no firmware.
    std::vector<uint8_t> buffer(256, 0);
    // The device address is shifted left one bit, followed by a two-byte address (here 0), the
    // length 128 at byte 5, and the data from byte 6.
    buffer[0] = 0x54 << 1;
    buffer[1] = 2;
    buffer[5] = 128;
    std::fill(buffer.begin() + 6, buffer.begin() + 6 + 128, 0xFF);
    ASSERT_EQ(host.Query(6, UVC_SET_CUR, buffer), 0);
  }
  const std::string eeprom = temp.Path() + "/uvc-2b03-0c21-QBI000117-module.eeprom";
  ASSERT_TRUE(std::filesystem::exists(eeprom));
  // 131072 bytes, 128 KiB of EEPROM.
  EXPECT_EQ(std::filesystem::file_size(eeprom), 131072u);
  EXPECT_TRUE(std::filesystem::exists(temp.Path() + "/uvc-2b03-0c21-QBI000117-module.state"));

  auto second = LoadDefaultBoard(BoardOptions{temp.Path()});
  NativeHost host(*second, "/dev/video4");
  EXPECT_EQ(host.Read(0x7002), 0x2000);
  std::vector<uint8_t> reset{0};  // the reset line low, then high again
  ASSERT_EQ(host.Query(9, UVC_SET_CUR, reset), 0);
  reset[0] = 1;
  ASSERT_EQ(host.Query(9, UVC_SET_CUR, reset), 0);
  uint16_t stage = 0;
  // After the reset the boot runs again; up to ten polls of 0x6002 wait for the 0xFFFF failure
  // code.
  for (int poll = 0; poll < 10 && stage != 0xFFFF; ++poll) stage = host.Read(0x6002);
  EXPECT_EQ(stage, 0xFFFF) << "no firmware in a blank EEPROM";
}

TEST(QbiBoardKeys, ArmTheFaultsTheyName) {
  std::string error;
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: QBI faulty
    module:
      kind: QBI
      sensor: {sid: 0x20, chip-id: 0x2557}
      header: {erased: true}
      faults:
        eeprom-nak-block: 0x180
        isp-transfer-stuck: true
        sensor-chip-id: 0x0000
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  auto module = FindQbiModule(*board, "/dev/video0");
  ASSERT_TRUE(module);
  NativeHost host(*board, "/dev/video0");
  // The erased header gives the same 0xFFFF code as the blanked EEPROM above.
  EXPECT_EQ(host.Read(0x6002), 0xFFFF) << "an erased EEPROM";
  ASSERT_EQ(host.Write(0x60AC, 0x6032), 0);
  // The stuck fault keeps the engine at state 1 on every poll.
  EXPECT_EQ(host.Read(0x60AC) & 0x7, 1);
  EXPECT_EQ(host.Read(0x60AC) & 0x7, 1) << "stays busy";
  std::vector<uint8_t> buffer(256, 0);
  buffer[0] = 0x54 << 1;
  buffer[1] = 2;
  buffer[2] = 0x01;
  // Address 0x01C0, big-endian in bytes 2 and 3, inside the block armed with eeprom-nak-block.
  buffer[3] = 0xC0;
  buffer[5] = 1;
  EXPECT_EQ(host.Query(6, UVC_SET_CUR, buffer), -EPIPE) << "inside the refused block";
  // The sensor-chip-id fault overrides the chip id 0x2557 given under sensor.
  EXPECT_EQ(module->Settings().sensor.answeredChipId, 0x0000);
}

TEST(QbiBoardKeys, TheDocumentedExampleLoads) {
  const std::string example = DocumentedYamlExample("## QBI camera modules");
  ASSERT_FALSE(example.empty());
  std::string error;
  auto board = LoadBoardText(example, error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  auto module = FindQbiModule(*board, "/dev/video2");
  ASSERT_TRUE(module);
  // The page from the documented example reaches the module settings unchanged.
  EXPECT_EQ(module->Settings().faults.eepromRefusedPage, 0x10080u);
}

TEST(QbiBoardKeys, RefuseWhatAQbiModuleDoesNotHave) {
  for (const char* text :
       {"      profile-record: erased\n", "      faults: {eeprom-nak-block: 0x20000}\n"}) {
    std::string error;
    EXPECT_EQ(LoadBoardText(
                  std::string("uvc-cameras:\n  - card: Q\n    module:\n      kind: QBI\n") + text,
                  error, BoardOptions{}),
              nullptr)
        << text;
    // The error names the offending key by its path in the board file.
    EXPECT_NE(error.find("uvc-cameras[0].module."), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ox::virt
