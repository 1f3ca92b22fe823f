/*
 * Registers one V4L2 class device on the simulated platform, in a fixed order. The sysfs directory
 * comes first, then its attribute files, then the device, subsystem, class and /sys/dev/char
 * links. The /dev character node comes last. Any failing step throws and stops the remaining
 * steps.
 */
#include "virtual/Video4LinuxNode.h"

#include <cstring>
#include <stdexcept>

#include "virtual/PathTree.h"
#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

// A nonzero result is taken as an errno value, and the exception names the path that failed.
void Check(int error, const std::string& path) {
  if (error != 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
}

}  // namespace

void AddVideo4LinuxNode(VirtualPlatform& board, const std::string& parentDirectory,
                        const std::string& node, unsigned minor, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& attributes,
                        std::shared_ptr<CharDevice> device) {
  // With minor 2 this gives "81:2", used both for the dev file and for the /sys/dev/char link
  // name.
  const std::string numbers = std::to_string(kVideo4LinuxMajor) + ":" + std::to_string(minor);
  const std::string dir = parentDirectory + "/video4linux/" + node;
  Check(board.AddDirectory(dir), dir);
  // The name file always comes first, then the caller's attributes, then dev and uevent.
  std::vector<std::pair<std::string, std::string>> files = {{"name", name + "\n"}};
  files.insert(files.end(), attributes.begin(), attributes.end());
  files.emplace_back("dev", numbers + "\n");
  files.emplace_back("uevent", "MAJOR=" + std::to_string(kVideo4LinuxMajor) +
                                   "\nMINOR=" + std::to_string(minor) + "\nDEVNAME=" + node + "\n");
  for (const auto& [file, content] : files)
    Check(board.AddFile(dir + "/" + file, content), dir + "/" + file);
  const std::pair<std::string, std::string> links[] = {
      {dir + "/device", RelativeLink(dir, parentDirectory)},
      {dir + "/subsystem", RelativeLink(dir, "/sys/class/video4linux")},
      {"/sys/class/video4linux/" + node, RelativeLink("/sys/class/video4linux", dir)},
      {"/sys/dev/char/" + numbers, RelativeLink("/sys/dev/char", dir)}};
  for (const auto& [link, target] : links) Check(board.AddLink(link, target), link);
  Check(board.AddCharDevice("/dev/" + node, kVideo4LinuxMajor, minor, std::move(device)),
        "/dev/" + node);
}

}  // namespace ox::virt
