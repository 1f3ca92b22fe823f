/*
 * Builds a VirtualPlatform from a BoardDescription in a fixed order: the kernel skeleton, USB
 * cameras, I2C buses, media devices, the board file's raw paths and removals, and last its faults.
 * Every helper reports failure by throwing runtime_error through Check. BuildBoard catches that
 * and turns it into its error string, so a build stops at the first failure and leaves the
 * platform partly built. Because removals run after the devices exist, a board file can take away
 * paths that the builders created. Faults are armed only once every path exists.
 */
#include "virtual/BoardBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "virtual/UvcCameraBuilder.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/i2c/I2cBusBuilder.h"
#include "virtual/media/MediaGraphBuilder.h"

namespace ox::virt {
namespace {

void Check(int error, const std::string& what) {
  // A nonzero errno code becomes an exception whose text reads "what: " followed by strerror's
  // message.
  if (error != 0) throw std::runtime_error(what + ": " + std::strerror(error));
}

// The kernel's version code (KERNEL_VERSION) of a release such as 6.6.23.
uint32_t VersionCode(const std::string& release) {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  // Fields sscanf cannot read stay 0, so "6.6" gives patch 0.
  std::sscanf(release.c_str(), "%u.%u.%u", &major, &minor, &patch);
  // Major and minor keep their low 8 bits and patch is capped at 255; 6.6.23 gives 6<<16 | 6<<8 |
  // 23 = 0x060617.
  return (major & 0xff) << 16 | (minor & 0xff) << 8 | std::min(patch, 255u);
}

void AddSkeleton(VirtualPlatform& platform, const BoardDescription& board) {
  for (const char* dir :
       {"/dev", "/etc", "/sys/devices", "/sys/class/video4linux", "/sys/bus/usb/devices",
        "/sys/bus/usb/drivers/uvcvideo", "/sys/dev/char", "/proc/sys/kernel"}) {
    Check(platform.AddDirectory(dir), std::string("cannot create ") + dir);
  }
  Check(platform.AddFile("/proc/sys/kernel/osrelease", board.kernelRelease + "\n"),
        "cannot create /proc/sys/kernel/osrelease");
  // Without compatible strings no device tree is created, and neither
  // /sys/firmware/devicetree/base nor /proc/device-tree exists.
  if (board.compatible.empty()) return;
  // A device-tree property: NUL-terminated strings, no newline.
  std::string compatible;
  // Each entry is followed by '\0', so {"a", "b"} becomes "a\0b\0".
  for (const std::string& entry : board.compatible) compatible += entry + '\0';
  Check(platform.AddDirectory("/sys/firmware/devicetree/base"),
        "cannot create /sys/firmware/devicetree/base");
  Check(platform.AddFile("/sys/firmware/devicetree/base/compatible", compatible),
        "cannot create /sys/firmware/devicetree/base/compatible");
  Check(platform.AddLink("/proc/device-tree", "/sys/firmware/devicetree/base"),
        "cannot create /proc/device-tree");
}

void AddRawPaths(VirtualPlatform& platform, const BoardDescription& board) {
  for (size_t i = 0; i < board.paths.size(); ++i) {
    const RawPath& raw = board.paths[i];
    int error = 0;
    switch (raw.type) {
      case RawPath::EntryType::Directory: error = platform.AddDirectory(raw.path); break;
      case RawPath::EntryType::File:
        error = platform.AddFile(raw.path, raw.text, raw.writable);
        break;
      case RawPath::EntryType::Link: error = platform.AddLink(raw.path, raw.text); break;
      case RawPath::EntryType::CharDevice:
        error = platform.AddCharDevice(raw.path, raw.major, raw.minor, nullptr);
        break;
    }
    // Names the entry's index and board-file line so a failing entry can be found in the file.
    Check(error, "paths[" + std::to_string(i) + "] (line " + std::to_string(raw.line) +
                     "): cannot create " + raw.path);
  }
  // Removals run only after every raw path has been added.
  for (const std::string& path : board.removals)
    Check(platform.RemovePath(path), "remove: " + path);
}

void ArmFaults(VirtualPlatform& platform, const FaultDescription& faults) {
  for (const auto& listing : faults.unlistable) {
    Check(platform.DenyListing(listing.path, listing.error), "faults.unlistable: " + listing.path);
  }
  for (const auto& opening : faults.unopenable) {
    Check(platform.DenyOpening(opening.path, opening.error), "faults.unopenable: " + opening.path);
  }
  for (const std::string& path : faults.vanished)
    Check(platform.MakeVanish(path), "faults.vanished: " + path);
  for (const auto& ioctls : faults.failingIoctls) {
    Check(platform.FailNextIoctls(ioctls.device, ioctls.count, ioctls.error, ioctls.request),
          "faults.failing-ioctls: " + ioctls.device);
  }
}

}  // namespace

bool BuildBoard(BoardDescription board, const std::string& stateFolder, VirtualPlatform& platform,
                std::string& error) {
  try {
    AddSkeleton(platform, board);
    UsbLayout::Place(board.cameras);
    // nodes[i] holds the capture and metadata node numbers of camera i, one entry per streaming
    // interface.
    const auto nodes = AssignVideoNodes(board.cameras);
    UsbLayout usb(platform, board.usbController, board.kernelRelease);
    for (size_t i = 0; i < board.cameras.size(); ++i) {
      AddUvcCamera(platform, usb, board.cameras[i], nodes[i], VersionCode(board.kernelRelease),
                   stateFolder);
    }
    // Every video node number the USB cameras took, passed to AddMediaDevices. A negative metadata
    // number means the camera has no metadata node.
    std::set<int> videoNodes;
    for (const auto& camera : nodes) {
      for (const UvcNodeNumbers& numbers : camera) {
        videoNodes.insert(numbers.capture);
        if (numbers.metadata >= 0) videoNodes.insert(numbers.metadata);
      }
    }
    // Sensor sub-devices hang from the I2C clients the buses register.
    AddI2cBuses(platform, board.i2cBuses, stateFolder);
    AddMediaDevices(platform, board.mediaDevices, videoNodes, VersionCode(board.kernelRelease),
                    stateFolder);
    // Raw paths and removals come after all generated devices, so they act on the finished tree.
    AddRawPaths(platform, board);
    ArmFaults(platform, board.faults);
    return true;
  } catch (const std::runtime_error& failure) {
    error = failure.what();
    return false;
  }
}

}  // namespace ox::virt
