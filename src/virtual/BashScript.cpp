/*
 * Answers exactly one bash script, the libcamera probe, the way the board's tools would. RunBash
 * checks that the arguments are "bash -c SCRIPT". ProbeWords strips the trailing "&>/dev/null" and
 * any leading NAME=value assignments, then splits the rest with SplitCommand. The resulting words
 * are compared position by position with a template whose empty slots hold the time-out and the
 * camera-name property. The camera name is resolved to an I2C client through its of_node link and
 * that client's sensor links are enabled; the board's clock then advances by the time-out before
 * status 124 is returned.
 */
#include "virtual/BashScript.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>

#include "virtual/BoardCommands.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/media/LibcameraLinks.h"

namespace ox::virt {
namespace {

using platform::CommandResult;

constexpr char kDiscardAll[] = " &>/dev/null";
constexpr char kCameraName[] = "camera-name=";
constexpr char kDeviceTreeRoot[] = "/sys/firmware/devicetree";
// The status timeout returns when it had to stop the command.
constexpr int kTimedOut = 124;

CommandResult Unsupported(const std::string& script) {
  std::fprintf(stderr, "OrvaneSDK virtual board: bash runs only the libcamera probe, not \"%s\"\n",
               script.c_str());
  // 127 is the shell's status for a command it cannot find.
  return Exit(127);
}

// The words of the probe without its leading variable assignments and its
// final redirection; nullopt when the script is anything else.
std::optional<std::vector<std::string>> ProbeWords(std::string script) {
  const std::string discard = kDiscardAll;
  if (script.size() <= discard.size() ||
      script.compare(script.size() - discard.size(), discard.size(), discard) != 0)
    return std::nullopt;
  script.erase(script.size() - discard.size());
  // Values may hold only letters, digits, underscores and dots, so "GST_DEBUG=0 " is removed; a
  // quoted value stays in place, and SplitCommand then refuses the '=' in the first word.
  static const std::regex kAssignment(R"(^[A-Za-z_][A-Za-z0-9_]*=[A-Za-z0-9_.]* +)");
  std::smatch match;
  while (std::regex_search(script, match, kAssignment)) script.erase(0, match.length());
  return SplitCommand(script);
}

// The I2C client whose of_node leads to the device-tree node `name`, or
// nullopt.
std::optional<std::string> CameraClient(VirtualPlatform& board, const std::string& name) {
  for (const std::string& client :
       board.ListDirectory("/sys/bus/i2c/devices").value_or(std::vector<std::string>{})) {
    const std::optional<std::string> node =
        board.RealPath("/sys/bus/i2c/devices/" + client + "/of_node");
    // The of_node target must equal kDeviceTreeRoot followed by the name exactly; the first listed
    // client that matches is returned.
    if (node && *node == kDeviceTreeRoot + name) return client;
  }
  return std::nullopt;
}

std::optional<std::chrono::nanoseconds> Duration(const std::string& text) {
  // Up to six integer digits and nine fractional digits, which is nanosecond resolution; a unit
  // suffix such as "5s" is refused. "2.5" gives 2500000000 ns.
  static const std::regex kSeconds(R"(^[0-9]{1,6}(\.[0-9]{1,9})?$)");
  if (!std::regex_match(text, kSeconds)) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<int64_t>(std::stod(text) * 1e9));
}

}  // namespace

platform::CommandResult RunBash(VirtualPlatform& board, const std::vector<std::string>& words) {
  if (words.size() != 3 || words[1] != "-c") return Unsupported("bash with other arguments");
  const std::optional<std::vector<std::string>> probe = ProbeWords(words[2]);
  // Empty entries mark the varying words: index 1 is the time-out and index 4 the camera-name
  // property. Every other word must match exactly.
  const std::vector<std::string> expected = {"timeout", "",  "gst-launch-1.0", "libcamerasrc",
                                             "",        "!", "fakesink",       "silent=true"};
  if (!probe || probe->size() != expected.size()) return Unsupported(words[2]);
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!expected[i].empty() && (*probe)[i] != expected[i]) return Unsupported(words[2]);
  }
  const std::optional<std::chrono::nanoseconds> limit = Duration((*probe)[1]);
  const std::string& property = (*probe)[4];
  // rfind with position 0 tests for the "camera-name=" prefix.
  if (!limit || property.rfind(kCameraName, 0) != 0) return Unsupported(words[2]);
  const std::optional<std::string> client =
      CameraClient(board, property.substr(sizeof kCameraName - 1));
  // An unknown camera or links that cannot be enabled fail at once with status 1, without waiting.
  if (!client || !EnableSensorLinks(board, *client)) return Exit(1);
  board.SleepFor(*limit);
  return Exit(kTimedOut);
}

}  // namespace ox::virt
