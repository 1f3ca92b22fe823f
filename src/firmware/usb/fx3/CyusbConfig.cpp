/*
 * Parses the cyusb configuration text line by line and collects every line it cannot read in
 * badLines instead of failing. ParseCyusbConfig tracks whether it is inside the "<VPD>" block.
 * Inside the block, each line goes to DeviceLine. Outside it, a line is tried as LogFile and then
 * as PIDFile through Setting.
 */
#include "firmware/usb/fx3/CyusbConfig.h"

#include <cstdlib>
#include <sstream>

namespace ox::firmware::fx3 {
namespace {

constexpr size_t kMaxLine = 119;
constexpr size_t kMaxDescription = 30;
constexpr size_t kMaxPath = 255;

// The value after `key` and one blank, "=" or tab; false when the line
// does not start that way.
bool Setting(const std::string& line, const char* key, std::string& value) {
  const std::string prefix = key;
  // The size check makes sure a character follows the key, so "LogFile" with nothing after it
  // fails here. A longer key such as "LogFileX" fails at the separator test below.
  if (line.compare(0, prefix.size(), prefix) != 0 || line.size() <= prefix.size()) return false;
  const char separator = line[prefix.size()];
  if (separator != ' ' && separator != '=' && separator != '\t') return false;
  // Skips the whole run of blanks, "=" and tabs, so "LogFile = /tmp/x" yields "/tmp/x". The value
  // is cut at 255 characters.
  const size_t start = line.find_first_not_of(" =\t", prefix.size());
  value = start == std::string::npos ? "" : line.substr(start, kMaxPath);
  return true;
}

bool HexId(const std::string& word, uint16_t& id) {
  if (word.empty() || word.size() > 4) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, 16);
  // Rejects words with characters that are not hex digits, such as "04B4x". The four-character
  // limit above keeps the cast to 16 bits from losing digits.
  if (*end != '\0') return false;
  id = static_cast<uint16_t>(value);
  return true;
}

bool DeviceLine(const std::string& line, CyusbDevice& device) {
  std::istringstream words(line);
  std::string vendor, product;
  if (!(words >> vendor >> product) || !HexId(vendor, device.vendorId) ||
      !HexId(product, device.productId)) {
    return false;
  }
  std::string rest;
  std::getline(words, rest);
  const size_t start = rest.find_first_not_of(" \t");
  device.description = start == std::string::npos ? "" : rest.substr(start, kMaxDescription);
  return true;
}

}  // namespace

CyusbConfig ParseCyusbConfig(const std::string& text) {
  CyusbConfig config;
  std::istringstream lines(text);
  std::string line;
  bool inList = false;
  while (std::getline(lines, line)) {
    // Drops a trailing carriage return so files with CRLF line endings parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // An overlong line is recorded cut to 119 characters and never parsed, even inside the device
    // list.
    if (line.size() > kMaxLine) {
      config.badLines.push_back(line.substr(0, kMaxLine));
      continue;
    }
    if (inList) {
      CyusbDevice device;
      if (line.compare(0, 6, "</VPD>") == 0) {
        inList = false;
      } else if (!DeviceLine(line, device)) {
        config.badLines.push_back(line);
      } else if (config.devices.size() < CyusbConfig::kMaxDevices) {
        config.devices.push_back(device);
      }
      continue;
    }
    if (line.compare(0, 5, "<VPD>") == 0) {
      inList = true;
    } else if (!Setting(line, "LogFile", config.logFile) &&
               !Setting(line, "PIDFile", config.pidFile)) {
      config.badLines.push_back(line);
    }
  }
  return config;
}

}  // namespace ox::firmware::fx3
