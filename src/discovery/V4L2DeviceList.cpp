#include "discovery/V4L2DeviceList.h"

#include <fcntl.h>
#include <linux/media.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace v4l2::devices {
namespace {

const char kDevDirectory[] = "/dev/";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Text of a fixed-size character field of a kernel structure, which need
// not be terminated when it is full.
template <typename Char, size_t N>
std::string FieldText(const Char (&field)[N]) {
  const char* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, N));
}

// Capabilities of an open node, or nullopt when the query fails.
std::optional<v4l2_capability> QueryCapabilities(int fd) {
  v4l2_capability capability{};
  if (ox::platform::Current().Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return std::nullopt;
  return capability;
}

bool IsCapture(const v4l2_capability& capability) {
  const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities;
  return (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

ox::platform::UniqueFd OpenNode(const std::string& path) {
  return ox::platform::UniqueFd(ox::platform::Current().Open(path, O_RDWR));
}

// The capture nodes under /dev/, unsorted.
std::vector<std::string> CaptureNodes(const std::set<std::string>& exclude) {
  auto& platform = ox::platform::Current();
  const auto entries = platform.ListDirectory(kDevDirectory);
  if (!entries) {
    throw std::runtime_error(std::string("Cannot list ") + kDevDirectory + " contents!");
  }
  static const std::regex videoNode("^video[0-9]+$");
  std::vector<std::string> nodes;
  for (const auto& name : *entries) {
    if (!std::regex_match(name, videoNode)) continue;
    const std::string path = kDevDirectory + name;
    if (exclude.count(path)) continue;
    const auto fd = OpenNode(path);
    ox::platform::PathStatus status;
    if (platform.FileStatus(fd.get(), status) != 0) continue;
    const auto capability = QueryCapabilities(fd.get());
    if (capability && IsCapture(*capability)) nodes.push_back(path);
  }
  return nodes;
}

// Bus and card of a node whose capability query failed the second time,
// from the media-device information instead; empty when that fails too.
void DescribeFromMediaInfo(int fd, std::string& bus, std::string& card) {
  media_device_info mediaInfo{};
  if (ox::platform::Current().Ioctl(fd, MEDIA_IOC_DEVICE_INFO, &mediaInfo) != 0) return;
  const std::string driver = FieldText(mediaInfo.driver);
  const std::string busInfo = FieldText(mediaInfo.bus_info);
  const std::string model = FieldText(mediaInfo.model);
  bus = busInfo.empty() ? "platform:" + driver : busInfo;
  card = model.empty() ? driver : model;
}

// The USB device a node belongs to, such as "2-1", from its sysfs "device"
// link, which names the USB interface ("../../../2-1:1.0"); empty for a node
// that is not on USB. The two root hubs of an xHCI controller share the
// controller's name, so a camera at 1-1 and one at 2-1 report the same bus
// information; this tells them apart.
std::string UsbDeviceOf(const std::string& path) {
  const std::string node = path.substr(path.find_last_of('/') + 1);
  const auto target =
      ox::platform::Current().ReadLink("/sys/class/video4linux/" + node + "/device");
  if (!target) return {};
  const std::string interface = target->substr(target->find_last_of('/') + 1);
  const size_t colon = interface.find(':');
  return colon == std::string::npos ? std::string() : interface.substr(0, colon);
}

// Compares two digit runs by value without converting them, so that runs
// of any length order correctly: fewer significant digits is smaller, and
// runs of equal length compare digit by digit. Returns <0, 0 or >0.
int CompareDigitRuns(const std::string& a, size_t aBegin, size_t aEnd, const std::string& b,
                     size_t bBegin, size_t bEnd) {
  while (aBegin < aEnd && a[aBegin] == '0') ++aBegin;
  while (bBegin < bEnd && b[bBegin] == '0') ++bBegin;
  const size_t aLength = aEnd - aBegin;
  const size_t bLength = bEnd - bBegin;
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  return a.compare(aBegin, aLength, b, bBegin, bLength);
}

size_t DigitRunEnd(const std::string& text, size_t begin) {
  while (begin < text.size() && IsDigit(text[begin])) ++begin;
  return begin;
}

}  // namespace

int openError(const std::string& path) {
  const auto fd = OpenNode(path);
  if (!fd.isValid()) return errno;
  // Asking for no buffers takes nothing from anyone, but drivers answer it
  // EBUSY while another file holds the node's stream (uvcvideo's
  // privileges, videobuf2's queue owner). Any other refusal (an output or
  // metadata node, no MMAP) says nothing about who streams.
  v4l2_requestbuffers release{};
  release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  release.memory = V4L2_MEMORY_MMAP;
  if (ox::platform::Current().Ioctl(fd.get(), VIDIOC_REQBUFS, &release) != 0 && errno == EBUSY)
    return EBUSY;
  return 0;
}

void list(std::vector<DEVICE_INFO>& devices, std::set<std::string> exclude) {
  try {
    auto nodes = CaptureNodes(exclude);
    std::sort(nodes.begin(), nodes.end(), naturalCompare);

    // Grouped by bus information and, for USB nodes, by their USB device.
    std::map<std::pair<std::string, std::string>, DEVICE_INFO> byBus;
    for (const auto& path : nodes) {
      const auto fd = OpenNode(path);
      if (!fd.isValid()) continue;
      const auto capability = QueryCapabilities(fd.get());
      if (capability && !IsCapture(*capability)) continue;

      std::string driver;
      std::string bus;
      std::string card;
      if (capability) {
        driver = FieldText(capability->driver);
        bus = FieldText(capability->bus_info);
        card = FieldText(capability->card);
      } else {
        DescribeFromMediaInfo(fd.get(), bus, card);
      }
      if (bus.empty() || card.empty()) continue;

      const auto key = std::make_pair(bus, UsbDeviceOf(path));
      auto known = byBus.find(key);
      if (known != byBus.end()) {
        known->second.devices.push_back(path);
      } else {
        byBus.emplace(key, DEVICE_INFO{card, bus, driver, {path}});
      }
    }
    for (auto& entry : byBus) devices.push_back(std::move(entry.second));
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("v4l2 device list error: {}", error.what());
  }
}

bool naturalCompare(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const size_t aEnd = DigitRunEnd(a, i);
      const size_t bEnd = DigitRunEnd(b, j);
      const int order = CompareDigitRuns(a, i, aEnd, b, j, bEnd);
      if (order != 0) return order < 0;
      i = aEnd;
      j = bEnd;
      continue;
    }
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  return a.size() < b.size();
}

}  // namespace v4l2::devices
