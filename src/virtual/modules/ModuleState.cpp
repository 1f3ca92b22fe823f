/*
 * Converts a ModuleSnapshot into the line-per-key text of the device-state store and back again.
 * EncodeSnapshot writes the magic line and then one line per snapshot field, in a fixed order.
 * DecodeSnapshot passes the text, the magic and the line count to the shared state-text reader,
 * with DecodeLine as the callback for each line. DecodeLine checks each value's word count, length
 * and range before it stores the value, so a line this version would not write is refused rather
 * than cut short.
 */
#include "virtual/modules/ModuleState.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "virtual/modules/StateText.h"

namespace ox::virt {
namespace {

// Line by line, each key once: "controls <144 bytes in hex>", "profile <80
// bytes in hex>", "isp <reg>=<value>...", "sensor <reg>=<value>..." (four
// hexadecimal digits each), "sensor-standby 0|1", "bsl 0|1",
// "imu <control 0..65535> <self-test 0..15>", "loader <running 0|1>
// <unlocked 0|1> <flash generation>".
constexpr const char* kMagic = "qbs-module 2";
// The eight keyed lines that EncodeSnapshot writes after the magic line, one for each key
// DecodeLine accepts.
constexpr size_t kLines = 8;

// Writes lowercase two-digit pairs with no separator, so {0x0A, 0xFF} becomes "0aff"; `pair` holds
// the two digits and snprintf's terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

// Exactly `count` bytes as hexadecimal pairs.
bool Bytes(const std::string& text, size_t count, std::vector<uint8_t>& bytes) {
  // The output is cleared only after the length and digit checks pass, so a refused text leaves
  // `bytes` as it was. With count 2, "0aff" gives {0x0A, 0xFF}, while "0af" fails the length test.
  if (text.size() != 2 * count || !IsHexText(text)) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return true;
}

// One line's value words into the snapshot; false for words this version
// does not write or values the module never holds.
bool DecodeLine(const std::string& key, const std::vector<std::string>& words, ModuleSnapshot& s) {
  unsigned first = 0;
  unsigned second = 0;
  if (key == "controls")
    return words.size() == 1 && Bytes(words[0], ModuleSnapshot::kControlBytes, s.controls);
  if (key == "profile") {
    // Decoded into a temporary because the profile is a fixed-size array; the copy happens only
    // after every byte has parsed.
    std::vector<uint8_t> bytes;
    if (words.size() != 1 || !Bytes(words[0], s.profile.size(), bytes)) return false;
    std::copy(bytes.begin(), bytes.end(), s.profile.begin());
    return true;
  }
  if (key == "isp" || key == "sensor")
    return ReadRegisterWords(words, key == "isp" ? s.isp : s.sensor);
  if (key == "sensor-standby") {
    if (words.size() != 1 || !ReadStateNumber(words[0], 1, first)) return false;
    s.sensorStandby = first != 0;
    return true;
  }
  if (key == "bsl") {
    if (words.size() != 1 || !ReadStateNumber(words[0], ModuleSnapshot::kMaxBslMode, first))
      return false;
    s.bslMode = static_cast<uint8_t>(first);
    return true;
  }
  if (key == "imu") {
    if (words.size() != 2 || !ReadStateNumber(words[0], 0xFFFF, first) ||
        !ReadStateNumber(words[1], ModuleSnapshot::kMaxImuSelfTest, second))
      return false;
    s.imuControl = static_cast<uint16_t>(first);
    s.imuSelfTest = static_cast<uint8_t>(second);
    return true;
  }
  if (key == "loader") {
    unsigned unlocked = 0;
    // The generation must be one to nineteen decimal digits, so std::stoull never sees a sign or
    // blank and cannot overflow: the largest such word, 9999999999999999999, is below 2^64.
    if (words.size() != 3 || !ReadStateNumber(words[0], 1, first) ||
        !ReadStateNumber(words[1], 1, unlocked) || words[2].empty() || words[2].size() > 19 ||
        words[2].find_first_not_of("0123456789") != std::string::npos)
      return false;
    s.loaderRunning = first != 0;
    s.loaderUnlocked = unlocked != 0;
    s.flashGeneration = std::stoull(words[2]);
    return true;
  }
  return false;
}

}  // namespace

std::string EncodeSnapshot(const ModuleSnapshot& s) {
  std::ostringstream text;
  text << kMagic << "\n";
  text << "controls " << Hex(s.controls.data(), s.controls.size()) << "\n";
  text << "profile " << Hex(s.profile.data(), s.profile.size()) << "\n";
  text << "isp" << RegisterWords(s.isp) << "\n";
  text << "sensor" << RegisterWords(s.sensor) << "\n";
  text << "sensor-standby " << (s.sensorStandby ? 1 : 0) << "\n";
  // Widened to unsigned so the stream prints a number, not a character; the self-test value below
  // is widened for the same reason.
  text << "bsl " << unsigned{s.bslMode} << "\n";
  text << "imu " << s.imuControl << " " << unsigned{s.imuSelfTest} << "\n";
  text << "loader " << (s.loaderRunning ? 1 : 0) << " " << (s.loaderUnlocked ? 1 : 0) << " "
       << s.flashGeneration << "\n";
  return text.str();
}

bool DecodeSnapshot(const std::string& text, ModuleSnapshot& s, std::string& reason) {
  return ReadStateText(
      text, kMagic, kLines,
      [&](const std::string& key, const std::vector<std::string>& words) {
        return DecodeLine(key, words, s);
      },
      reason);
}

}  // namespace ox::virt
