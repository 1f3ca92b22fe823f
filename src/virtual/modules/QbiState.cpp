/*
 * Turns a QbiIspState into keyed text and back, for the device-state store. Encoding writes the
 * magic line and then the seven keyed lines in a fixed order. Decoding passes kMagic and kLines to
 * ReadStateText, which hands each key and its words to DecodeLine. The per-key readers refuse
 * numbers the ISP never holds: boot polls above kBootPolls, GO polls above kGoPolls, and pages
 * above 0xFF.
 */
#include "virtual/modules/QbiState.h"

#include <sstream>

#include "virtual/modules/StateText.h"

namespace ox::virt {
namespace {

// Line by line, each key once: "isp <reg>=<value>...", "sensor
// <reg>=<value>..." (four hexadecimal digits each), "sensor-standby 0|1",
// "isp-reset 0|1", "boot <stage> <error> <polls left>", "port <page> <GO
// polls left> <addressed register, or 65536 for none>", "window
// <page:reg>=<value>..." (page and register six hexadecimal digits, value
// eight).
constexpr const char* kMagic = "qbi-module 1";
// The seven keys are isp, sensor, sensor-standby, isp-reset, boot, port and window.
constexpr size_t kLines = 7;
// This is one past any 16-bit register, so it stands for addressed = -1 in a field that is read as
// unsigned.
constexpr unsigned kNoAddress = 0x10000;

bool Flag(const std::vector<std::string>& words, bool& flag) {
  unsigned value = 0;
  // The limit of 1 lets only 0 or 1 through.
  if (words.size() != 1 || !ReadStateNumber(words[0], 1, value)) return false;
  flag = value != 0;
  return true;
}

bool Window(const std::vector<std::string>& words, std::map<uint32_t, uint32_t>& window) {
  for (const std::string& word : words) {
    // Each word must be exactly 15 characters: six hex digits, '=', eight hex digits. For example,
    // "29e00c=00000042" sets key 0x29E00C (page 0x29, register 0xE00C) to 0x42. A repeated key
    // keeps its last value.
    if (word.size() != 15 || word[6] != '=' || !IsHexText(word.substr(0, 6)) ||
        !IsHexText(word.substr(7)))
      return false;
    window[static_cast<uint32_t>(std::stoul(word.substr(0, 6), nullptr, 16))] =
        static_cast<uint32_t>(std::stoul(word.substr(7), nullptr, 16));
  }
  return true;
}

bool DecodeLine(const std::string& key, const std::vector<std::string>& words, QbiIspState& s) {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  if (key == "isp" || key == "sensor")
    return ReadRegisterWords(words, key == "isp" ? s.isp : s.sensor);
  if (key == "sensor-standby") return Flag(words, s.sensorStandby);
  if (key == "isp-reset") return Flag(words, s.inReset);
  if (key == "window") return Window(words, s.port.registers);
  // Only boot and port are left, and both take exactly three numbers. Any other key fails at the
  // end.
  if (words.size() != 3) return false;
  if (key == "boot") {
    if (!ReadStateNumber(words[0], 0xFFFF, a) || !ReadStateNumber(words[1], 0xFFFF, b) ||
        !ReadStateNumber(words[2], QbiIsp::kBootPolls, c))
      return false;
    s.bootStage = static_cast<uint16_t>(a);
    s.bootError = static_cast<uint16_t>(b);
    s.bootPolls = static_cast<int>(c);
    return true;
  }
  if (key == "port") {
    if (!ReadStateNumber(words[0], 0xFF, a) ||
        !ReadStateNumber(words[1], SensorPortMaster::kGoPolls, b) ||
        !ReadStateNumber(words[2], kNoAddress, c))
      return false;
    s.port.page = a;
    s.port.goPolls = static_cast<int>(b);
    // 65536 decodes back to -1, meaning no address phase has been recorded.
    s.port.addressed = c == kNoAddress ? -1 : static_cast<int32_t>(c);
    return true;
  }
  return false;
}

}  // namespace

std::string EncodeQbiState(const QbiIspState& s) {
  std::ostringstream text;
  text << kMagic << "\n";
  text << "isp" << RegisterWords(s.isp) << "\n";
  text << "sensor" << RegisterWords(s.sensor) << "\n";
  text << "sensor-standby " << (s.sensorStandby ? 1 : 0) << "\n";
  text << "isp-reset " << (s.inReset ? 1 : 0) << "\n";
  text << "boot " << s.bootStage << " " << s.bootError << " " << s.bootPolls << "\n";
  text << "port " << s.port.page << " " << s.port.goPolls << " "
       << (s.port.addressed < 0 ? kNoAddress : static_cast<unsigned>(s.port.addressed)) << "\n";
  text << "window";
  // Each entry is 16 characters plus the terminator. Keys fit in six digits because the page never
  // exceeds 0xFF.
  char entry[24];
  for (const auto& [key, value] : s.port.registers) {
    std::snprintf(entry, sizeof entry, " %06x=%08x", key, value);
    text << entry;
  }
  text << "\n";
  return text.str();
}

bool DecodeQbiState(const std::string& text, QbiIspState& state, std::string& reason) {
  return ReadStateText(
      text, kMagic, kLines,
      [&](const std::string& key, const std::vector<std::string>& words) {
        return DecodeLine(key, words, state);
      },
      reason);
}

}  // namespace ox::virt
