#include "virtual/modules/ModuleState.h"

#include <cstdio>
#include <sstream>

namespace ox::virt {
namespace {

// Line by line: "controls <hex>", "profile <hex>", "isp <reg>=<value>...",
// "sensor <reg>=<value>...", "sensor-standby 0|1", "bsl <n>",
// "imu <control> <self-test>".
constexpr const char* kMagic = "qbs-module 1";

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

bool Bytes(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    char extra = 0;
    if (std::sscanf(text.substr(i, 2).c_str(), "%2x%c", &value, &extra) != 1) return false;
    bytes.push_back(static_cast<uint8_t>(value));
  }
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

bool Registers(std::istringstream& words, std::map<uint16_t, uint16_t>& registers) {
  std::string word;
  while (words >> word) {
    unsigned address = 0;
    unsigned value = 0;
    char extra = 0;
    if (std::sscanf(word.c_str(), "%4x=%4x%c", &address, &value, &extra) != 2) return false;
    registers[static_cast<uint16_t>(address)] = static_cast<uint16_t>(value);
  }
  return true;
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
  return text.str();
}

bool DecodeSnapshot(const std::string& text, ModuleSnapshot& s, std::string& reason) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kMagic) {
    reason = "not a module state";
    return false;
  }
  int seen = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    bool good = true;
    if (key == "controls" || key == "profile") {
      std::string hex;
      std::vector<uint8_t> bytes;
      words >> hex;
      good = Bytes(hex, bytes);
      if (key == "controls") {
        s.controls = bytes;
      } else if ((good = good && bytes.size() == s.profile.size())) {
        std::copy(bytes.begin(), bytes.end(), s.profile.begin());
      }
    } else if (key == "isp" || key == "sensor") {
      good = Registers(words, key == "isp" ? s.isp : s.sensor);
    } else if (key == "sensor-standby" || key == "bsl" || key == "imu") {
      unsigned first = 0;
      unsigned second = 0;
      good = static_cast<bool>(words >> first) && (key != "imu" || words >> second);
      if (key == "sensor-standby") s.sensorStandby = first != 0;
      if (key == "bsl") s.bslMode = static_cast<uint8_t>(first);
      if (key == "imu") {
        s.imuControl = static_cast<uint16_t>(first);
        s.imuSelfTest = static_cast<uint8_t>(second);
      }
    } else {
      good = false;
    }
    if (!good) {
      reason = "unreadable module state line \"" + line + "\"";
      return false;
    }
    ++seen;
  }
  if (seen != 7) {
    reason = "incomplete module state";
    return false;
  }
  return true;
}

}  // namespace ox::virt
