// Bridge, tunnel, headers, sensor state, timestamps and the register export
// of the QBS and QBM cameras, checked on what the simulated bridge and
// module controller received and answered.
#include <linux/usb/video.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "e2e/MakerBoard.h"
#include "formats/BootdataHeader.h"
#include "support/TempDir.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::MakerBoard;
using maker_test::RegisterWrite;

// Adds a filter that picks the tunnel traffic out of the bridge log.
class QbsModuleTest : public MakerBoard {
 protected:
  // The tunnel requests (selector 6) the bridge has seen.
  static std::vector<ox::virt::BridgeRequest> TunnelRequests(ox::virt::QbsModule& module) {
    std::vector<ox::virt::BridgeRequest> requests;
    for (auto& request : module.Bridge().Log()) {
      // Only selector 6 requests are kept; requests under any other selector are left out.
      if (request.selector == 6) requests.push_back(request);
    }
    return requests;
  }
};

// The QBS bridge tunnels in 256-byte requests and the QBM bridge in 512-byte ones. One register
// read costs a SET_CUR followed by a GET_CUR, both at the full size.
TEST_F(QbsModuleTest, BridgeVersionDecidesTheTunnelSize) {
  struct Case {
    int camera;
    const char* version;
    uint16_t size;
  };
  for (const Case& c : {Case{kQbs, "24.07.03.01", 256}, Case{kQbm, "23.11.02.00", 512}}) {
    auto camera = Open(c.camera);
    auto& module = Module(c.camera);
    std::string version;
    EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), 0);
    EXPECT_EQ(version, c.version);
    Forget(module);
    uint8_t byte = 0;
    EXPECT_EQ(OxGetMaxFPS(camera, byte), 0);
    const auto requests = TunnelRequests(module);
    ASSERT_EQ(requests.size(), 2u);  // SET_CUR, then GET_CUR
    EXPECT_EQ(requests[0].size, c.size);
    EXPECT_EQ(requests[1].size, c.size);
  }
}

TEST_F(QbsModuleTest, BridgeVersionThatFailedAtOpenIsAskedAgain) {
  auto& module = Module(kQbs);
  // The fault is armed before Open, so the version read made while opening fails. The first tunnel
  // call then asks again and still uses 256 bytes.
  module.Bridge().GetCurFaults().Arm(1, EPIPE);  // the version read of the open
  auto camera = Open(kQbs);
  Forget(module);
  uint8_t byte = 0;
  EXPECT_EQ(OxGetMaxFPS(camera, byte), 0);
  const auto requests = TunnelRequests(module);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].size, 256);
  // Known now: no further version requests.
  Forget(module);
  EXPECT_EQ(OxGetMaxFPS(camera, byte), 0);
  // Two bridge requests in total are just the SET_CUR and GET_CUR, so the version is not asked a
  // third time.
  EXPECT_EQ(module.Bridge().Log().size(), 2u);
}

// A one-byte read sends the full 256-byte buffer, a six-byte head and then zeros. The GET_CUR
// reply carries the byte at index 6, right after the head.
TEST_F(QbsModuleTest, OneByteReadTravelsAsTheTunnelBuffer) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  Forget(module);
  EXPECT_EQ(OxGetHeaderVersion(camera), 3);
  const auto requests = TunnelRequests(module);
  ASSERT_EQ(requests.size(), 2u);
  std::vector<uint8_t> expected(256, 0);
  const uint8_t head[] = {0x91, 0x02, 0x40, 0x00, 0x00, 0x01};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(requests[0].query, UVC_SET_CUR);
  EXPECT_EQ(requests[0].data, expected);
  EXPECT_EQ(requests[1].query, UVC_GET_CUR);
  EXPECT_EQ(requests[1].data[6], 3);
}

// Six bytes of every tunnel buffer are head, so the QBS carries at most 250 data bytes and the QBM
// 506. One byte more is refused before any request and returns -1. Register addresses of three or
// four bytes are refused as well.
TEST_F(QbsModuleTest, TransfersThatDoNotFitTheTunnelAreNotSent) {
  struct Case {
    int camera;
    uint16_t length;
    bool sent;
  };
  std::vector<uint8_t> buffer(600);
  for (const Case& c : {Case{kQbs, 250, true}, Case{kQbs, 251, false}, Case{kQbm, 251, true},
                        Case{kQbm, 506, true}, Case{kQbm, 507, false}}) {
    auto camera = Open(c.camera);
    auto& module = Module(c.camera);
    Forget(module);
    const int result = OxGenericI2CRead(camera, 0x48, 2, 0x4000, c.length, buffer.data());
    EXPECT_EQ(!TunnelRequests(module).empty(), c.sent) << c.length;
    if (!c.sent) {
      EXPECT_EQ(result, -1);
    }
  }
  auto camera = Open(kQbs);
  for (uint8_t regLength : {3, 4}) {
    EXPECT_EQ(OxGenericI2CRead(camera, 0x48, regLength, 0x4000, 2, buffer.data()), -1);
  }
}

TEST_F(QbsModuleTest, HeaderAndSensorFirmwareVersion) {
  auto camera = Open(kQbs);
  std::unique_ptr<OxHeaderV3> header;  // an empty pointer gets a record
  ASSERT_EQ(OxGetBootdataHeaderV3(camera, header), 0);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->HeaderVersion, 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(header->ProductName), "QBS-AR0234");
  // Packed fields: copy them.
  EXPECT_EQ(uint16_t{header->FixChecksum}, ox::formats::HeaderV3FixChecksum(*header));
  EXPECT_EQ(uint16_t{header->TotalChecksum}, ox::formats::HeaderV3TotalChecksum(*header));
  // The record must equal the first 125 bytes the controller holds at 0x4000.
  EXPECT_EQ(std::memcmp(header.get(), Module(kQbs).Controller().Peek(0x4000, 125).data(), 125), 0);

  std::string version = "untouched";
  EXPECT_EQ(OxGetSensorFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "01.05.12.00");
}

TEST_F(QbsModuleTest, UnreadableHeaderFailsTheFirmwareVersion) {
  auto camera = Open(kQbs);
  // The failed SET_CUR leaves the header unreadable, so the version call returns -1 and leaves the
  // string as it was.
  Module(kQbs).Bridge().SetCurFaults().Arm(1, EPIPE);
  std::string version = "untouched";
  EXPECT_EQ(OxGetSensorFirmwareVersion(camera, version), -1);
  EXPECT_EQ(version, "untouched");
}

// Four faults are tried in turn: a failed SET_CUR, a failed GET_CUR, a reply cut short and an
// unacknowledged I2C transfer. Each fails the read the same way: -1, the caller's value kept at
// 4321, and one shared log line.
TEST_F(QbsModuleTest, TunnelFaultsFailTheCallAndNameTheFault) {
  struct Case {
    const char* fault;
    std::function<void(ox::virt::QbsModule&)> arm;
  };
  const Case cases[] = {
      {"SET_CUR", [](auto& m) { m.Bridge().SetCurFaults().Arm(1, EPIPE); }},
      {"GET_CUR", [](auto& m) { m.Bridge().GetCurFaults().Arm(1, EPIPE); }},
      {"short reply", [](auto& m) { m.Bridge().ShortenReplies(1, 5); }},
      {"I2C NAK", [](auto& m) { m.Bus().Faults().Arm(1, EREMOTEIO); }},
  };
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  for (const auto& c : cases) {
    log.Clear();
    c.arm(module);
    int value = 4321;
    int automatic = 0;
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, value, automatic), -1) << c.fault;
    EXPECT_EQ(value, 4321) << c.fault;
    EXPECT_TRUE(log.Contains("UVC: Generic I2C Read Fail")) << c.fault;
  }
  // Writes, the exposure time's two halves among them.
  for (auto property : {OX_ISP_GAMMA, OX_ISP_EXPOSURE_TIME, OX_ISP_EXPOSURE_MAX_TIME}) {
    log.Clear();
    module.Bridge().SetCurFaults().Arm(1, EPIPE);
    EXPECT_EQ(OxSetISPImageProcessing(camera, property, 40), -1) << property;
    EXPECT_TRUE(log.Contains("UVC: Generic I2C Write Fail")) << property;
  }
}

TEST_F(QbsModuleTest, BridgeCommandFaults) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  std::string version = "untouched";
  module.Bridge().GetCurFaults().Arm(1, EPIPE);
  EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), -1);
  EXPECT_EQ(version, "untouched");
  EXPECT_TRUE(log.Contains("UVC: Get Firmware Version Fail"));

  // Both bridge commands fail under this arm, and neither takes effect: no camera reset is counted
  // and the bridge stays out of bootloader mode. The third call, with no fault left, resets once.
  module.Bridge().SetCurFaults().Arm(2, EPIPE);
  EXPECT_EQ(OxResetUVC(camera), -1);
  EXPECT_TRUE(log.Contains("UVC: Reset UVC Fail"));
  EXPECT_EQ(OxGotoUSBProgramMode(camera), -1);
  EXPECT_TRUE(log.Contains("UVC: Enter Bootloader Mode Fail"));
  EXPECT_EQ(module.Bridge().CameraResets(), 0);
  EXPECT_FALSE(module.Bridge().InBootloader());

  EXPECT_EQ(OxResetUVC(camera), 0);
  EXPECT_EQ(module.Bridge().CameraResets(), 1);
}

// Tools and users match these messages word for word: they carry no
// "[function][line]" prefix.
TEST_F(QbsModuleTest, BridgeFailuresAreLoggedInTheirExactWords) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  std::string version;
  uint8_t byte = 0;
  struct Case {
    const char* line;
    std::function<void()> arm;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"[error] UVC: Get Firmware Version Fail\n",
       [&] { module.Bridge().GetCurFaults().Arm(1, EPIPE); },
       [&] { return OxGetUSBFirmwareVersion(camera, version); }},
      {"[error] UVC: Generic I2C Read Fail\n",
       [&] { module.Bridge().GetCurFaults().Arm(1, EPIPE); },
       [&] { return OxGetMaxFPS(camera, byte); }},
      {"[error] UVC: Reset UVC Fail\n", [&] { module.Bridge().SetCurFaults().Arm(1, EPIPE); },
       [&] { return OxResetUVC(camera); }},
      {"[error] UVC: Enter Bootloader Mode Fail\n",
       [&] { module.Bridge().SetCurFaults().Arm(1, EPIPE); },
       [&] { return OxGotoUSBProgramMode(camera); }},
  };
  for (const auto& c : cases) {
    log.Clear();
    c.arm();
    EXPECT_EQ(c.call(), -1) << c.line;
    // The log text must equal the line alone, so each failure logs exactly one line and nothing
    // else.
    EXPECT_EQ(log.Text(), c.line);
  }
}

// Max FPS and throughput are written to their registers and read back unchanged: 15 in 0x310A and
// 0x1234 in 0x3108.
TEST_F(QbsModuleTest, SensorStateRegisters) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  ASSERT_EQ(OxSetMaxFPS(camera, 15), 0);
  EXPECT_EQ(module.Controller().Word(0x310A), 0x000F);
  uint8_t fps = 0;
  EXPECT_EQ(OxGetMaxFPS(camera, fps), 0);
  EXPECT_EQ(fps, 15);

  ASSERT_EQ(OxSetThroughPut(camera, 0x1234), 0);
  EXPECT_EQ(module.Controller().Word(0x3108), 0x1234);
  uint16_t throughput = 0;
  EXPECT_EQ(OxGetThroughPut(camera, throughput), 0);
  EXPECT_EQ(throughput, 0x1234);

  uint8_t gain = 0;
  EXPECT_EQ(OxGetCurrentGain(camera, gain), 0);
  const uint8_t raw = module.Controller().Word(0x312E) & 0xFF;
  // Gain is the low byte of 0x312E, with 0 reported as 1.
  EXPECT_EQ(gain, raw == 0 ? 1 : raw);
  uint32_t exposure = 0;
  EXPECT_EQ(OxGetCurrentExposure(camera, exposure), 0);
  // Exposure joins 0x312A as the high half with 0x312C as the low half: 0x0001 and 0x0002 give
  // 0x00010002.
  EXPECT_EQ(exposure, static_cast<uint32_t>(module.Controller().Word(0x312A)) << 16 |
                          module.Controller().Word(0x312C));

  OX_SENSOR_MODE mode = OX_SENSOR_MODE_STANDBY;
  EXPECT_EQ(OxGetSensorWorkMode(camera, mode), 0);
  EXPECT_EQ(mode, OX_SENSOR_MODE_ACTIVE);
  // The work mode follows the controller's active flag in both directions.
  module.Controller().SetActive(false);
  EXPECT_EQ(OxGetSensorWorkMode(camera, mode), 0);
  EXPECT_EQ(mode, OX_SENSOR_MODE_STANDBY);
}

// The reported size and fourcc string change with each new stream format.
TEST_F(QbsModuleTest, SensorFormatFollowsTheStream) {
  auto camera = Open(kQbs);
  StreamFormat(kQbs, 1280, 720, V4L2_PIX_FMT_MJPEG);
  int width = 0, height = 0;
  std::string format;
  EXPECT_EQ(OxGetSensorFormat(camera, width, height, format), 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_EQ(format, "MJPG");
  StreamFormat(kQbs, 640, 480, V4L2_PIX_FMT_UYVY);
  EXPECT_EQ(OxGetSensorFormat(camera, width, height, format), 0);
  EXPECT_EQ(format, "UYVY");
}

// Timestamps follow the board clock, so a five-second sleep moves them by 5.0 within 0.01. The
// frame count is the high byte of 0x318E.
TEST_F(QbsModuleTest, TimestampAndFrameCountRunOnTheBoardClock) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  auto& clock = ox::platform::Current();
  float before = 0;
  float after = 0;
  ASSERT_EQ(OxGetTimestamp(camera, before), 0);
  clock.SleepFor(std::chrono::seconds(5));
  ASSERT_EQ(OxGetTimestamp(camera, after), 0);
  EXPECT_NEAR(after - before, 5.0F, 0.01F);
  uint8_t frames = 0;
  EXPECT_EQ(OxGetFrameCount(camera, frames), 0);
  EXPECT_EQ(frames, module.Controller().Word(0x318E) >> 8);

  Forget(module);
  // Resetting the timestamp is a single write to 0x3184 with bit 0x0100 set, after which the
  // timestamp restarts near zero. Resetting the frame count writes the same register with bit
  // 0x0200.
  ASSERT_EQ(OxResetTimestamp(camera), 0);
  const auto writes = Writes(module);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].reg, 0x3184);
  EXPECT_NE(writes[0].value & 0x0100, 0);
  ASSERT_EQ(OxGetTimestamp(camera, after), 0);
  EXPECT_LT(after, 0.1F);

  Forget(module);
  ASSERT_EQ(OxResetFrameCount(camera), 0);
  ASSERT_EQ(Writes(module).size(), 1u);
  EXPECT_EQ(Writes(module)[0].reg, 0x3184);
  EXPECT_NE(Writes(module)[0].value & 0x0200, 0);
}

// In standby both resets are refused before anything is written.
TEST_F(QbsModuleTest, ResetsAreRefusedInStandby) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  module.Controller().SetActive(false);
  Forget(module);
  EXPECT_EQ(OxResetTimestamp(camera), -1);
  EXPECT_TRUE(log.Contains("] Fail to reset the Timestamp. Camera is in standby mode."));
  EXPECT_EQ(OxResetFrameCount(camera), -1);
  EXPECT_TRUE(log.Contains("] Fail to reset the Frame Count. Camera is in standby mode."));
  EXPECT_TRUE(Writes(module).empty());
}

// The file starts with a 35-byte head: the device name from byte 0 and the text 26.3.1 from byte
// 20. Then come four bytes per register: the address low byte first, then the two value bytes as
// the controller holds them. The five blocks hold 6, 72, 32, 168 and 32 registers, 310 in all.
TEST_F(QbsModuleTest, ExportWritesTheRegisterImage) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  TempDir dir;
  ASSERT_EQ(OxExportSensorConfig(camera, dir.Path() + "/sensor.bin"), 0);
  const std::string image = dir.Read("sensor.bin");

  struct Block {
    uint16_t start, end;
  };
  const Block blocks[] = {
      {0x3000, 0x300A}, {0x3100, 0x318E}, {0x5000, 0x503E}, {0x4000, 0x414E}, {0x5100, 0x513E}};
  std::string expected(35, '\0');
  expected.replace(0, 10, "QBS camera");
  expected.replace(20, 6, "26.3.1");
  for (const auto& block : blocks) {
    for (uint32_t reg = block.start; reg <= block.end; reg += 2) {
      expected += static_cast<char>(reg & 0xFF);
      expected += static_cast<char>(reg >> 8);
      // Registers that move with time are taken from the file itself.
      const size_t at = expected.size();
      // The five registers from 0x3186 to 0x318E change while the export runs, so their bytes are
      // copied from the file. The size check keeps a short file from being indexed past its end.
      const bool live = reg >= 0x3186 && reg <= 0x318E;
      const auto word = module.Controller().Peek(static_cast<uint16_t>(reg), 2);
      expected += live && at + 1 < image.size() ? image[at] : static_cast<char>(word[0]);
      expected += live && at + 1 < image.size() ? image[at + 1] : static_cast<char>(word[1]);
    }
  }
  EXPECT_EQ(image.size(), 35u + 4u * 310u);
  EXPECT_EQ(image, expected);
}

TEST_F(QbsModuleTest, ExportFailures) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  TempDir dir;
  // A path whose directory does not exist fails with the config-path message.
  EXPECT_EQ(OxExportSensorConfig(camera, dir.Path() + "/missing/sensor.bin"), -1);
  EXPECT_TRUE(log.Contains(
      "Fail to write the sensor binary config file. Please ensure the config path is correct."));
  // A read that fails half-way stops the export and leaves what the path
  // held before: no file, or an earlier export, never a cut one.
  module.Bus().Faults().Arm(1, EREMOTEIO);
  EXPECT_EQ(OxExportSensorConfig(camera, dir.Path() + "/sensor.bin"), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/sensor.bin"));
  // A successful export then supplies the earlier file that the next failing export must keep.
  ASSERT_EQ(OxExportSensorConfig(camera, dir.Path() + "/sensor.bin"), 0);
  const std::string earlier = dir.Read("sensor.bin");
  module.Bus().Faults().Arm(1, EREMOTEIO);
  EXPECT_EQ(OxExportSensorConfig(camera, dir.Path() + "/sensor.bin"), -1);
  EXPECT_EQ(dir.Read("sensor.bin"), earlier);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Builds its own board with a longer card name, so it uses TEST rather than the MakerBoard tests
// and installs the board itself.
TEST(QbsModuleExport, LongDeviceNameIsCutToItsField) {
  // The config path points at the source data so that the board text can be loaded.
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  std::string text = ox::virt::DefaultBoardText();
  const std::string card = "card: QBS camera\n";
  text.replace(text.find(card), card.size(), "card: QBS camera with a long name\n");
  std::string error;
  auto made = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  ASSERT_TRUE(made) << error;
  ox::platform::Install(std::move(made));
  auto camera = OxInitialCameraDevice(maker_test::kQbs);
  ASSERT_EQ(OxOpen(camera), 0);
  TempDir dir;
  ASSERT_EQ(OxExportSensorConfig(camera, dir.Path() + "/sensor.bin"), 0);
  const std::string head = dir.Read("sensor.bin");
  ASSERT_GE(head.size(), 35u);
  // The name field holds 20 bytes, 19 characters and a terminating zero, so the long name is cut
  // after "QBS camera with a l".
  EXPECT_EQ(head.substr(0, 20), std::string("QBS camera with a l") + '\0');
  // The next 15 bytes hold 26.3.1 padded with nine zeros, untouched by the long name.
  EXPECT_EQ(head.substr(20, 15), std::string("26.3.1") + std::string(9, '\0'));
}

}  // namespace
