// Module firmware upgrades of the built-in board's maker cameras, in board
// time, through each bridge's I2C tunnel (bus at 400 kHz): the QBS module's
// TI loader and the QBM module's NXP loader. Each is set against the least
// its protocol needs, which is every packet, acknowledgement and response
// crossing the wire once (each byte nine clocks, each message its address
// byte) plus the waits the loader protocol requires. The ratio shows what
// the client adds: register phases of its reads, the mode checks, waits of
// its own. It must stay at or below 1.10.
#include <orvanesdk/OrvaneSDK.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "firmware/ImageFile.h"
#include "formats/ModuleFirmwareImage.h"
#include "platform/Platform.h"
#include "virtual/Board.h"
#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/QbsModule.h"

namespace {

constexpr double kBusHz = 400000;
constexpr double kClocksPerByte = 9;

struct Least {
  uint64_t bytes = 0;
  double waits = 0;
};

// --- TI: 1 s after the erase, 300 ms + 100 ms around each verification ---
constexpr size_t kChunk = 128;
constexpr uint32_t kVerifyPiece = 0x10000;
// Packet framing: header, length (2), CRC (4).
constexpr size_t kFrame = 7;
constexpr size_t kStatusFrame = kFrame + 2;        // 3B, status
constexpr size_t kVerificationFrame = kFrame + 5;  // 32, CRC
constexpr double kEraseWait = 1.0;
constexpr double kVerifyWaits = 0.3 + 0.1;

// One write of a packet, its acknowledgement and its response, each read
// whole without a register phase; each message adds its address byte.
uint64_t Exchange(size_t core, size_t responseFrame) {
  return (1 + kFrame + core) + (1 + 1) + (responseFrame ? 1 + responseFrame : 0);
}

Least LeastForTi(const ox::formats::ModuleFirmwareImage& image) {
  Least least;
  least.bytes += Exchange(1, 0);              // connection
  least.bytes += Exchange(33, kStatusFrame);  // unlock
  least.bytes += Exchange(9, kStatusFrame);   // erase
  least.waits += kEraseWait;
  for (const auto* section : {&image.control, &image.bootdata}) {
    for (uint32_t done = 0; done < section->length; done += kChunk) {
      const size_t chunk = std::min<size_t>(kChunk, section->length - done);
      least.bytes += Exchange(5 + chunk, kStatusFrame);
    }
  }
  // The control section is checked twice, the boot data in pieces.
  size_t verifications = 2;
  for (uint32_t done = 0; done < image.bootdata.length; done += kVerifyPiece) ++verifications;
  least.bytes += verifications * Exchange(9, kVerificationFrame);
  least.waits += verifications * kVerifyWaits;
  least.bytes += (1 + kFrame + 1);  // start application
  return least;
}

// --- NXP: 1 ms between a packet and its acknowledgement, 2 s after an erase ---
constexpr size_t kNxpPacket = 32;    // the largest payload the loader reports
constexpr size_t kNxpFrame = 6;      // 0x5A, type, length (2), CRC (2)
constexpr size_t kNxpAck = 2;        // 0x5A 0xA1
constexpr size_t kNxpResponse = 18;  // frame and 12 bytes
constexpr double kNxpPacketWait = 0.001;
constexpr double kNxpEraseWait = 2.0;

// A command with its acknowledgement, response and the host's
// acknowledgement of it; each message adds its address byte.
void NxpCommand(Least& least, size_t payload) {
  least.bytes += (1 + kNxpFrame + payload) + (1 + kNxpAck) + (1 + kNxpResponse) + (1 + kNxpAck);
  least.waits += kNxpPacketWait;
}

// The final response of a data phase and the host's acknowledgement.
void NxpDataPhaseEnd(Least& least) {
  least.bytes += (1 + kNxpResponse) + (1 + kNxpAck);
}

void NxpWrite(Least& least, uint32_t length) {
  NxpCommand(least, 16);
  for (uint32_t done = 0; done < length; done += kNxpPacket) {
    const size_t chunk = std::min<size_t>(kNxpPacket, length - done);
    least.bytes += (1 + kNxpFrame + chunk) + (1 + kNxpAck);
    least.waits += kNxpPacketWait;
  }
  NxpDataPhaseEnd(least);
}

void NxpRead(Least& least, uint32_t length) {
  NxpCommand(least, 16);
  for (uint32_t done = 0; done < length; done += kNxpPacket) {
    const size_t chunk = std::min<size_t>(kNxpPacket, length - done);
    least.bytes += (1 + kNxpFrame + chunk) + (1 + kNxpAck);
  }
  NxpDataPhaseEnd(least);
}

Least LeastForNxp(const ox::formats::ModuleFirmwareImage& image) {
  Least least;
  least.bytes += (1 + 2) + (1 + 2) + (1 + 8);  // ping and its answer
  least.waits += kNxpPacketWait;
  for (int property = 0; property < 3; ++property) NxpCommand(least, 8);
  // The first block and the application area are erased, each followed by
  // a read of 256 bytes that shows the loader answers again.
  for (int erase = 0; erase < 2; ++erase) {
    NxpCommand(least, 16);
    least.waits += kNxpEraseWait;
    NxpRead(least, 256);
  }
  NxpWrite(least, 0x400);
  NxpWrite(least, image.control.length - 0x800);
  NxpRead(least, image.control.length);
  NxpWrite(least, image.bootdata.length);
  NxpRead(least, image.bootdata.length);
  NxpCommand(least, 16);  // execute
  return least;
}

struct Upgrade {
  const char* title;
  const char* node;
  const char* image;
  Least (*least)(const ox::formats::ModuleFirmwareImage&);
};

}  // namespace

// The ratio of one upgrade, or a negative number after saying why it failed.
double MeasureUpgrade(ox::virt::VirtualPlatform& board, const Upgrade& upgrade) {
  const std::string path = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + upgrade.image;
  std::vector<uint8_t> bytes;
  ox::formats::ModuleFirmwareImage image;
  if (!ox::firmware::ReadImageFile(path, bytes) ||
      ox::formats::ParseModuleFirmwareImage(bytes, image) != ox::formats::ModuleImageFault::None) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  int index = -1;
  const std::string suffix = std::string("(") + upgrade.node + ")";
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].find(suffix) != std::string::npos) index = static_cast<int>(i);
  }
  auto camera = OxInitialCameraDevice(index);
  auto module = ox::virt::FindQbsModule(board, upgrade.node);
  if (!camera || !module || OxOpen(camera) != 0) {
    std::fprintf(stderr, "no maker camera at %s\n", upgrade.node);
    return -1;
  }
  auto& platform = ox::platform::Current();
  const auto start = platform.MonotonicNow();
  const uint64_t wireBefore = module->Bus().BytesOnWire();
  const int result = OxUpgradeSensorFW(camera, path, {});
  const double elapsed = std::chrono::duration<double>(platform.MonotonicNow() - start).count();
  const uint64_t wire = module->Bus().BytesOnWire() - wireBefore;
  OxClose(camera);
  if (result != 0) {
    std::fprintf(stderr, "%s upgrade failed: %d\n", upgrade.title, result);
    return -1;
  }
  const Least least = upgrade.least(image);
  const double leastTime = least.bytes * kClocksPerByte / kBusHz + least.waits;
  const double wireTime = wire * kClocksPerByte / kBusHz;
  std::printf("%s (%s): control %u bytes, boot data %u bytes\n", upgrade.title, upgrade.node,
              image.control.length, image.bootdata.length);
  std::printf("  board time of the upgrade:   %8.3f s (%llu bytes on the wire, %.3f s of them)\n",
              elapsed, static_cast<unsigned long long>(wire), wireTime);
  std::printf("  least the protocol needs:    %8.3f s (%llu bytes, %.3f s of waits)\n", leastTime,
              static_cast<unsigned long long>(least.bytes), least.waits);
  std::printf("  waits beyond the required:   %8.3f s\n", elapsed - wireTime - least.waits);
  const double ratio = elapsed / leastTime;
  std::printf("  ratio (at most 1.10):        %8.3f\n", ratio);
  return ratio;
}

int main() {
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  auto owned = ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{});
  auto* board = owned.get();
  ox::platform::Install(std::move(owned));
  OxSetLogLevel(OX_LOG_LEVEL_WARN);
  const Upgrade upgrades[] = {
      {"TI loader", "/dev/video2", ox::virt::kSampleFirmwareImage, LeastForTi},
      {"NXP loader", "/dev/video6", ox::virt::kSampleNxpFirmwareImage, LeastForNxp},
  };
  int status = 0;
  for (const Upgrade& upgrade : upgrades) {
    const double ratio = MeasureUpgrade(*board, upgrade);
    if (ratio < 0) return 1;
    if (ratio > 1.10) status = 2;
  }
  return status;
}
