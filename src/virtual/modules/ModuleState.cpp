#include "virtual/modules/ModuleState.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace ox::virt {
namespace {

// Line by line, each key once: "controls <144 bytes in hex>", "profile <80
// bytes in hex>", "isp <reg>=<value>...", "sensor <reg>=<value>..." (four
// hexadecimal digits each), "sensor-standby 0|1", "bsl 0|1",
// "imu <control 0..65535> <self-test 0..15>", "loader <running 0|1>
// <unlocked 0|1> <flash generation>".
constexpr const char* kMagic = "qbs-module 2";
constexpr size_t kLines = 8;

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

bool IsHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Exactly `count` bytes as hexadecimal pairs.
bool Bytes(const std::string& text, size_t count, std::vector<uint8_t>& bytes) {
  if (text.size() != 2 * count || !IsHex(text)) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return true;
}

// A decimal number of at most `most`.
bool Number(const std::string& text, unsigned long most, unsigned& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long number = std::stoul(text);
  if (number > most) return false;
  value = static_cast<unsigned>(number);
  return true;
}

std::string Registers(const std::map<uint16_t, uint16_t>& registers) {
  std::string text;
  char entry[16];
  for (const auto& [address, value] : registers) {
    std::snprintf(entry, sizeof entry, " %04x=%04x", address, value);
    text += entry;
  }
  return text;
}

// "aaaa=vvvv": a 16-bit register address and its 16-bit value, four
// hexadecimal digits each, as EncodeSnapshot writes them.
bool Registers(const std::vector<std::string>& words, std::map<uint16_t, uint16_t>& registers) {
  for (const std::string& word : words) {
    if (word.size() != 9 || word[4] != '=' || !IsHex(word.substr(0, 4)) || !IsHex(word.substr(5)))
      return false;
    registers[static_cast<uint16_t>(std::stoul(word.substr(0, 4), nullptr, 16))] =
        static_cast<uint16_t>(std::stoul(word.substr(5), nullptr, 16));
  }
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
    std::vector<uint8_t> bytes;
    if (words.size() != 1 || !Bytes(words[0], s.profile.size(), bytes)) return false;
    std::copy(bytes.begin(), bytes.end(), s.profile.begin());
    return true;
  }
  if (key == "isp" || key == "sensor") return Registers(words, key == "isp" ? s.isp : s.sensor);
  if (key == "sensor-standby") {
    if (words.size() != 1 || !Number(words[0], 1, first)) return false;
    s.sensorStandby = first != 0;
    return true;
  }
  if (key == "bsl") {
    if (words.size() != 1 || !Number(words[0], ModuleSnapshot::kMaxBslMode, first)) return false;
    s.bslMode = static_cast<uint8_t>(first);
    return true;
  }
  if (key == "imu") {
    if (words.size() != 2 || !Number(words[0], 0xFFFF, first) ||
        !Number(words[1], ModuleSnapshot::kMaxImuSelfTest, second))
      return false;
    s.imuControl = static_cast<uint16_t>(first);
    s.imuSelfTest = static_cast<uint8_t>(second);
    return true;
  }
  if (key == "loader") {
    unsigned unlocked = 0;
    if (words.size() != 3 || !Number(words[0], 1, first) || !Number(words[1], 1, unlocked) ||
        words[2].empty() || words[2].size() > 19 ||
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
  text << "isp" << Registers(s.isp) << "\n";
  text << "sensor" << Registers(s.sensor) << "\n";
  text << "sensor-standby " << (s.sensorStandby ? 1 : 0) << "\n";
  text << "bsl " << unsigned{s.bslMode} << "\n";
  text << "imu " << s.imuControl << " " << unsigned{s.imuSelfTest} << "\n";
  text << "loader " << (s.loaderRunning ? 1 : 0) << " " << (s.loaderUnlocked ? 1 : 0) << " "
       << s.flashGeneration << "\n";
  return text.str();
}

bool DecodeSnapshot(const std::string& text, ModuleSnapshot& s, std::string& reason) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kMagic) {
    reason = "not a module state";
    return false;
  }
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    const std::vector<std::string> values{std::istream_iterator<std::string>(words),
                                          std::istream_iterator<std::string>()};
    if (!seen.insert(key).second || !DecodeLine(key, values, s)) {
      reason = "unreadable module state line \"" + line.substr(0, 80) + "\"";
      return false;
    }
  }
  if (seen.size() != kLines) {
    reason = "incomplete module state";
    return false;
  }
  return true;
}

}  // namespace ox::virt
