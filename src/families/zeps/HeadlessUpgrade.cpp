/*
 * Upgrades a ZEPS module's firmware over I2C without any video pipeline. UpgradeSensorFWByI2C
 * first checks that the firmware file opens. It then takes the module's address either from the
 * sub-device name, whose bus must equal the given one, or from slaveId. Next it builds a MIPI
 * record around that bus and address, puts a MIPI control on an I2C-upgrade camera and hands that
 * camera to OxZEPSFirmwareUpgrade. ParseSubdevName does only string work and reports a fault kind,
 * while ParseSubdevBusAndSlave reads the file system and logs.
 */
#include "families/zeps/HeadlessUpgrade.h"

#include <cctype>
#include <exception>
#include <fstream>
#include <memory>
#include <utility>

#include "camera/control/MIPICameraControl.h"
#include "families/zeps/OxZEPSI2CUpgradeCamera.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "platform/Platform.h"

namespace ox::zeps {

namespace {

constexpr const char* kHeadlessName = "ZEPS-HEADLESS-I2C";

// The last component of `path`; empty for a path ending in "/", and for
// "." and "..", which name no device.
std::string NodeName(const std::string& path) {
  // With no '/', find_last_of gives npos and adding 1 wraps it to 0, so "v4l-subdev3" is kept
  // whole; "/dev/v4l-subdev3" gives "v4l-subdev3".
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return name == "." || name == ".." ? std::string() : name;
}

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The first "<decimal>-<hexadecimal>" in `line`, both runs as long as they
// go; false when there is none. A linear scan: the name comes from a
// driver and its length is not bounded here.
bool FindBusAndSlave(const std::string& line, std::string& bus, std::string& slave) {
  // In "zeps 7-0048" the scan skips to '7', finds a '-' with a hex digit after it, and yields bus
  // "7" and slave "0048".
  for (size_t start = 0; start < line.size();) {
    if (!IsDigit(line[start])) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < line.size() && IsDigit(line[end])) ++end;
    // The bounds test needs a character after the '-', so "cam 12-" fails for that run and the
    // scan moves on.
    if (end + 1 < line.size() && line[end] == '-' && IsHex(line[end + 1])) {
      size_t hexEnd = end + 1;
      while (hexEnd < line.size() && IsHex(line[hexEnd])) ++hexEnd;
      bus = line.substr(start, end - start);
      slave = line.substr(end + 1, hexEnd - end - 1);
      return true;
    }
    // Resuming at the end of the run means no digit of it is scanned twice.
    start = end;
  }
  return false;
}

cameraInfo HeadlessRecord(uint8_t bus, uint8_t address, const std::string& subdevPath) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.productType = OX_CAMERA_PRODUCT_S;
  record.devicePath = "/dev/null";
  record.deviceName = kHeadlessName;
  record.i2cBus = bus;
  // Bus 7 gives "/dev/i2c-7"; sensorEntity stays empty when the address came from slaveId.
  record.i2cDevicePath = "/dev/i2c-" + std::to_string(bus);
  record.i2cAddress = address;
  record.sensorEntity = subdevPath;
  return record;
}

}  // namespace

SubdevNameParse ParseSubdevName(const std::string& name) {
  SubdevNameParse parse;
  std::string busText;
  std::string slaveText;
  if (!FindBusAndSlave(name, busText, slaveText)) {
    parse.fault = SubdevNameFault::NoBusAndSlave;
    return parse;
  }
  int bus = 0;
  int slave = 0;
  try {
    bus = std::stoi(busText);
    // Base 16 turns "0048" into 72. A run too long for int throws out_of_range, which is reported
    // as NotConvertible with the exception's text.
    slave = std::stoi(slaveText, nullptr, 16);
  } catch (const std::exception& e) {
    parse.fault = SubdevNameFault::NotConvertible;
    parse.conversionError = e.what();
    return parse;
  }
  // Only digits reach this point, so the test matters for values above 255, such as "300-48" or
  // "7-1ff".
  if (bus < 0 || bus > 255 || slave < 0 || slave > 255) {
    parse.fault = SubdevNameFault::OutOfRange;
    return parse;
  }
  parse.info = {static_cast<uint8_t>(bus), static_cast<uint8_t>(slave)};
  return parse;
}

int ParseSubdevBusAndSlave(const std::string& subdevPath, SubdevBusAndSlave& info) {
  platform::Platform& platform = platform::Current();
  // Any existing path type passes; only a missing path is refused.
  if (platform.Stat(subdevPath).type == platform::PathType::Missing) {
    OX_ERROR("Invalid subdev path: {}", subdevPath);
    return -1;
  }
  const std::string node = NodeName(subdevPath);
  if (node.empty()) {
    OX_ERROR("Failed to parse subdev node from path: {}", subdevPath);
    return -1;
  }
  // For "/dev/v4l-subdev3" this reads "/sys/class/video4linux/v4l-subdev3/name".
  const std::string namePath = "/sys/class/video4linux/" + node + "/name";
  const std::optional<std::string> content = platform.ReadFile(namePath);
  if (!content) {
    OX_ERROR("Failed to open subdev sysfs name file: {}", namePath);
    return -1;
  }
  // Without a newline the whole content is the line; content that starts with a newline gives an
  // empty line.
  const std::string line = content->substr(0, content->find('\n'));
  if (line.empty()) {
    OX_ERROR("Empty subdev sysfs name for {}", subdevPath);
    return -1;
  }
  const SubdevNameParse parse = ParseSubdevName(line);
  switch (parse.fault) {
    case SubdevNameFault::None: break;
    case SubdevNameFault::NoBusAndSlave:
      OX_ERROR("Failed to parse bus/slave from subdev name: {}", line);
      return -1;
    case SubdevNameFault::NotConvertible:
      OX_ERROR("Failed to convert parsed bus/slave from subdev name {}: {}", line,
               parse.conversionError);
      return -1;
    case SubdevNameFault::OutOfRange:
      OX_ERROR("Parsed bus/slave out of range from subdev name: {}", line);
      return -1;
  }
  info = parse.info;
  return 0;
}

int UpgradeSensorFWByI2C(const OxCallSite& site, uint8_t i2cBus, const std::string& subdevPath,
                         const std::string& firmwarePath, std::function<void(int)> progress,
                         const std::string& bslHookCommand, int slaveId) {
  // The file is opened and closed here only so that an unreadable path fails before the module is
  // touched.
  if (!std::ifstream(firmwarePath, std::ios::binary).is_open()) {
    OX_ERROR_AT(site, "Failed to open firmware file: {}", firmwarePath);
    return -1;
  }
  uint8_t address = 0;
  // A non-empty subdevPath decides the address, and slaveId is then ignored.
  if (!subdevPath.empty()) {
    SubdevBusAndSlave info;
    if (ParseSubdevBusAndSlave(subdevPath, info) != 0) return -1;
    if (info.bus != i2cBus) {
      OX_ERROR_AT(site, "i2c bus mismatch. input bus: {}, parsed from subdev {}: {}", i2cBus,
                  subdevPath, info.bus);
      return -1;
    }
    address = info.slave;
  } else if (slaveId < 0 || slaveId > 255) {
    OX_ERROR_AT(site,
                "subdev path is empty, valid slaveId (0-255) is required for direct I2C upgrade.");
    return -1;
  } else {
    address = static_cast<uint8_t>(slaveId);
  }
  const cameraInfo record = HeadlessRecord(i2cBus, address, subdevPath);
  auto camera = std::make_shared<OxZEPSI2CUpgradeCamera>(record, address, bslHookCommand);
  camera->InstallControl(std::make_shared<MIPICameraControl>(record));
  if (!camera->HasControl()) {
    OX_ERROR_AT(site, "Failed to create MIPI camera control");
    return -1;
  }
  OxZEPSFirmwareUpgrade upgrade(*camera, address);
  // The upgrader's result is returned as it is, without being folded to -1.
  return upgrade.UpgradeSensorFW(firmwarePath, std::move(progress));
}

}  // namespace ox::zeps
