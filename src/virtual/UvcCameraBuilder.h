// Builds one UVC camera on the board: its USB device and interfaces in
// sysfs, its video and metadata nodes in /dev and /sys/class/video4linux,
// and the simulated devices behind the nodes.
#pragma once

#include <string>
#include <vector>

#include "virtual/BoardDescription.h"
#include "virtual/UsbLayout.h"

namespace ox::virt {

class VirtualPlatform;

// The /dev/videoN numbers of one streaming interface; metadata -1 for none.
struct UvcNodeNumbers {
  int capture = 0;
  int metadata = -1;
};

// Gives every camera its node numbers: the numbers a camera names are
// kept for it, the others take the lowest free number in board order, a
// capture node first and its metadata node next. Throws std::runtime_error
// when two cameras name the same number.
std::vector<std::vector<UvcNodeNumbers>> AssignVideoNodes(
    const std::vector<UvcCameraDescription>& cameras);

// Throws std::runtime_error when a path cannot be created.
void AddUvcCamera(VirtualPlatform& board, UsbLayout& usb, const UvcCameraDescription& camera,
                  const std::vector<UvcNodeNumbers>& nodes, uint32_t kernelVersion,
                  const std::string& stateFolder);

}  // namespace ox::virt
