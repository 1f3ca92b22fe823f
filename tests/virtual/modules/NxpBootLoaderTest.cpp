// The NXP ROM loader of the module controller, byte by byte through the
// bridge's tunnel: its framing and CRC-16, acknowledgements and refusals,
// the commands and their data phases, execute, and the faults a board
// file arms.
#include "virtual/modules/NxpBootLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/NxpLoaderHost.h"

namespace ox::virt {
namespace {

using std::chrono::milliseconds;
using testing::CommandPacket;
using testing::Frame;
using testing::kAck;
using testing::kNak;
using testing::ManualClock;
using testing::NxpLoaderHost;

// mcuKind 1 is the kind that 0x3020's low byte reports as NXP; faults arm the loader's failure
// modes.
ModuleSettings NxpSettings(const LoaderFaults& faults = {}) {
  ModuleSettings settings;
  settings.mcuKind = 1;
  settings.faults.loader = faults;
  return settings;
}

class NxpBootLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0); }

  // The version registers, or nothing when the application is not there.
  std::vector<uint8_t> Version() {
    std::vector<uint8_t> out;
    // The read is refused while the loader runs, which yields the empty vector.
    return loader.Tunnel().Read(0x48, 2, 0x3000, 4, out) == 0 ? out : std::vector<uint8_t>{};
  }

  // Erases the first sector and the application area, letting board time
  // pass for the erase.
  void EraseForUpgrade() {
    // Erases sector 0 and the 252 sectors from 0x800. The configuration sector at 0x400 is left
    // alone, because an erase reaching it is refused with status 104. The calibration from 0x3F800
    // on is also kept.
    for (const auto& [start, length] :
         {std::pair<uint32_t, uint32_t>{0, 0x400}, std::pair<uint32_t, uint32_t>{0x800, 0x3F000}}) {
      ASSERT_EQ(loader.Send(CommandPacket(0x02, 0, {start, length, 0})), 0);
      ASSERT_EQ(loader.Read(2), kAck);
      // The response is only ready once a full erase time per sector has passed: 0x3F000 / 0x400 =
      // 252 sectors.
      clock.now += NxpBootLoader::kEraseTimePerSector * (length / 0x400);
      const auto response = loader.ReadResponse();
      ASSERT_TRUE(response);
      ASSERT_EQ(response->status, 0u);
      ASSERT_EQ(loader.Send(kAck), 0);
    }
  }

  ManualClock clock;
  QbsModule module{NxpSettings(), clock.Function()};
  NxpLoaderHost loader{module};
  const std::vector<uint8_t> newApplication = BuildApplication({25, 2, 3, 4}, 1, 0x09, 0x1234);
};

TEST(LoaderCrc16Test, IsTheXmodemCrc) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The nine ASCII digits give the well-known check value 0x31C3, and an empty input gives 0.
  EXPECT_EQ(LoaderCrc16(digits, sizeof digits), 0x31C3);
  EXPECT_EQ(LoaderCrc16(digits, 0), 0);
  // The third argument continues a CRC: the first four digits, then the last five, give the same
  // result.
  EXPECT_EQ(LoaderCrc16(digits + 4, 5, LoaderCrc16(digits, 4)), 0x31C3) << "continued";
}

TEST_F(NxpBootLoaderTest, PingAnswersOnlyInLoaderMode) {
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  // With the line low, the application treats 0x5A as a register address and refuses it.
  EXPECT_NE(loader.Send({0x5A, 0xA6}), 0) << "the application has no register 0x5AA6";
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Send({0x5A, 0xA6}), 0);
  // The ping response is ten bytes, so asking for eleven fails and consumes nothing.
  EXPECT_FALSE(loader.Read(11)) << "more than the ping response";
  const std::vector<uint8_t> head{0x5A, 0xA7, 0x00, 0x02, 0x01, 'P', 0x00, 0x00};
  // The CRC covers the eight bytes before it and is sent little-endian.
  const uint16_t crc = LoaderCrc16(head.data(), head.size());
  ASSERT_EQ(loader.Read(2), (std::vector<uint8_t>{0x5A, 0xA7}));
  EXPECT_EQ(loader.Read(8),
            (std::vector<uint8_t>{0x00, 0x02, 0x01, 'P', 0x00, 0x00, static_cast<uint8_t>(crc),
                                  static_cast<uint8_t>(crc >> 8)}));
  EXPECT_FALSE(loader.Read(1)) << "nothing left";
  EXPECT_EQ(Version(), (std::vector<uint8_t>{})) << "the application's registers are gone";
}

// Every packet the loader takes or refuses, and how it answers.
TEST_F(NxpBootLoaderTest, PacketsAreCheckedAndCommandsAnswerTheirStatus) {
  // Flips a bit in the CRC's low byte.
  std::vector<uint8_t> badCrc = CommandPacket(0x07, 0, {0x0B});
  badCrc[4] ^= 0x01;
  std::vector<uint8_t> shortLength = CommandPacket(0x07, 0, {0x0B});
  // Declares a 4-byte payload while 8 arrive: four header bytes plus one parameter.
  shortLength[2] = 4;
  // A parameter count of 8 means 4 + 32 = 36 payload bytes, and the extra byte makes 37.
  std::vector<uint8_t> oversized(4 + 4 * 8, 0);
  oversized[0] = 0x07;
  oversized[3] = 8;
  oversized.push_back(0);  // 37 bytes: beyond the 32-byte buffer
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    std::optional<std::vector<uint8_t>> answer;  // the first two bytes; none: nothing to read
    uint8_t tag;
    uint32_t status;
    uint32_t value;
  };
  const Case cases[] = {
      {"max packet size", CommandPacket(0x07, 0, {0x0B}), kAck, 0xA7, 0, 32},
      {"loader version", CommandPacket(0x07, 0, {0x01}), kAck, 0xA7, 0, 0x50010200},
      {"system device id", CommandPacket(0x07, 0, {0x10, 0}), kAck, 0xA7, 0, 0x34161A93},
      {"unknown property", CommandPacket(0x07, 0, {0x55}), kAck, 0xA7, 10300, 0},
      {"unknown command", CommandPacket(0x0F, 0, {}), kAck, 0xA0, 10000, 0x0F},
      {"parameter count", CommandPacket(0x09, 0, {0x800}), kAck, 0xA0, 4, 0x09},
      {"execute elsewhere", CommandPacket(0x09, 0, {0x1000, 0, 0x1FFFE000}), kAck, 0xA0, 4, 9},
      {"erase beyond flash", CommandPacket(0x02, 0, {0x3FC00, 0x800, 0}), kAck, 0xA0, 10200, 2},
      {"erase unaligned", CommandPacket(0x02, 0, {0x900, 0x400, 0}), kAck, 0xA0, 101, 2},
      {"erase configuration", CommandPacket(0x02, 0, {0, 0x800, 0}), kAck, 0xA0, 104, 2},
      {"erase of another memory", CommandPacket(0x02, 0, {0, 0x400, 1}), kAck, 0xA0, 4, 2},
      {"write configuration", CommandPacket(0x04, 1, {0x7FF, 2, 0}), kAck, 0xA0, 104, 4},
      {"write without data flag", CommandPacket(0x04, 0, {0x800, 2, 0}), kAck, 0xA0, 4, 4},
      {"read beyond flash", CommandPacket(0x03, 0, {0x3FFF0, 0x20, 0}), kAck, 0xA0, 10200, 3},
      {"read nothing", CommandPacket(0x03, 0, {0, 0, 0}), kAck, 0xA0, 4, 3},
      {"bad CRC", badCrc, kNak, 0, 0, 0},
      {"length not what arrived", shortLength, kNak, 0, 0, 0},
      {"payload beyond the buffer", Frame(0xA4, oversized), kNak, 0, 0, 0},
      {"empty command", Frame(0xA4, {}), kNak, 0, 0, 0},
      {"unknown packet type", {0x5A, 0xA9}, kNak, 0, 0, 0},
      {"data with no write", Frame(0xA5, {1, 2, 3}), kNak, 0, 0, 0},
      {"ping with bytes after it", {0x5A, 0xA6, 0x00}, kNak, 0, 0, 0},
      {"not a start byte", {0x55, 0xA4, 0x00}, std::nullopt, 0, 0, 0},
  };
  // Only acknowledged packets produce a response, which must then be acknowledged before the next
  // case can be sent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(loader.Send(c.packet), 0);
    EXPECT_EQ(loader.Read(2), c.answer);
    if (c.answer != kAck) continue;
    const auto response = loader.ReadResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->tag, c.tag);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->value, c.value);
    ASSERT_EQ(loader.Send(kAck), 0);
  }
  // No case, accepted or refused, may touch flash.
  EXPECT_EQ(module.Controller().FlashBytes(), FactoryFlash(NxpSettings())) << "nothing changed";
}

TEST_F(NxpBootLoaderTest, EveryResponseWaitsForTheHostsAcknowledgement) {
  ASSERT_EQ(loader.Send(CommandPacket(0x07, 0, {0x0B})), 0);
  ASSERT_EQ(loader.Read(2), kAck);
  ASSERT_TRUE(loader.ReadResponse());
  ASSERT_EQ(loader.Send(CommandPacket(0x07, 0, {0x0B})), 0);
  // The previous response has not been acknowledged yet, so a new command is refused.
  EXPECT_EQ(loader.Read(2), kNak) << "a command before the acknowledgement";
  ASSERT_EQ(loader.Send(kAck), 0);
  EXPECT_EQ(loader.Status(CommandPacket(0x07, 0, {0x0B})), 0u);
  ASSERT_EQ(loader.Send({0x5A, 0xA6}), 0);
  // A ping is answered even in that waiting state.
  EXPECT_EQ(loader.Read(2), (std::vector<uint8_t>{0x5A, 0xA7})) << "a ping is always answered";
}

TEST_F(NxpBootLoaderTest, EraseAnswersWhenItIsOver) {
  ASSERT_EQ(loader.Send(CommandPacket(0x02, 0, {0x800, 0x3F000, 0})), 0);
  EXPECT_EQ(loader.Read(2), kAck) << "the command is taken at once";
  clock.now += NxpBootLoader::kEraseTimePerSector * 251;
  // At 4 ms per sector, 251 sectors take 1004 ms, one sector short of the 1008 ms needed.
  EXPECT_FALSE(loader.ReadResponse()) << "252 sectors take 1008 ms";
  clock.now += NxpBootLoader::kEraseTimePerSector;
  const auto response = loader.ReadResponse();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 0u);
  const std::vector<uint8_t> flash = module.Controller().FlashBytes();
  EXPECT_TRUE(std::all_of(flash.begin() + 0x800, flash.begin() + 0x3F800,
                          [](uint8_t b) { return b == 0xFF; }));
  // Erased bytes are 0xFF; 0x3F800 is the first byte past the erased range.
  EXPECT_NE(flash[0x3F800], 0xFF) << "the calibration block is kept";
  // The first 0x800 bytes were outside the erase and still hold the boot sectors.
  EXPECT_EQ(std::vector<uint8_t>(flash.begin(), flash.begin() + 0x800), NxpBootSectors());
}

TEST_F(NxpBootLoaderTest, WriteReadBackAndExecuteTheNewApplication) {
  EraseForUpgrade();
  const std::vector<uint8_t> sectors = NxpBootSectors();
  // Only sector 0 was erased, so only its 0x400 bytes are written back.
  const std::vector<uint8_t> vectors(sectors.begin(), sectors.begin() + 0x400);
  ASSERT_EQ(loader.Write(0, vectors), 0u);
  ASSERT_EQ(loader.Write(0x800, newApplication), 0u);
  const auto back = loader.ReadBack(0x800, static_cast<uint32_t>(newApplication.size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, newApplication);
  // The configuration sector was never erased, so it still reads back as shipped.
  EXPECT_EQ(loader.ReadBack(0x400, 0x400),
            std::vector<uint8_t>(sectors.begin() + 0x400, sectors.end()))
      << "the configuration sector as the factory wrote it";

  // The write command itself is refused with status 105, so Write returns before any data phase.
  EXPECT_EQ(loader.Write(0x3F800, {0x00, 0x01}), 105u) << "the calibration, not erased";
  ASSERT_EQ(loader.Status(CommandPacket(0x04, 1, {0x2000, 4, 0})), 0u);
  ASSERT_EQ(loader.Send(Frame(0xA5, {1, 2, 3, 4, 5})), 0);
  // Four bytes were announced and five were sent.
  EXPECT_EQ(loader.Read(2), kNak) << "more data than announced";
  ASSERT_EQ(loader.Send({0x5A, 0xA6}), 0) << "a ping ends the data phase";

  ASSERT_EQ(loader.Send(CommandPacket(0x09, 0, {0x800, 0, 0x1FFFE000})), 0);
  ASSERT_EQ(loader.Read(2), kAck);
  ASSERT_TRUE(loader.ReadResponse());
  // Execute runs only after the host acknowledges the response.
  EXPECT_EQ(Version(), (std::vector<uint8_t>{})) << "not before the acknowledgement";
  ASSERT_EQ(loader.Send(kAck), 0);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{25, 2, 3, 4}));
  EXPECT_EQ(loader.Tunnel().ReadWord(0x3020), 0x0901) << "board id 9, NXP";
  EXPECT_EQ(module.Controller().BslMode(), 1) << "the line is still held";
}

TEST_F(NxpBootLoaderTest, ResetStartsTheLoaderAgain) {
  // Command 0x0B resets the controller; with the line still held, the loader starts again instead
  // of the application.
  ASSERT_EQ(loader.Status(CommandPacket(0x0B, 0, {})), 0u);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{})) << "the line is held: the loader again";
  EXPECT_EQ(loader.Status(CommandPacket(0x07, 0, {0x0B})), 0u);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{24, 7, 1, 1}));
}

TEST(NxpBootLoaderFaultTest, DropsOffTheBusMidWriteUntilTheLineChanges) {
  ManualClock clock;
  LoaderFaults faults;
  faults.dropAtProgram = 2;
  QbsModule module(NxpSettings(faults), clock.Function());
  NxpLoaderHost loader(module);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  const std::vector<uint8_t> application = BuildApplication({25, 1, 2, 3}, 1, 1, 0x400);
  // One sector needs 4 ms, so the response is not ready and Status returns nullopt without
  // acknowledging it.
  ASSERT_EQ(loader.Status(CommandPacket(0x02, 0, {0x800, 0x400, 0})), std::nullopt)
      << "the erase answers after 4 ms";
  clock.now += milliseconds(4);
  ASSERT_TRUE(loader.ReadResponse());
  ASSERT_EQ(loader.Send(kAck), 0);
  // The armed fault takes the loader off the bus during the data phase.
  EXPECT_EQ(loader.Write(0x800, application), std::nullopt);
  EXPECT_NE(loader.Send({0x5A, 0xA6}), 0) << "gone from the bus";
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  std::vector<uint8_t> version;
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, version), 0);
  // The application area holds a partial write, and the version registers read zero.
  EXPECT_EQ(version, (std::vector<uint8_t>{0, 0, 0, 0})) << "half an application does not run";

  // Changing the line brings the loader back, so the erase and write can be repeated in full.
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Send(CommandPacket(0x02, 0, {0x800, 0x400, 0})), 0);
  ASSERT_EQ(loader.Read(2), kAck);
  clock.now += milliseconds(4);
  ASSERT_TRUE(loader.ReadResponse());
  ASSERT_EQ(loader.Send(kAck), 0);
  ASSERT_EQ(loader.Write(0x800, application), 0u);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{25, 1, 2, 3}));
}

TEST(NxpBootLoaderFaultTest, ADamagedPacketIsRefusedAndAReadBackFailsOnce) {
  ManualClock clock;
  LoaderFaults faults;
  faults.corruptPacket = 1;
  faults.failingVerify = 1;
  faults.verifySkip = 1;
  QbsModule module(NxpSettings(faults), clock.Function());
  NxpLoaderHost loader(module);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Send(CommandPacket(0x07, 0, {0x0B})), 0);
  // The armed fault damages the first command packet, and the loader answers NAK.
  EXPECT_EQ(loader.Read(2), kNak) << "packet 1 damaged on the wire";
  EXPECT_EQ(loader.Status(CommandPacket(0x07, 0, {0x0B})), 0u) << "sent again";
  const std::vector<uint8_t> flash = module.Controller().FlashBytes();
  const std::vector<uint8_t> first(flash.begin() + 0x800, flash.begin() + 0x840);
  // Data packet 1 is right, packet 2 carries a wrong byte (with its CRC).
  const auto wrong = loader.ReadBack(0x800, 0x40);
  ASSERT_TRUE(wrong);
  EXPECT_NE(*wrong, first);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 32, wrong->begin()));
  // The verify fault fires once, so a second read back is correct.
  EXPECT_EQ(loader.ReadBack(0x800, 0x40), first) << "only once";
}

TEST(NxpBootLoaderStateTest, TheQbmCameraKeepsItsNewFlash) {
  TempDir temp;
  const std::vector<uint8_t> application = BuildApplication({25, 1, 2, 3}, 1, 2, 0x800);
  {
    // A real board with a state directory and no ManualClock, so time comes from the bus itself.
    auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
    auto module = FindQbsModule(*board, "/dev/video6");
    ASSERT_TRUE(module);
    NxpLoaderHost loader(*module);
    ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
    ASSERT_EQ(loader.Send(CommandPacket(0x02, 0, {0x800, 0x800, 0})), 0);
    ASSERT_EQ(loader.Read(2), kAck);
    std::optional<testing::NxpResponse> response;
    // Erasing two sectors takes time, so the response is polled up to 100 times.
    for (int tries = 0; tries < 100 && !response; ++tries) response = loader.ReadResponse();
    ASSERT_TRUE(response) << "the bus's own time lets the erase end";
    ASSERT_EQ(loader.Send(kAck), 0);
    ASSERT_EQ(loader.Write(0x800, application), 0u);
    ASSERT_EQ(loader.Status(CommandPacket(0x09, 0, {0x800, 0, 0x1FFFE000})), 0u);
  }
  const std::string flashFile = temp.Path() + "/uvc-2b03-0821-QBM000042-module.flash";
  ASSERT_TRUE(std::filesystem::exists(flashFile)) << flashFile;
  // 0x40000 bytes, the whole 256 KiB flash image.
  EXPECT_EQ(std::filesystem::file_size(flashFile), 0x40000u);
  // A new board from the same directory loads the saved flash and runs the new application.
  auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
  auto module = FindQbsModule(*board, "/dev/video6");
  testing::TunnelHost host(*module);
  std::vector<uint8_t> version;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{25, 1, 2, 3}));
  const std::vector<uint8_t> flash = module->Controller().FlashBytes();
  EXPECT_TRUE(std::equal(application.begin(), application.end(), flash.begin() + 0x800));
}

}  // namespace
}  // namespace ox::virt
