// The TI ROM loader of the module controller, byte by byte through the
// bridge's tunnel: entering it, the packet checks, the password, erase,
// program, verify, start application, and the faults a board file arms.
#include "virtual/modules/TiBootLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/LoaderHost.h"
#include "virtual/modules/ModuleFirmware.h"

namespace ox::virt {
namespace {

using testing::Command;
using testing::LoaderHost;
using testing::ManualClock;
using testing::Packet;
using testing::Unlock;

constexpr uint32_t kApplicationEnd = 0x1F7FF;  // the last byte below the calibration block

class TiBootLoaderTest : public ::testing::Test {
 protected:
  // With no argument, the loader faults stay at their defaults.
  static ModuleSettings Settings(const LoaderFaults& faults = {}) {
    ModuleSettings settings;
    settings.faults.loader = faults;
    return settings;
  }

  // Setting byte 12 to 1 enters the loader only on a change from 0 to 1, as the start test shows.
  void EnterLoader() { ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0); }

  // Unlocks, erases the application area and programs `application` at 0.
  void Reprogram(const std::vector<uint8_t>& application) {
    ASSERT_EQ(loader.Status(Unlock()), 0);
    ASSERT_EQ(loader.Status(Command(0x23, 0, kApplicationEnd)), 0);
    ASSERT_EQ(loader.Program(0, application), 0);
  }

  // Reads the application version at 0x3000, which fails with -EPIPE while the loader owns the
  // address.
  std::vector<uint8_t> Version() {
    std::vector<uint8_t> out;
    EXPECT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, out), 0);
    return out;
  }

  // Members initialise in order, so clock must precede module and module must precede loader.
  ManualClock clock;
  QbsModule module{Settings(), clock.Function()};
  LoaderHost loader{module};
  const std::vector<uint8_t> newApplication = BuildApplication({25, 1, 2, 3}, 0, 0x07, 0x1234);
};

// 0xCBF43926 is the standard CRC-32 of "123456789". A packet is 0x80, the core length as two
// little-endian bytes, the core, then the CRC of the core, low byte first: 0x5B2151E2 goes out as
// E2 51 21 5B.
TEST(LoaderCrcTest, IsTheComplementOfTheZlibCrc) {
  const uint8_t start[] = {0x40};
  EXPECT_EQ(LoaderCrc(start, 1), 0x5B2151E2u);
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(LoaderCrc(digits, sizeof digits), ~0xCBF43926u);
  EXPECT_EQ(Packet({0x40}), (std::vector<uint8_t>{0x80, 0x01, 0x00, 0x40, 0xE2, 0x51, 0x21, 0x5B}));
}

TEST_F(TiBootLoaderTest, LoaderLineHandsTheAddressToTheLoader) {
  // Mode reads the one-byte register 0xBB: -1 while the application holds the address, 0x51 in the
  // loader.
  EXPECT_EQ(loader.Mode(), -1) << "the application has no one-byte register 0xBB";
  EnterLoader();
  EXPECT_EQ(loader.Mode(), 0x51);
  std::vector<uint8_t> out;
  EXPECT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, out), -EPIPE) << "application registers";
  EXPECT_EQ(loader.Tunnel().Read(0x48, 1, 0xBB, 2, out), -EPIPE) << "the mode is one byte";

  // Nothing is queued before a packet; the connection packet has only its
  // acknowledgement.
  EXPECT_EQ(loader.Tunnel().Read(0x48, 2, 0x8001, 1, out), -EPIPE);
  const testing::LoaderAnswer answer = loader.Exchange(Packet({0x12}), false);
  EXPECT_EQ(answer.sent, 0);
  EXPECT_EQ(answer.acknowledgement, 0);
  EXPECT_EQ(loader.Tunnel().Read(0x48, 2, 0x8001, 1, out), -EPIPE) << "nothing after it";

  // Dropping the line to 0 hands the address back to the factory application.
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{24, 7, 1, 1})) << "the factory application again";
}

struct PacketCase {
  const char* name;
  std::vector<uint8_t> packet;
  uint8_t acknowledgement;
};

std::vector<uint8_t> Damaged(std::vector<uint8_t> packet, size_t at, uint8_t value) {
  packet[at] = value;
  return packet;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> packet) {
  packet.pop_back();
  return packet;
}

TEST_F(TiBootLoaderTest, PacketsFailingTheirChecksAreAcknowledgedWithTheirError) {
  const std::vector<uint8_t> connect = Packet({0x12});
  // In the connect packet byte 4 is the first CRC byte, and byte 10 of the unlock packet lies
  // inside its core, so both fail the CRC with 0x52. The other cases get 0x51 for the header, 0x53
  // for a zero length and 0x54 for too few bytes.
  const PacketCase cases[] = {
      {"good packet", connect, 0x00},
      {"bad CRC", Damaged(connect, 4, connect[4] ^ 0x01), 0x52},
      {"bad core byte", Damaged(Packet(Unlock()), 10, 0x00), 0x52},
      {"bad header", Damaged(connect, 0, 0x81), 0x51},
      {"core length zero", {0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0x53},
      {"length beyond the bytes", Damaged(connect, 1, 0x02), 0x54},
      {"a byte missing", Truncated(Packet(Unlock())), 0x54},
  };
  EnterLoader();
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoaderAnswer answer = loader.Exchange(c.packet, false);
    EXPECT_EQ(answer.sent, 0) << "the bytes themselves are acknowledged on the bus";
    EXPECT_EQ(answer.acknowledgement, c.acknowledgement);
  }
}

struct CommandCase {
  const char* name;
  std::vector<uint8_t> core;
  int status;
};

// The unlock core minus its last password byte, one short of the length the loader takes.
std::vector<uint8_t> ShortUnlock() {
  std::vector<uint8_t> core = Unlock();
  core.pop_back();
  return core;
}

// The cases run in order on one session, so the locked answers must come before the password and
// the range checks after it. Unlock's core is a command byte and 32 password bytes, and index 32
// is the last of them.
TEST_F(TiBootLoaderTest, CommandsAnswerTheirStatus) {
  std::vector<uint8_t> wrongPassword = Unlock();
  wrongPassword[32] = 0xFE;
  // The codes are 0x04 locked, 0x05 wrong password, 0x07 unknown or malformed, 0x06 outside the
  // flash or a reversed range, and 0x01 programming over bytes not erased to 0xFF.
  const CommandCase cases[] = {
      {"erase while locked", Command(0x23, 0, 0x3FF), 0x04},
      {"program while locked", Command(0x20, 0, std::vector<uint8_t>{1}), 0x04},
      {"wrong password", wrongPassword, 0x05},
      {"still locked", Command(0x23, 0, 0x3FF), 0x04},
      {"unknown command", {0x99}, 0x07},
      {"unlock of the wrong length", ShortUnlock(), 0x07},
      {"password", Unlock(), 0x00},
      {"erase past the flash", Command(0x23, 0x1FF00, 0x20000), 0x06},
      {"erase backwards", Command(0x23, 0x400, 0x3FF), 0x06},
      {"program past the flash", Command(0x20, 0x1FFFF, std::vector<uint8_t>{1, 2}), 0x06},
      {"program without data", Command(0x20, 0, std::vector<uint8_t>{}), 0x07},
      {"program over bytes not erased", Command(0x20, 0, std::vector<uint8_t>{0xFF}), 0x01},
      {"erase a range", Command(0x23, 0x10, 0x1F), 0x00},
  };
  // The refused commands change nothing, so the only difference expected is 0x10–0x1F, sixteen
  // bytes set to 0xFF.
  const std::vector<uint8_t> before = module.Controller().FlashBytes();
  EnterLoader();
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loader.Status(c.core), c.status);
  }
  std::vector<uint8_t> expected = before;
  std::fill(expected.begin() + 0x10, expected.begin() + 0x20, 0xFF);
  EXPECT_EQ(module.Controller().FlashBytes(), expected) << "only the erased range changed";
}

TEST_F(TiBootLoaderTest, ProgramVerifyAndStartTheNewApplication) {
  EnterLoader();
  Reprogram(newApplication);
  const std::vector<uint8_t> flash = module.Controller().FlashBytes();
  EXPECT_TRUE(std::equal(newApplication.begin(), newApplication.end(), flash.begin()));
  // The erase stopped at kApplicationEnd, so the flash past the application reads 0xFF while
  // kCalibrationAddress keeps its bytes.
  EXPECT_EQ(flash[newApplication.size()], 0xFF) << "erased beyond the application";
  EXPECT_NE(flash[kCalibrationAddress], 0xFF) << "the calibration block was not in the range";

  EXPECT_EQ(loader.Verify(0, static_cast<uint32_t>(newApplication.size())),
            LoaderCrc(newApplication.data(), newApplication.size()));
  const std::vector<uint8_t> erased(0x100, 0xFF);
  // Verify returns the loader's CRC of a range, and 0x100 erased bytes match the CRC of 0x100
  // bytes of 0xFF.
  EXPECT_EQ(loader.Verify(0x10000, 0x100), LoaderCrc(erased.data(), erased.size()));
  // 0x1FF00 + 0x101 runs one byte past the last flash address, 0x1FFFF.
  EXPECT_EQ(loader.Verify(0x1FF00, 0x101), std::nullopt) << "past the flash";

  EXPECT_EQ(loader.Send(Packet({0x40})), 0) << "nothing to read: the application starts";
  EXPECT_EQ(loader.Mode(), -1) << "the application owns the address again";
  EXPECT_EQ(Version(), (std::vector<uint8_t>{25, 1, 2, 3}));
  EXPECT_EQ(loader.Tunnel().ReadWord(0x3020), 0x0700) << "board id 7, TI";
  EXPECT_EQ(loader.Tunnel().ReadWord(0x4800), 1920) << "intrinsics from the calibration block";

  // The line still reads 1: setting it again is no change; 0 then 1 is.
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  EXPECT_EQ(loader.Mode(), -1);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{25, 1, 2, 3}));
  EnterLoader();
  EXPECT_EQ(loader.Mode(), 0x51);
  // Each entry to the loader starts a locked session, so the erase is refused with 0x04.
  EXPECT_EQ(loader.Status(Command(0x23, 0, 0x3FF)), 0x04) << "a new loader session is locked";
}

// Flipping the last byte makes the application fail its check, so once the line drops, the
// version, board id and intrinsics registers all read 0.
TEST_F(TiBootLoaderTest, AnApplicationThatDoesNotCheckOutDoesNotRun) {
  EnterLoader();
  std::vector<uint8_t> broken = newApplication;
  broken.back() ^= 0x01;
  Reprogram(broken);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  EXPECT_EQ(Version(), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(loader.Tunnel().ReadWord(0x3020), 0x0000);
  EXPECT_EQ(loader.Tunnel().ReadWord(0x4800), 0x0000);
}

TEST_F(TiBootLoaderTest, RawReadsTakeTheAnswerAsWell) {
  // A MIPI host reads the answer without a register phase.
  EnterLoader();
  // The packet goes straight to the controller, and a one-byte read then takes the
  // acknowledgement.
  std::vector<I2cMessage> packet{{false, Packet(Unlock())}};
  ASSERT_TRUE(module.Controller().Transfer(packet));
  std::vector<I2cMessage> read{{true, std::vector<uint8_t>(1)}};
  ASSERT_TRUE(module.Controller().Transfer(read));
  EXPECT_EQ(read[0].data[0], 0x00);
  // The nine-byte answer is 0x80, two length bytes, the two-byte core and four CRC bytes.
  read[0].data.assign(9, 0);
  ASSERT_TRUE(module.Controller().Transfer(read));
  EXPECT_EQ(LoaderHost::Core(read[0].data), (std::vector<uint8_t>{0x3B, 0x00}));
  read[0].data.assign(1, 0);
  EXPECT_FALSE(module.Controller().Transfer(read)) << "the answer is used up";
}

// Each fault of the board file, and the loader working again afterwards.
TEST(TiBootLoaderFaultTest, DropsOffTheBusMidProgramUntilTheLineChanges) {
  ManualClock clock;
  LoaderFaults faults;
  faults.dropAtProgram = 2;
  ModuleSettings settings;
  settings.faults.loader = faults;
  QbsModule module(settings, clock.Function());
  LoaderHost loader(module);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Status(Unlock()), 0);
  ASSERT_EQ(loader.Status(Command(0x23, 0, kApplicationEnd)), 0);
  const std::vector<uint8_t> application = BuildApplication({25, 1, 2, 3}, 0, 1, 0x400);
  EXPECT_EQ(loader.Program(0, application), -1);
  EXPECT_EQ(loader.Mode(), -1) << "gone from the bus";
  // The line already reads 1, so setting 1 is no change and the loader does not return. 0 and then
  // 1 is needed.
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  EXPECT_EQ(loader.Mode(), -1) << "the line did not change";
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  std::vector<uint8_t> version;
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{0, 0, 0, 0})) << "half an application does not run";

  // The fault is spent: the new session must unlock again, and the same application then programs
  // and runs.
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Status(Unlock()), 0);
  ASSERT_EQ(loader.Status(Command(0x23, 0, kApplicationEnd)), 0);
  ASSERT_EQ(loader.Program(0, application), 0);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 0), 0);
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{25, 1, 2, 3}));
}

struct FaultCase {
  const char* name;
  LoaderFaults faults;
  // Status of a good unlock, then of two good verifications.
  int unlock;
  bool firstVerifyRight;
  bool secondVerifyRight;
  int secondUnlock;
};

// The arguments are the packet to corrupt, the number of unlocks to refuse, the number of
// verifications that fail, and how many pass before they do.
LoaderFaults Faults(int corrupt, int refuse, int failing, int skip) {
  LoaderFaults faults;
  faults.corruptPacket = corrupt;
  faults.refusePassword = refuse;
  faults.failingVerify = failing;
  faults.verifySkip = skip;
  return faults;
}

// Each case builds its own module, so no fault carries over. The second unlock and the third
// verification show the loader working again once the fault is spent.
TEST(TiBootLoaderFaultTest, FaultsOfTheBoardFileAnswerAsArmed) {
  const FaultCase cases[] = {
      {"no fault", {}, 0, true, true, 0},
      {"corrupt first packet: bad CRC, not a status", Faults(1, 0, 0, 0), -1, true, true, 0},
      {"refuse the password once", Faults(0, 1, 0, 0), 0x05, true, true, 0},
      {"a verification fails once", Faults(0, 0, 1, 0), 0, false, true, 0},
      {"the second verification fails", Faults(0, 0, 1, 1), 0, true, false, 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    ModuleSettings settings;
    settings.faults.loader = c.faults;
    QbsModule module(settings, clock.Function());
    LoaderHost loader(module);
    ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
    // A corrupted first packet gives -1 rather than a status byte.
    EXPECT_EQ(loader.Status(Unlock()), c.unlock);
    EXPECT_EQ(loader.Status(Unlock()), c.secondUnlock) << "recovered";
    const std::vector<uint8_t> flash = module.Controller().FlashBytes();
    // The expected CRC is taken from the first 0x100 bytes of the flash as it stands.
    const uint32_t crc = LoaderCrc(flash.data(), 0x100);
    EXPECT_EQ(loader.Verify(0, 0x100) == crc, c.firstVerifyRight);
    EXPECT_EQ(loader.Verify(0, 0x100) == crc, c.secondVerifyRight);
    EXPECT_EQ(loader.Verify(0, 0x100), crc) << "recovered";
  }
}

// At 100 kHz a clock is 10 µs, so nine clocks make 90 µs per byte. Two address bytes, two register
// bytes and four data bytes give 8 × 90 = 720 µs.
TEST(I2cBusTimingTest, EveryByteOnTheWireTakesNineClocks) {
  ManualClock clock;
  ModuleSettings settings;
  QbsModule module(settings, clock.Function());
  module.Bus().SetTiming(100000, [&clock](std::chrono::nanoseconds time) { clock.now += time; });
  testing::TunnelHost host(module);
  std::vector<uint8_t> out;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, out), 0);
  // Two messages (two address bytes), two register bytes, four data bytes.
  EXPECT_EQ(clock.now, std::chrono::microseconds(8 * 90));
  EXPECT_EQ(module.Bus().BytesOnWire(), 8u);
  clock.now = {};
  // Only the unanswered address byte goes out: one byte, 90 µs.
  ASSERT_EQ(host.Read(0x33, 1, 0x00, 1, out), -EPIPE);
  EXPECT_EQ(clock.now, std::chrono::microseconds(90)) << "an address nobody answers";
}

// The password is the bytes 0x00 to 0x1F, and the fault numbers count packets in the order the
// loader receives them.
TEST(LoaderBoardKeysTest, SetThePasswordTheBusSpeedAndTheFaults) {
  std::string error;
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: QBS loader
    module:
      loader-password: 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
      bus-speed: 100000
      faults:
        loader-refuse-password: 1
        loader-corrupt-packet: 4
        loader-failing-verify: {count: 1, skip: 1}
        loader-drop-at-program: 1
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  auto module = FindQbsModule(*board, "/dev/video0");
  ASSERT_TRUE(module);
  LoaderHost loader(*module);
  const auto before = board->MonotonicNow();
  EXPECT_EQ(loader.Mode(), -1);
  EXPECT_EQ(board->MonotonicNow() - before, std::chrono::microseconds(360))
      << "two messages of one byte (the application refuses them): four bytes at 100 kHz";

  std::vector<uint8_t> password = Unlock();
  // Bytes 1–32 of the core take the board's password.
  for (uint8_t i = 0; i < 32; ++i) password[1 + i] = i;
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  EXPECT_EQ(loader.Status(password), 0x05) << "packet 1: refused";
  EXPECT_EQ(loader.Status(Unlock()), 0x05) << "packet 2: the default password is not this one";
  EXPECT_EQ(loader.Status(password), 0x00) << "packet 3";
  // Packet 4 arrives damaged and is acknowledged with 0x52, the same code a bad CRC gets above.
  EXPECT_EQ(loader.Exchange(Packet({0x12}), false).acknowledgement, 0x52) << "packet 4: damaged";
  const std::optional<uint32_t> right = loader.Verify(0, 0x40);
  ASSERT_TRUE(right);
  // With count 1 and skip 1, the first verification passes, the second returns the complement of
  // the right CRC, and the third passes again.
  EXPECT_EQ(loader.Verify(0, 0x40), ~*right) << "the second verification";
  EXPECT_EQ(loader.Verify(0, 0x40), right);
  // loader-drop-at-program 1 takes the loader off the bus at the first program packet.
  EXPECT_EQ(loader.Program(0x10000, {0x00}), -1) << "the first program packet: off the bus";
  EXPECT_EQ(loader.Mode(), -1);
}

// Each block is a separate board over one state directory, as successive processes would be.
TEST(LoaderStateTest, FlashAndTheLoaderSessionOutliveTheBoard) {
  TempDir temp;
  const std::vector<uint8_t> application = BuildApplication({25, 1, 2, 3}, 0, 1, 0x800);
  {
    auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
    LoaderHost loader(*FindQbsModule(*board, "/dev/video2"));
    ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
    ASSERT_EQ(loader.Status(Unlock()), 0);
  }
  {
    // The next process finds the loader unlocked.
    auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
    LoaderHost loader(*FindQbsModule(*board, "/dev/video2"));
    // Neither the line nor the unlock is repeated, because the loader session, unlocked, was
    // restored from the directory.
    ASSERT_EQ(loader.Status(Command(0x23, 0, kApplicationEnd)), 0);
    ASSERT_EQ(loader.Program(0, application), 0);
    ASSERT_EQ(loader.Send(Packet({0x40})), 0);
  }
  // The flash file is named after the module's device and holds the full 0x20000 bytes.
  const std::string flashFile = temp.Path() + "/uvc-2b03-0c31-ABC123456-module.flash";
  ASSERT_EQ(std::filesystem::file_size(flashFile), 0x20000u);
  auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
  auto module = FindQbsModule(*board, "/dev/video2");
  testing::TunnelHost host(*module);
  std::vector<uint8_t> version;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{25, 1, 2, 3}));
  const std::vector<uint8_t> flash = module->Controller().FlashBytes();
  EXPECT_TRUE(std::equal(application.begin(), application.end(), flash.begin()));
  EXPECT_EQ(flash[application.size()], 0xFF);

  // The other module of the board keeps its factory flash.
  auto other = FindQbsModule(*board, "/dev/video6");
  testing::TunnelHost otherHost(*other);
  ASSERT_EQ(otherHost.Read(0x48, 2, 0x3000, 4, version), 0);
  // The other module keeps its own factory version, 24.7.1.0.
  EXPECT_EQ(version, (std::vector<uint8_t>{24, 7, 1, 0}));
}

// A 17-byte file is reported with its size and ignored, and the module runs from factory flash.
TEST(LoaderStateTest, AFlashFileOfAnotherSizeIsReportedAndTheFactoryFlashServes) {
  TempDir temp;
  const std::string flashFile = temp.Path() + "/uvc-2b03-0c31-ABC123456-module.flash";
  std::ofstream(flashFile) << "not a flash image";
  ::testing::internal::CaptureStderr();
  auto board = LoadDefaultBoard(BoardOptions{temp.Path()});
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("flash file " + flashFile + " holds 17 bytes, not 131072"),
            std::string::npos)
      << messages;
  auto module = FindQbsModule(*board, "/dev/video2");
  testing::TunnelHost host(*module);
  std::vector<uint8_t> version;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{24, 7, 1, 1}));

  // The first change of the flash writes the whole of it.
  LoaderHost loader(*module);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Status(Unlock()), 0);
  // This erase is the first change, and it rewrites the whole file from the flash as it then
  // stands.
  ASSERT_EQ(loader.Status(Command(0x23, 0x1FC00, 0x1FFFF)), 0);
  ASSERT_EQ(std::filesystem::file_size(flashFile), 0x20000u);
  std::ifstream file(flashFile, std::ios::binary);
  const std::vector<uint8_t> kept{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
  EXPECT_EQ(kept, module->Controller().FlashBytes());
}

// The default board's bus has 2.5 µs clocks, so 9 × 2.5 = 22.5 µs per byte and 180 µs for eight
// bytes, all on the board's monotonic clock.
TEST(LoaderStateTest, TheBoardsBusTakesBoardTime) {
  auto board = LoadDefaultBoard(BoardOptions{});
  auto module = FindQbsModule(*board, "/dev/video2");
  testing::TunnelHost host(*module);
  const auto before = board->MonotonicNow();
  std::vector<uint8_t> version;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, version), 0);
  // Eight bytes at 400 kHz, nine clocks each.
  EXPECT_EQ(board->MonotonicNow() - before, std::chrono::nanoseconds(180000));
}

}  // namespace
}  // namespace ox::virt
