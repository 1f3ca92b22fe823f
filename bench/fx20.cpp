// Throughput of the FX20 image CRC and of the Intel HEX reader.
//
// The CRC over 16 MiB (the largest FPGA bitstream) three ways in one run:
// the library's Crc (four bytes per step, falling back to single bytes for
// a step that meets one of the variant's altered table entries), the
// one-look-up-per-byte loop that defines the variant, and zlib's crc32 (a
// different CRC: the speed a linear CRC reaches). Reported as MB/s and as
// ratios to the byte loop; the library's result must equal the byte loop's
// on every input measured. The HEX reader is measured on 512 KiB of
// firmware as 16-byte records (what objcopy writes), in MB of HEX text per
// second.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BestTime.h"
#include "formats/Crc.h"
#include "formats/IntelHex.h"

namespace {

using ox::formats::Crc;
using ox::formats::CrcKind;

constexpr int kRounds = 7;

double BestSeconds(const std::function<void()>& work) {
  return BestSecondsPerRun(kRounds, 1, work);
}

double MegabytesPerSecond(size_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1e6 / seconds;
}

// HEX text of `data` at address 0, 16 bytes a record, with an extended
// linear address record at each 64 KiB.
std::string HexText(const std::vector<uint8_t>& data) {
  std::string text;
  char line[64];
  for (size_t at = 0; at < data.size(); at += 16) {
    if (at % 0x10000 == 0) {
      const unsigned upper = static_cast<unsigned>(at >> 16);
      const unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\n", upper, (0x100 - sum % 0x100) & 0xFF);
      text += line;
    }
    const size_t count = std::min<size_t>(16, data.size() - at);
    unsigned sum = static_cast<unsigned>(count + (at >> 8 & 0xFF) + (at & 0xFF));
    std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count),
                  static_cast<unsigned>(at & 0xFFFF));
    text += line;
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "%02X", data[at + i]);
      text += line;
      sum += data[at + i];
    }
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - sum % 0x100) & 0xFF);
    text += line;
  }
  return text + ":00000001FF\n";
}

}  // namespace

int main() {
  std::mt19937 random(20);
  std::vector<uint8_t> data(size_t{16} << 20);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());

  // Exact on every input: random data, runs of single values (which keep
  // meeting the same entries), and every length up to 64 of each.
  bool exact = true;
  std::vector<std::vector<uint8_t>> checks = {data};
  for (const uint8_t value : {0x00, 0x0A, 0x90, 0xFF}) checks.emplace_back(size_t{1} << 20, value);
  for (size_t length = 0; length <= 64; ++length)
    checks.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
  for (const auto& input : checks) {
    exact &= ox::formats::ComputeCrc(CrcKind::Fx20Image32, input) ==
             Crc(CrcKind::Fx20Image32).UpdateByteByByte(input).Value();
  }

  volatile uint32_t sink = 0;
  const double library =
      BestSeconds([&] { sink = ox::formats::ComputeCrc(CrcKind::Fx20Image32, data); });
  const double byteLoop =
      BestSeconds([&] { sink = Crc(CrcKind::Fx20Image32).UpdateByteByByte(data).Value(); });
  const double zlib =
      BestSeconds([&] { sink = static_cast<uint32_t>(crc32(0, data.data(), data.size())); });

  std::printf("FX20 image CRC over 16 MiB (best of %d):\n", kRounds);
  std::printf("  byte-at-a-time loop   %8.1f MB/s\n", MegabytesPerSecond(data.size(), byteLoop));
  std::printf("  library (Crc)         %8.1f MB/s  %.2fx the byte loop, %s\n",
              MegabytesPerSecond(data.size(), library), byteLoop / library,
              exact ? "exact on every input checked" : "WRONG RESULT");
  std::printf("  zlib crc32            %8.1f MB/s  %.2fx the byte loop (another CRC)\n",
              MegabytesPerSecond(data.size(), zlib), byteLoop / zlib);

  std::vector<uint8_t> firmware(data.begin(), data.begin() + 0x80000);
  const std::string hex = HexText(firmware);
  std::vector<uint8_t> parsed;
  const double hexSeconds =
      BestSeconds([&] { ox::formats::ParseIntelHex(hex, firmware.size(), parsed); });
  const bool sameBytes = parsed == firmware;
  std::printf("Intel HEX: %zu bytes of text for 512 KiB: %.1f MB/s of text%s\n", hex.size(),
              MegabytesPerSecond(hex.size(), hexSeconds), sameBytes ? "" : " WRONG RESULT");
  return exact && sameBytes ? 0 : 1;
}
