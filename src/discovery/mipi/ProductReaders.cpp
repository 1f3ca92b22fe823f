// The sensor details of a MIPI camera record: where the sensor sits on
// I2C, its sub-device and the product family, read from the sub-device's
// name in sysfs, from the media graph, or from kernel names on boards
// without a usable media graph.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "discovery/mipi/ActiveSensor.h"
#include "discovery/mipi/MediaNodeReads.h"
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"
#include "discovery/mipi/SensorAddress.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace {

using ox::platform::PathType;

constexpr int kMediaNodesScanned = 10;
constexpr char kSensorPattern[] = "(zepi|zeps|ov5640)";
constexpr char kSubdevNamesCommand[] = "cat /sys/class/video4linux/v4l-subdev*/name";
constexpr char kFirstSubdev[] = "/dev/v4l-subdev0";

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

void SetI2cFields(cameraInfo& info, const SensorAddress& sensor) {
  info.i2cDevicePath = "/dev/i2c-" + std::to_string(sensor.bus);
  info.i2cBus = sensor.bus;
  info.i2cAddress = sensor.address;
}

// The I2C fields from a sub-device name; a name without a bus and address
// leaves them as they were.
void SetI2cFieldsFromSubdevName(const OxCallSite& site, cameraInfo& info, const std::string& name) {
  std::string why;
  const auto sensor = AddressFromSubdevName(name, why);
  if (!sensor) {
    OX_ERROR_AT(site, "Failed to convert i2c sub address: {}", why);
    return;
  }
  SetI2cFields(info, *sensor);
}

OX_CAMERA_PRODUCT_TYPE FamilyOf(const std::string& sensorName) {
  return Contains(sensorName, "zeps") ? OX_CAMERA_PRODUCT_S : OX_CAMERA_PRODUCT_I;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The sensor upstream of `capture`: through the routes on TI's graphs;
// elsewhere the one on the capture node's active path, or, when no active
// path leads to a sensor (links not set up yet), the first one upstream.
const libCamera::MediaEntity* SensorFeeding(libCamera::MediaDevice& media, int family,
                                            libCamera::MediaEntity* capture) {
  if (family != MEDIA_FAMILY_TI) {
    if (const libCamera::MediaEntity* active = SensorOnActivePath(kSensorPattern, capture))
      return active;
  }
  const int id = family == MEDIA_FAMILY_TI
                     ? media.getSendorEntityIdByRoute(kSensorPattern, capture)
                     : media.getSensorEntityIdxByEntity(kSensorPattern, capture);
  return id < 0 ? nullptr : media.getEntityById(id);
}

void LogSensorLine(const OxCallSite& site, const std::string& line, const SensorAddress& sensor) {
  OX_LOG_AT(site, spdlog::level::trace, "{}", line);
  OX_LOG_AT(site, spdlog::level::trace, "i2c_addr = {}", static_cast<int>(sensor.bus));
  OX_LOG_AT(site, spdlog::level::trace, "i2c_subaddr = {}", static_cast<int>(sensor.address));
}

}  // namespace

int OxMIPIEnumeratorV4L2::GetIMXMIPIProductInfo(cameraInfo& info) {
  const std::string nameFile =
      "/sys/class/video4linux/" + LastComponent(info.sensorEntity) + "/name";
  const auto content = ox::platform::Current().ReadFile(nameFile);
  const std::string name = content ? FirstLine(*content) : "";
  SetI2cFieldsFromSubdevName(OX_CALL_SITE, info, name);
  info.productType = FamilyOf(name);
  return 0;
}

int OxMIPIEnumeratorV4L2::GetMIPIProductInfoFromMediaDevice(cameraInfo& info) {
  const auto video = videoEntities.find(info.devicePath);
  if (!media || video == videoEntities.end()) return -1;
  libCamera::MediaEntity* capture = video->second;
  // IPU6 lists capture nodes of every block; cameras are behind its CSI-2
  // receivers.
  if (info.mediaFamily == MEDIA_FAMILY_IPU6 && !Contains(capture->name, "CSI-2")) return -1;
  const libCamera::MediaEntity* sensor = SensorFeeding(*media, info.mediaFamily, capture);
  if (!sensor) return -1;
  // The media model found the sensor's node under /dev when it read the
  // graph.
  info.sensorEntity = sensor->deviceNode.empty() ? "" : "/dev/" + sensor->deviceNode;
  SetI2cFieldsFromSubdevName(OX_CALL_SITE, info, sensor->name);
  info.productType = FamilyOf(sensor->name);
  return 0;
}

int OxMIPIEnumeratorV4L2::GetIMX6SMIPIProductInfo(cameraInfo& info) {
  ox::platform::Platform& system = ox::platform::Current();
  const ox::platform::CommandResult names = system.RunCommand(kSubdevNamesCommand);
  if (!names.started) {
    OX_ERROR("Failed to run dmesg command.");
  } else {
    size_t start = 0;
    while (start < names.output.size()) {
      const size_t end = std::min(names.output.find('\n', start), names.output.size());
      const std::string line = names.output.substr(start, end - start);
      start = end + 1;
      if (!Contains(line, "zeps") && !Contains(line, "zepi-ap1302")) continue;
      const auto sensor = AddressFromKernelLine(line);
      if (!sensor) {
        OX_DEBUG("No I2C bus and address in: {}", line);
        continue;
      }
      SetI2cFields(info, *sensor);
      info.productType = Contains(line, "zeps") ? OX_CAMERA_PRODUCT_S : OX_CAMERA_PRODUCT_I;
      LogSensorLine(OX_CALL_SITE, line, *sensor);
      break;
    }
  }
  if (system.Stat(kFirstSubdev).type != PathType::Missing) {
    info.sensorEntity = kFirstSubdev;
    OX_DEBUG("Get subdev name: {}", info.sensorEntity);
  } else {
    OX_DEBUG("Failed to get subdev name");
  }
  return 0;
}

int OxMIPIEnumeratorV4L2::GetIMX8MMMIPIProductInfo(cameraInfo& info) {
  ox::platform::Platform& system = ox::platform::Current();
  std::string client;
  for (int n = 0; n < kMediaNodesScanned; ++n) {
    const std::string path = "/dev/media" + std::to_string(n);
    const ox::platform::UniqueFd node(system.Open(path, O_RDWR));
    if (!node.isValid()) break;
    const auto names = ReadEntityNames(node.get());
    if (!names) continue;
    info.mediaDevicePath = path;
    for (const std::string& name : *names) {
      if (!Contains(name, "zeps") && !Contains(name, "zepi")) continue;
      const auto sensor = AddressFromKernelLine(name);
      if (!sensor) continue;
      SetI2cFields(info, *sensor);
      info.productType = Contains(name, "zeps") ? OX_CAMERA_PRODUCT_S : OX_CAMERA_PRODUCT_I;
      LogSensorLine(OX_CALL_SITE, name, *sensor);
      client = sensor->clientName;
      break;
    }
  }
  const std::string clientNodes = "/sys/bus/i2c/devices/" + client + "/video4linux/";
  const auto entries = system.ListDirectory(clientNodes);
  if (!entries) {
    throw std::runtime_error("cannot list " + clientNodes + ": " + std::strerror(errno));
  }
  for (const std::string& entry : *entries) {
    if (!Contains(entry, "v4l-subdev")) continue;
    info.sensorEntity = "/dev/" + entry;
    break;
  }
  return 0;
}
