// QBS and QBM modules on virtual boards: the board-file keys, the built-in
// board's modules, and module state kept in a state folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "support/DocumentedExample.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/QbsModule.h"
#include "virtual/modules/VideoNodeHost.h"

namespace ox::virt {
namespace {

// Tunnel transfers on the module controller through the board's video node.
class NodeHost : public testing::VideoNodeHost {
 public:
  using VideoNodeHost::VideoNodeHost;

  // A two-byte-address tunnel transfer on the module controller.
  int Transfer(bool read, uint16_t reg, std::vector<uint8_t>& data, uint16_t size) {
    // The buffer is the whole tunnel frame (256 or 512 bytes per module), so data.size() must fit
    // in size - 6.
    std::vector<uint8_t> buffer(size, 0);
    // The 7-bit address 0x48 is shifted left with the direction in bit 0: 0x91 reads, 0x90 writes.
    buffer[0] = 0x48 << 1 | (read ? 1 : 0);
    buffer[1] = 2;
    // The register and the length go big-endian; a read asks for data.size() bytes, so the caller
    // sizes data beforehand.
    buffer[2] = static_cast<uint8_t>(reg >> 8);
    buffer[3] = static_cast<uint8_t>(reg);
    buffer[4] = static_cast<uint8_t>(data.size() >> 8);
    buffer[5] = static_cast<uint8_t>(data.size());
    if (!read) std::copy(data.begin(), data.end(), buffer.begin() + 6);
    // Both directions start with SET_CUR on selector 6; a read then fetches the frame with GET_CUR
    // and takes its data from offset 6.
    if (int result = Query(6, UVC_SET_CUR, buffer)) return result;
    if (!read) return 0;
    if (int result = Query(6, UVC_GET_CUR, buffer)) return result;
    std::copy(buffer.begin() + 6, buffer.begin() + 6 + data.size(), data.begin());
    return 0;
  }
};

// In the built-in board, video2 carries a QBS module and video6 a QBM with an inertial unit;
// video0 and the metadata node video7 have none.
TEST(DefaultBoardModules, QbsAndQbmCamerasCarryTheirModules) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  auto qbs = FindQbsModule(*board, "/dev/video2");
  auto qbm = FindQbsModule(*board, "/dev/video6");
  ASSERT_TRUE(qbs);
  ASSERT_TRUE(qbm);
  EXPECT_EQ(FindQbsModule(*board, "/dev/video0"), nullptr) << "the webcam has no module";
  EXPECT_EQ(FindQbsModule(*board, "/dev/video7"), nullptr) << "a metadata node";
  EXPECT_EQ(qbs->Bridge().TunnelSize(), 256);
  EXPECT_EQ(qbm->Bridge().TunnelSize(), 512);
  EXPECT_EQ(qbs->InertialUnit(), nullptr);
  EXPECT_NE(qbm->InertialUnit(), nullptr);

  // The sysfs name ends with a newline.
  auto card = board->ReadFile("/sys/class/video4linux/video6/name");
  ASSERT_TRUE(card);
  EXPECT_EQ(*card, "QBM camera\n");
  v4l2_capability capability{};
  const int fd = board->Open("/dev/video7", O_RDWR);
  ASSERT_EQ(board->Ioctl(fd, VIDIOC_QUERYCAP, &capability), 0);
  EXPECT_TRUE(capability.device_caps & V4L2_CAP_META_CAPTURE);
  board->Close(fd);

  NodeHost host(*board, "/dev/video6");
  std::vector<uint8_t> version(4);
  // Selector 1 answers four version bytes directly, without the tunnel.
  ASSERT_EQ(host.Query(1, UVC_GET_CUR, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{23, 11, 2, 0}));
  std::vector<uint8_t> name(10);
  // The QBM's bridge has a 512-byte tunnel, so the frame size matches it.
  ASSERT_EQ(host.Transfer(true, 0x4015, name, 512), 0);
  EXPECT_EQ(std::string(name.begin(), name.end()), "QBM-AR0821");
  EXPECT_EQ(qbm->Controller().Word(0x3020) & 0xFF, 1) << "NXP microcontroller";
}

TEST(DefaultBoardModules, ControllerReportsTheStreamFormatOfTheNode) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  NodeHost host(*board, "/dev/video2");
  // The format reaches the controller: width 1280 = 0x0500 and height 720 = 0x02D0, big-endian.
  ASSERT_EQ(host.SetFormat(V4L2_PIX_FMT_MJPEG, 1280, 720), 0);
  std::vector<uint8_t> registers(6);
  ASSERT_EQ(host.Transfer(true, 0x3100, registers, 256), 0);
  EXPECT_EQ(registers, (std::vector<uint8_t>{0x05, 0x00, 0x02, 0xD0, 0x00, 0x01}));

  // Another bus master may write them; the bridge writes again on the next change only.
  std::vector<uint8_t> width{0x07, 0x80};
  // Width 1920 = 0x0780, written over the tunnel, stays until the next format change.
  ASSERT_EQ(host.Transfer(false, 0x3100, width, 256), 0);
  ASSERT_EQ(host.Transfer(true, 0x3100, registers, 256), 0);
  EXPECT_EQ(registers, (std::vector<uint8_t>{0x07, 0x80, 0x02, 0xD0, 0x00, 0x01}));
  ASSERT_EQ(host.SetFormat(V4L2_PIX_FMT_UYVY, 640, 480), 0);
  ASSERT_EQ(host.Transfer(true, 0x3100, registers, 256), 0);
  // SetFormat rewrites all six bytes: 640 = 0x0280 and 480 = 0x01E0.
  EXPECT_EQ(registers, (std::vector<uint8_t>{0x02, 0x80, 0x01, 0xE0, 0x00, 0x50}));
}

TEST(ModuleBoardKeys, BuildTheModuleTheyDescribe) {
  std::string error;
  // Each key below maps to a controller location checked afterwards: firmware at 0x3000, board id
  // at 0x3020, sensor chip id at 0x3008, work mode at 0x3176 and the header at 0x4000.
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: QBS custom
    nodes: [4]
    module:
      kind: QBM
      bridge-firmware: 23.12.01.00
      firmware: 24.05.01.03
      mcu: ti
      board-id: 0x22
      work-mode: standby
      sensor: {sid: 0x6E, chip-id: 0x0153, fuse-id: 00112233445566778899AABBCCDDEEFF}
      header:
        version: 3
        product-name: QBM-AR1335
        hq-firmware: 2.7
        vendor-firmware: 300
        build-date: "24-12-31 23:59:58"
        fix-checksum: 0xFFFF
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  auto module = FindQbsModule(*board, "/dev/video4");
  ASSERT_TRUE(module);
  ModuleMcu& controller = module->Controller();
  EXPECT_EQ(module->Bridge().TunnelSize(), 256);
  EXPECT_EQ(controller.Peek(0x3000, 4), (std::vector<uint8_t>{24, 5, 1, 3}));
  // The board id sits in the word's high byte.
  EXPECT_EQ(controller.Word(0x3020), 0x2200);
  EXPECT_EQ(controller.Word(0x3008), 0x0153);
  EXPECT_EQ(controller.Word(0x3176), 0x0000) << "standby";
  // The header follows the version-3 layout of BootDataHeader, built from these keys.
  const std::vector<uint8_t> header = controller.Peek(0x4000, 125);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 31), "QBM-AR1335");
  // hq-firmware 2.7 fills bytes 103 and 104, vendor-firmware 300 the little-endian word at 105,
  // and the build date six bytes from 109.
  EXPECT_EQ(header[103], 2);
  EXPECT_EQ(header[104], 7);
  EXPECT_EQ(header[105] | header[106] << 8, 300);
  EXPECT_EQ((std::vector<uint8_t>(header.begin() + 109, header.begin() + 115)),
            (std::vector<uint8_t>{24, 12, 31, 23, 59, 58}));
  EXPECT_EQ(header[101] | header[102] << 8, 0xFFFF);
  // Bytes 5..20 carry the sensor's fuse-id, so its first byte 0x00 and last byte 0xFF appear here.
  EXPECT_EQ(header[5], 0x00);
  EXPECT_EQ(header[20], 0xFF);
}

TEST(ModuleBoardKeys, ArmTheFaultsTheyName) {
  std::string error;
  // Each fault with a count of 1 fires once; the five transfers below use them up in order.
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: QBS faulty
    module:
      faults:
        failing-set-cur: {count: 1, errno: EIO}
        failing-get-cur: {count: 1}
        short-replies: {count: 1, length: 4}
        nak-transfers: 1
        isp-transfer-stuck: true
        sensor-chip-id: 0x0153
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  NodeHost host(*board, "/dev/video0");
  std::vector<uint8_t> word(2);
  // Transfer one fails at SET_CUR, two is not acknowledged, three stalls at GET_CUR, four gets a
  // four-byte reply, and five succeeds.
  EXPECT_EQ(host.Transfer(true, 0x3000, word, 256), -EIO) << "SET_CUR fails";
  EXPECT_EQ(host.Transfer(true, 0x3000, word, 256), -EPIPE) << "not acknowledged on the bus";
  EXPECT_EQ(host.Transfer(true, 0x3000, word, 256), -EPIPE) << "GET_CUR stalls";
  EXPECT_EQ(host.Transfer(true, 0x3000, word, 256), -EIO) << "short reply";
  ASSERT_EQ(host.Transfer(true, 0x3000, word, 256), 0);
  EXPECT_EQ(word, (std::vector<uint8_t>{24, 7}));
  auto module = FindQbsModule(*board, "/dev/video0");
  ASSERT_TRUE(module);
  // Four entries come from transfers two to five; the first stopped before the bus.
  EXPECT_EQ(module->Bus().Log().size(), 4u) << "the failed SET_CUR reached no device";
  // A write to the controller that starts an ISP transfer; with isp-transfer-stuck, the low three
  // bits of 0x60AC stay at 1.
  std::vector<I2cMessage> start{{false, {0xF0, 0x00, 0x60, 0xAC, 0x60, 0x32}}};
  ASSERT_TRUE(module->Controller().Transfer(start));
  EXPECT_EQ(module->Controller().IspRegister(0x60AC) & 0x7, 1) << "the transfer engine stays busy";
  // sensor-chip-id sets the id the sensor answers, not the chip it is.
  EXPECT_EQ(module->Settings().sensor.answeredChipId, 0x0153) << "the sensor's wrong chip id";
}

TEST(ModuleBoardKeys, TheDocumentedExampleLoads) {
  // The YAML block under this heading in the documentation must load as it stands.
  const std::string example = DocumentedYamlExample("### `module` keys");
  ASSERT_FALSE(example.empty());
  std::string error;
  auto board = LoadBoardText(example, error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  auto module = FindQbsModule(*board, "/dev/video2");
  ASSERT_TRUE(module);
  EXPECT_NE(module->InertialUnit(), nullptr);
  // 0x4065 is header offset 101, the fixed checksum, kept as written instead of computed.
  EXPECT_EQ(module->Controller().Word(0x4065), 0xFFFF) << "fix checksum as written";
}

// The text is appended under `module:` at six-space indent; the message only needs to be a
// substring of the error.
struct BadModule {
  const char* text;
  const char* message;
};

// Named by the expected message, so that every case has a readable, stable name.
void PrintTo(const BadModule& bad, std::ostream* out) {
  *out << bad.message;
}

class ModuleKeyErrorTest : public ::testing::TestWithParam<BadModule> {};

TEST_P(ModuleKeyErrorTest, IsRefusedWithTheLineAndTheKey) {
  const std::string text =
      std::string("uvc-cameras:\n  - card: Q\n    module:\n") + GetParam().text;
  std::string error;
  EXPECT_EQ(LoadBoardText(text, error, BoardOptions{}), nullptr);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "message: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, ModuleKeyErrorTest,
    ::testing::Values(
        BadModule{"      kind: QBX\n",
                  "line 4: uvc-cameras[0].module.kind: expected QBS, QBM or QBI"},
        BadModule{"      kind: QBI\n      firmware: 24.07.01.01\n",
                  "module.firmware: a QBI module has no microcontroller"},
        BadModule{"      bridge-firmware: 24.03.05\n",
                  "module.bridge-firmware: expected 4 dotted numbers 0..255"},
        BadModule{"      firmware: 24.03.05.256\n", "module.firmware: expected 4 dotted numbers"},
        BadModule{"      header: {version: 4}\n", "module.header.version: 4 is out of range 2..3"},
        BadModule{"      sensor: {fuse-id: 0011}\n", "expected 32 hexadecimal digits"},
        BadModule{"      sensor: {sid: 0x30}\n", "module.sensor.sid: expected 0x20, 0x6C or 0x6E"},
        BadModule{"      header: {build-date: yesterday}\n", "expected a date such as"},
        BadModule{"      work-mode: busy\n", "expected active or standby"},
        BadModule{"      faults: {short-replies: {count: 1}}\n",
                  "module.faults.short-replies: missing key 'length'"},
        BadModule{"      loader-password: 00ff\n",
                  "module.loader-password: expected 64 hexadecimal digits"},
        BadModule{"      bus-speed: 999\n", "module.bus-speed: 999 is out of range"},
        BadModule{"      faults: {loader-failing-verify: {skip: 1}}\n",
                  "module.faults.loader-failing-verify: missing key 'count'"},
        BadModule{"      tunnel: 256\n", "uvc-cameras[0].module: unknown key 'tunnel'"}));

// temp is declared first, so folder refers to a path that already exists.
class ModuleStateTest : public ::testing::Test {
 protected:
  TempDir temp;
  const std::string& folder = temp.Path();
};

TEST_F(ModuleStateTest, RegistersOutliveTheBoardThatWroteThem) {
  {
    // The board goes out of scope before the second loads, so only the state folder carries values
    // over.
    auto first = LoadDefaultBoard(BoardOptions{folder});
    NodeHost host(*first, "/dev/video2");
    // 0x0018 differs from the board's default brightness 0x0010.
    std::vector<uint8_t> brightness{0x18, 0x00};
    ASSERT_EQ(host.Transfer(false, 0x313E, brightness, 256), 0);
    std::vector<uint8_t> flag{1};
    // Selector 7 saves the controls into the profile read at 0x4100.
    ASSERT_EQ(host.Query(7, UVC_SET_CUR, flag), 0);
  }
  auto second = LoadDefaultBoard(BoardOptions{folder});
  NodeHost host(*second, "/dev/video2");
  std::vector<uint8_t> brightness(2);
  ASSERT_EQ(host.Transfer(true, 0x313E, brightness, 256), 0);
  EXPECT_EQ(brightness, (std::vector<uint8_t>{0x18, 0x00}));
  std::vector<uint8_t> profile(80);
  ASSERT_EQ(host.Transfer(true, 0x4100, profile, 256), 0);
  EXPECT_EQ(profile[0], 1);
  EXPECT_EQ(profile[33] | profile[34] << 8, 0x1800) << "the saved profile";

  // The other module of the board keeps its own state.
  NodeHost other(*second, "/dev/video6");
  // video6's module has its own state entry and a 512-byte tunnel, so it keeps the default 0x0010.
  ASSERT_EQ(other.Transfer(true, 0x313E, brightness, 512), 0);
  EXPECT_EQ(brightness, (std::vector<uint8_t>{0x10, 0x00}));
}

TEST_F(ModuleStateTest, UnreadableStateStartsFromTheBoardValues) {
  {
    auto first = LoadDefaultBoard(BoardOptions{folder});
    NodeHost host(*first, "/dev/video2");
    std::vector<uint8_t> brightness{0x18, 0x00};
    ASSERT_EQ(host.Transfer(false, 0x313E, brightness, 256), 0);
  }
  // Replace the saved payload with one the module does not understand.
  DeviceStateStore store(folder, "uvc-2b03-0c31-ABC123456-module");
  ASSERT_TRUE(store.Update([](std::string& payload) {
    // A payload the module cannot parse makes it start from the board's values.
    payload = "qbs-module 2\ncontrols zz\n";
    return true;
  }));
  auto second = LoadDefaultBoard(BoardOptions{folder});
  NodeHost host(*second, "/dev/video2");
  std::vector<uint8_t> brightness(2);
  ASSERT_EQ(host.Transfer(true, 0x313E, brightness, 256), 0);
  EXPECT_EQ(brightness, (std::vector<uint8_t>{0x10, 0x00}));
}

// A state file with an intact envelope can still hold what the module
// never keeps: a register address or value wider than 16 bits, a mode
// outside its few values, a block of the wrong length. Such a state is a
// bad state file: reported, and the module starts from the board's values.
TEST_F(ModuleStateTest, StoredValuesOutsideTheModulesRangesAreNotTrusted) {
  DeviceStateStore store(folder, "uvc-2b03-0c31-ABC123456-module");
  {
    auto first = LoadDefaultBoard(BoardOptions{folder});
    NodeHost host(*first, "/dev/video2");
    std::vector<uint8_t> brightness{0x18, 0x00};
    ASSERT_EQ(host.Transfer(false, 0x313E, brightness, 256), 0);
  }
  const std::string good = store.Load();
  // Each entry changes one token of the good payload; a missing token fails the expectation and
  // leaves the payload unchanged.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    const size_t at = good.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? good : good.substr(0, at) + to + good.substr(at + from.size());
  };
  const std::string stored[] = {
      replaced("\nbsl 0\n", "\nbsl 2\n"),
      replaced("\nsensor-standby 0\n", "\nsensor-standby 7\n"),
      replaced("\nimu 0 0\n", "\nimu 0 16\n"),
      replaced("\nimu 0 0\n", "\nimu 65536 0\n"),
      replaced("\nimu 0 0\n", "\nimu -1 0\n"),
      replaced("\nbsl 0\n", "\nbsl 0 1\n"),
      replaced("\nisp", "\nisp -123=0001"),
      replaced("\nisp", "\nisp 0x12=0001"),
      replaced("\nsensor", "\nsensor 3000=-001"),
      replaced("\ncontrols ", "\ncontrols 00"),
  };
  for (const std::string& payload : stored) {
    ASSERT_TRUE(store.Update([&](std::string& saved) {
      saved = payload;
      return true;
    }));
    // A fresh board for each payload, so each one is loaded anew.
    auto board = LoadDefaultBoard(BoardOptions{folder});
    NodeHost host(*board, "/dev/video2");
    ::testing::internal::CaptureStderr();
    std::vector<uint8_t> brightness(2);
    EXPECT_EQ(host.Transfer(true, 0x313E, brightness, 256), 0);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(brightness, (std::vector<uint8_t>{0x10, 0x00})) << payload;
    EXPECT_NE(messages.find("-module.state is corrupt"), std::string::npos) << payload << messages;
  }
}

// A module whose state cannot be kept fails the transfer, as one that lost
// its power would: nothing claims a write that the next process will not
// find, and nothing reads zeros for a register it never reached.
TEST_F(ModuleStateTest, AModuleThatCannotKeepItsStateFailsTheTransfer) {
  // The lock file sits in the state folder beside the state.
  const std::string lock = folder + "/uvc-2b03-0c31-ABC123456-module.lock";
  const std::pair<const char*, std::function<std::string()>> outOfReach[] = {
      {"a directory where the lock goes",
       [&] {
         // A directory at the lock's path keeps the lock from being taken.
         std::filesystem::create_directories(lock);
         return folder;
       }},
      {"a file where the folder goes", [&] { return temp.Write("not-a-folder", ""); }},
  };
  for (const auto& [what, arrange] : outOfReach) {
    // arrange() prepares the obstacle and returns the folder to use.
    auto board = LoadDefaultBoard(BoardOptions{arrange()});
    NodeHost host(*board, "/dev/video2");
    ::testing::internal::CaptureStderr();
    std::vector<uint8_t> brightness{0x18, 0x00};
    EXPECT_EQ(host.Transfer(false, 0x313E, brightness, 256), -EIO) << what;
    EXPECT_EQ(host.Transfer(true, 0x313E, brightness, 256), -EIO) << what;
    std::vector<uint8_t> version(4);
    // Even a query that does not use the tunnel fails once the state cannot be locked.
    EXPECT_EQ(host.Query(1, UVC_GET_CUR, version), -EIO) << what;
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("cannot lock"), std::string::npos) << what << ": " << messages;
    // Clears the lock path so the next case meets only its own obstacle; removing a path that does
    // not exist does nothing.
    std::filesystem::remove_all(lock);
  }
}

TEST_F(ModuleStateTest, AWriteThatCannotBeSavedFailsAndIsNotKept) {
  auto board = LoadDefaultBoard(BoardOptions{folder});
  NodeHost host(*board, "/dev/video2");
  std::vector<uint8_t> brightness{0x18, 0x00};
  {
    // Room for the report, not for the module's state (its control block alone is
    // 288 hexadecimal digits).
    const FileSizeLimit full(256);
    ::testing::internal::CaptureStderr();
    // Reading changes nothing that needs saving.
    std::vector<uint8_t> read(2);
    // A read saves nothing, so it works under the size limit.
    EXPECT_EQ(host.Transfer(true, 0x313E, read, 256), 0);
    EXPECT_EQ(read, (std::vector<uint8_t>{0x10, 0x00}));
    // The write needs a save that the limit blocks, so it fails with EIO.
    EXPECT_EQ(host.Transfer(false, 0x313E, brightness, 256), -EIO);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("cannot write"), std::string::npos) << messages;
  }
  // Neither this process nor the next one finds the write that failed.
  std::vector<uint8_t> read(2);
  // After the limit is lifted, the failed write is absent in this process as well.
  ASSERT_EQ(host.Transfer(true, 0x313E, read, 256), 0);
  EXPECT_EQ(read, (std::vector<uint8_t>{0x10, 0x00}));
  // A new board over the same folder finds the default, too.
  auto next = LoadDefaultBoard(BoardOptions{folder});
  NodeHost nextHost(*next, "/dev/video2");
  ASSERT_EQ(nextHost.Transfer(true, 0x313E, read, 256), 0);
  EXPECT_EQ(read, (std::vector<uint8_t>{0x10, 0x00}));
}

}  // namespace
}  // namespace ox::virt
