/*
 * Builds the board's camera records: USB cameras from the V4L2 capture nodes on every scan, and
 * MIPI cameras through the enumerators once. The constructor probes libcamerasrc, makes the V4L2
 * enumerator and runs the first scan. Each later EnumPlatformCameraDevices drops the USB records,
 * scans USB again and copies the whole list out. MIPI records found earlier therefore stay ahead
 * of the fresh USB records.
 */
#include "discovery/PlatformCameraListLinux.h"

#include <gst/gst.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

#include "discovery/InterfaceNamedProducts.h"
#include "discovery/V4L2DeviceList.h"
#include "discovery/VideoIndex.h"
#include "discovery/mipi/OxMIPIEnumeratorLibcam.h"
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace {

// Configuration sections that count as product families; a "products" list in any other section
// matches nothing.
constexpr std::pair<const char*, OX_CAMERA_PRODUCT_TYPE> kProductSections[] = {
    {"QBI", OX_CAMERA_PRODUCT_I},
    {"QBS", OX_CAMERA_PRODUCT_S},
    {"QBM", OX_CAMERA_PRODUCT_M},
};

// The first line of a system file, or nullopt when it cannot be read.
std::optional<std::string> FirstLine(const std::string& path) {
  auto content = ox::platform::Current().ReadFile(path);
  if (!content) return std::nullopt;
  // With no newline, the whole content is the line.
  return content->substr(0, content->find('\n'));
}

// A USB id file: four hexadecimal digits. 0 when the file is missing or
// holds anything else.
uint16_t ReadUsbId(const std::string& path) {
  const auto text = FirstLine(path);
  if (!text || text->empty()) return 0;
  unsigned value = 0;
  const char* end = text->data() + text->size();
  // Read as plain base 16: "046d" gives 0x046D. "0x046d" stops at the "x" and "10000" exceeds 16
  // bits, so both give 0.
  const auto [stop, error] = std::from_chars(text->data(), end, value, 16);
  if (error != std::errc() || stop != end || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

}  // namespace

MIPIEnumeratorFactories DefaultMIPIEnumerators() {
  return {
      [](const OxConfigMap& config) { return std::make_unique<OxMIPIEnumeratorV4L2>(config); },
      [] { return std::make_unique<OxMIPIEnumeratorLibcam>(); },
  };
}

PlatformCameraListLinux::PlatformCameraListLinux(const OxConfigMap& config,
                                                 MIPIEnumeratorFactories factories)
    : config(config), factories(std::move(factories)) {
  // libcameraAvailable and v4l2Enumerator must be set before the scan, which reads both. The
  // members are used here rather than the parameters because `factories` has been moved from.
  libcameraAvailable = CheckLibcamera();
  v4l2Enumerator = this->factories.v4l2(this->config);
  GetVideoDevices(records);
}

int PlatformCameraListLinux::EnumPlatformCameraDevices(std::vector<cameraInfo>& out) {
  ClearUVCDevices(records);
  GetVideoDevices(records);
  out = records;
  return 0;
}

void PlatformCameraListLinux::ClearUVCDevices(std::vector<cameraInfo>& records) {
  records.erase(std::remove_if(records.begin(), records.end(),
                               [](const cameraInfo& record) {
                                 return record.interfaceType == OX_CAMERA_INTERFACE_USB;
                               }),
                records.end());
}

int PlatformCameraListLinux::GetVideoDevices(std::vector<cameraInfo>& records) {
  try {
    GetUsbDevices(records);
    // Checked after the USB scan, since that scan sets nonUvcDeviceSeen. Until a non-UVC node
    // shows up, and once MIPI enumeration has run, a scan covers USB only.
    if (mipiEnumerated || !nonUvcDeviceSeen) return 0;
    // A fresh libcamera enumerator is made for each run and dropped after it.
    if (LibcameraLinkingAllowed()) {
      // Only enables the sensors' media links for the V4L2 enumeration.
      factories.libcamera()->Enumerate(records);
    }
    v4l2Enumerator->Enumerate(records);
    // Neither enumerator's return value is looked at. Only a throw leaves mipiEnumerated false, so
    // that the next scan tries again.
    mipiEnumerated = true;
    return 0;
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("GetVideoDevices error: {}", error.what());
    return -1;
  }
}

bool PlatformCameraListLinux::LibcameraLinkingAllowed() const {
  const char* autoLink = std::getenv("ORVANESDK_ENABLE_LIBCAMERASRC_AUTO_LINK");
  // Only the exact value "0" turns linking off. Unset or any other value leaves the decision to
  // whether libcamerasrc could be made.
  const bool disabled = autoLink && std::string(autoLink) == "0";
  return !disabled && libcameraAvailable;
}

int PlatformCameraListLinux::GetUsbDevices(std::vector<cameraInfo>& records) {
  std::vector<v4l2::devices::DEVICE_INFO> devices;
  v4l2::devices::list(devices, {});
  for (const auto& device : devices) {
    // Any driver name containing "uvc" counts as UVC. Every other capture device marks the board
    // as having non-UVC hardware, and that flag stays set for later scans.
    if (device.driver.find("uvc") == std::string::npos) {
      nonUvcDeviceSeen = true;
      continue;
    }
    // One record per capture node, so a camera with two nodes is listed twice under the same card.
    for (const auto& path : device.devices) records.push_back(DescribeUsbNode(device.card, path));
  }
  return 0;
}

cameraInfo PlatformCameraListLinux::DescribeUsbNode(const std::string& card,
                                                    const std::string& path) const {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_USB;
  record.videoIndex = VideoIndexOf(path);
  record.cardName = card;
  record.deviceName = card;
  record.devicePath = path;
  record.productType = GetProductTypeByDeviceName(record.deviceName, config);

  // The USB device directory sits above the video interface.
  const std::string node = "/sys/class/video4linux/video" + std::to_string(record.videoIndex);
  // The path climbs from the interface directory to its parent, where serial, idVendor and
  // idProduct sit. An unreadable serial leaves serialNumber unset.
  const std::string usbDevice = node + "/device/../";
  if (auto serial = FirstLine(usbDevice + "serial")) record.serialNumber = *serial;
  record.vendorId = ReadUsbId(usbDevice + "idVendor");
  record.productId = ReadUsbId(usbDevice + "idProduct");
  // Only these products take their name from the interface string. cardName keeps the card either
  // way, and an empty or unreadable interface file leaves the card as the name.
  if (IsInterfaceNamedProduct(record.productId)) {
    auto interfaceName = FirstLine(node + "/device/interface");
    if (interfaceName && !interfaceName->empty()) record.deviceName = *interfaceName;
  }
  return record;
}

bool PlatformCameraListLinux::CheckLibcamera() {
  gst_init(nullptr, nullptr);
  GstElement* element = ox::platform::Current().MakeElement("libcamerasrc", "");
  if (!element) {
    OX_DEBUG("libcamerasrc GStreamer element not available");
    return false;
  }
  // A new element is floating: sinking and then unreffing it frees it, since only whether it can
  // be made was asked.
  gst_object_unref(gst_object_ref_sink(element));
  OX_DEBUG("libcamerasrc is available");
  return true;
}

OX_CAMERA_PRODUCT_TYPE PlatformCameraListLinux::GetProductTypeByDeviceName(
    const std::string& name, const OxConfigMap& config) {
  // The first fragment contained in the name wins, walking sections and entries in the
  // configuration's order. A name "Demo QBS Cam" with fragment "QBS Cam" under section QBS gives
  // OX_CAMERA_PRODUCT_S. Empty fragments are skipped, since every name contains them.
  for (const auto& [section, entries] : config) {
    for (const auto& [key, fragments] : entries) {
      if (key != "products") continue;
      for (const auto& fragment : fragments) {
        if (fragment.empty() || name.find(fragment) == std::string::npos) continue;
        for (const auto& [family, type] : kProductSections) {
          if (section == family) return type;
        }
      }
    }
  }
  return OX_CAMERA_PRODUCT_GENERIC;
}
