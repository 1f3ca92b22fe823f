// oxcam program-mode and upgrade-usb on the built-in virtual board, each
// command its own process sharing one state folder, as a user runs them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "firmware/usb/Fx3TestImage.h"
#include "firmware/usb/UsbBootBoard.h"
#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// The bytes are copied one for one into a std::string, so TempDir can write them and compare them
// with what Read returns.
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct TargetCase {
  const char* target;
  const char* memory;
  size_t padTo;  // the image as the device holds it: padded with zeros to here...
  size_t size;   // ...then blank up to the memory's size
  uint8_t blank;
};

TEST(OxcamUsbFirmware, ProgramsEveryFx3TargetAfterProgramMode) {
  TempDir state;
  setenv("CYUSB_ROOT", ORVANESDK_SOURCE_DATA_DIR, 1);
  const Bytes image = fx3test::ImageOfSize(70000, 7);
  const std::string file = state.Write("fw.img", Text(image));
  // The 70000-byte image is expected padded with zeros, to 70144 (the next multiple of 256) in SPI
  // flash and to 70016 (the next multiple of 128) in the EEPROM. It is then filled with 0xFF up to
  // 1 MiB and 512 KiB.
  const TargetCase cases[] = {{"spi", "spi-flash", 70144, 1 << 20, 0xFF},
                              {"i2c", "eeprom", 70016, 4 * 131072, 0xFF}};
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.target);
    // Program mode is entered again for each target. The run after the loop shows that the camera
    // is not left in program mode after an upgrade.
    OxcamRun run =
        RunOxcam(OnVirtualBoard({"--state", state.Path(), "program-mode", "/dev/video2"}));
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunOxcam(
        OnVirtualBoard({"--state", state.Path(), "upgrade-usb", "--target", c.target, file}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("100%\n"), std::string::npos) << "plain percentages off a terminal";
    Bytes expected = image;
    expected.resize(c.padTo, 0x00);
    expected.resize(c.size, c.blank);
    EXPECT_EQ(state.Read(std::string("uvc-2b03-0c31-ABC123456-usbboot-") + c.memory + ".bin"),
              Text(expected));
  }
  // Without program mode there is no boot device to program.
  const OxcamRun run =
      RunOxcam(OnVirtualBoard({"--state", state.Path(), "upgrade-usb", "--target", "ram", file}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("error -19"), std::string::npos) << run.err;
}

TEST(OxcamUsbFirmware, ProgramsTheFx20CameraFromABuiltImage) {
  TempDir state;
  const std::string fpga = state.Write("top.bit", std::string(10000, '\x5A'));
  const std::string fx20 = state.Write("fx20.bin", std::string(2000, '\x3C'));
  const std::string image = state.Path() + "/camera.img";
  OxcamRun run = RunOxcam({"fx20", "build", "--fpga", fpga, "--fx20", fx20, "-o", image});
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunOxcam(OnVirtualBoard({"--state", state.Path(), "program-mode", "/dev/video11"}));
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunOxcam(OnVirtualBoard({"--state", state.Path(), "upgrade-usb", image}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string flash = state.Read("uvc-2b03-0c32-FXT000020-usbboot-fx20-flash.bin");
  // The flash is 4 MiB. The 10000-byte FPGA file is followed by 240 zero bytes, reaching 10240,
  // which is a multiple of 256.
  ASSERT_EQ(flash.size(), size_t{4} << 20);
  EXPECT_EQ(flash.substr(0, 10000), std::string(10000, '\x5A'));
  EXPECT_EQ(flash.substr(10000, 240), std::string(240, '\0')) << "the last page zero-filled";
  EXPECT_EQ(state.Read("uvc-2b03-0c32-FXT000020-usbboot-fx20-ram.bin").substr(0, 2000),
            std::string(2000, '\x3C'));
}

}  // namespace
