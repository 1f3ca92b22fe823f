// Scan of the board's V4L2 capture nodes, grouped by the bus they hang on.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace v4l2::devices {

// One V4L2 device: every capture node that shares a bus (and, on USB, the
// USB device).
struct DEVICE_INFO {
  std::string card;
  std::string busInfo;  // the grouping key, with the USB device in sysfs
  std::string driver;
  std::vector<std::string> devices;  // node paths in natural order
};

// Fills `devices` with the capture devices under /dev/, in ascending order of
// bus, leaving out the nodes in `exclude`. Errors are logged; `devices` keeps
// what was found before them.
void list(std::vector<DEVICE_INFO>& devices, std::set<std::string> exclude);

// Why the scan cannot open the node at `path`, which it then leaves out
// without a word: 0 when it can, otherwise the system's errno (ENOENT: no
// such path; EACCES: the user may not open it; EBUSY: another file streams
// from it).
int openError(const std::string& path);

// Orders node paths so that digit runs compare by value: /dev/video2 sorts
// before /dev/video10; equal numbers written with leading zeros sort by
// total length.
bool naturalCompare(const std::string& a, const std::string& b);

}  // namespace v4l2::devices
