/*
 * Reads a module's board-file mapping into ModuleSettings, starting from defaults and changing
 * only what the keys present say. Every level takes its known keys through YamlFields and calls
 * Finish after them; a bad value throws BoardFileError with its node and path. ReadModuleSettings
 * reads "kind" first. QBI and QBM set the product name and MCU kind, which later "header" and
 * "mcu" keys may still override. A QBI kind checks for controller keys while all of them are still
 * untaken.
 */
#include "virtual/modules/ModuleBoardKeys.h"

#include <cstdio>

#include "virtual/YamlFields.h"

namespace ox::virt {
namespace {

template <typename T>
T Number(YamlFields& fields, const char* key, T fallback, long long maximum) {
  // An absent key keeps `fallback`; a present one is limited by Integer to 0..maximum before the
  // cast, so the narrowing keeps every bit.
  if (!fields.Has(key)) return fallback;
  return static_cast<T>(Integer(fields.Take(key), fields.Path(key), 0, maximum));
}

// Dotted decimal numbers, each 0 to 255: "24.03.05.01", "1.5".
template <size_t N>
std::array<uint8_t, N> Dotted(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  std::array<uint8_t, N> numbers{};
  // Each piece runs to the next dot, and only the last piece may have none after it: for N = 2,
  // "1.5" gives {1, 5}, "1" fails at its first piece and "1.5.7" at its second.
  size_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    const size_t end = text.find('.', start);
    const std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    const bool last = i + 1 == N;
    // At most three digits and digits only, so stoi neither throws nor overflows before the 255
    // check; an empty piece, as in "1..5", fails too.
    if (piece.empty() || piece.size() > 3 ||
        piece.find_first_not_of("0123456789") != std::string::npos || std::stoi(piece) > 255 ||
        (end == std::string::npos) != last) {
      throw BoardFileError(
          node, where,
          "expected " + std::to_string(N) + " dotted numbers 0..255, found '" + text + "'");
    }
    numbers[i] = static_cast<uint8_t>(std::stoi(piece));
    // After the last piece end may be npos, and the wrapped start is never used.
    start = end + 1;
  }
  return numbers;
}

template <size_t N>
std::array<float, N> Floats(const YAML::Node& node, const std::string& where) {
  const std::vector<YAML::Node> items = Sequence(node, where);
  if (items.size() != N) {
    throw BoardFileError(node, where, "expected " + std::to_string(N) + " numbers");
  }
  std::array<float, N> values{};
  for (size_t i = 0; i < N; ++i) {
    const std::string text = Text(items[i], where);
    char extra = 0;
    // The trailing %c catches text after the number: "1.5" converts one item and passes, "1.5x"
    // converts two and throws, and an empty string fails as well.
    if (std::sscanf(text.c_str(), "%f%c", &values[i], &extra) != 1) {
      throw BoardFileError(items[i], where, "expected a number, found '" + text + "'");
    }
  }
  return values;
}

template <size_t N>
std::array<uint8_t, N> TextField(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  if (text.size() > N) {
    throw BoardFileError(node, where, "longer than " + std::to_string(N) + " characters");
  }
  std::array<uint8_t, N> bytes{};
  // Shorter text is zero-padded; text of exactly N characters fills the array with no terminator.
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

// N bytes as 2N hexadecimal digits.
template <size_t N>
std::array<uint8_t, N> HexBytes(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  std::array<uint8_t, N> bytes{};
  if (text.size() != 2 * N ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw BoardFileError(
        node, where,
        "expected " + std::to_string(2 * N) + " hexadecimal digits, found '" + text + "'");
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Two digits per byte, in order: for N = 2, "0aFF" gives {0x0A, 0xFF}.
    bytes[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

std::array<uint8_t, 6> BuildDate(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  unsigned v[6] = {};
  char extra = 0;
  // Six numbers with nothing after them, each only required to fit a byte: "24-05-09 13:07:00"
  // gives {24, 5, 9, 13, 7, 0}.
  if (std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &extra) != 6 ||
      std::any_of(std::begin(v), std::end(v), [](unsigned n) { return n > 255; })) {
    throw BoardFileError(node, where,
                         "expected a date such as \"24-05-09 13:07:00\", found '" + text + "'");
  }
  return {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
          static_cast<uint8_t>(v[3]), static_cast<uint8_t>(v[4]), static_cast<uint8_t>(v[5])};
}

void ReadSensor(const YAML::Node& node, const std::string& where, SensorSettings& sensor) {
  YamlFields fields(node, where);
  if (fields.Has("sid")) {
    // The sensor's address strap allows three addresses (write form).
    const YAML::Node sid = fields.Take("sid");
    sensor.sid = static_cast<uint8_t>(Integer(sid, fields.Path("sid"), 0, 0xFF));
    if (sensor.sid != 0x20 && sensor.sid != 0x6C && sensor.sid != 0x6E)
      throw BoardFileError(sid, fields.Path("sid"), "expected 0x20, 0x6C or 0x6E");
  }
  // Keys absent from the mapping keep the sensor's existing values.
  sensor.chipId = Number<uint16_t>(fields, "chip-id", sensor.chipId, 0xFFFF);
  sensor.customerId = Number<uint16_t>(fields, "customer-id", sensor.customerId, 0xFFFF);
  // 32 hex digits for the 16 bytes that ImageSensor serves from its fuse words.
  if (fields.Has("fuse-id"))
    sensor.fuseId = HexBytes<16>(fields.Take("fuse-id"), fields.Path("fuse-id"));
  if (fields.Has("standby"))
    sensor.standby = Boolean(fields.Take("standby"), fields.Path("standby"));
  fields.Finish();
}

void ReadHeader(const YAML::Node& node, const std::string& where, HeaderSettings& header) {
  YamlFields fields(node, where);
  if (fields.Has("version")) {
    const YAML::Node version = fields.Take("version");
    // Only header versions 2 and 3 are accepted.
    header.version = static_cast<int>(Integer(version, fields.Path("version"), 2, 3));
  }
  if (fields.Has("erased")) header.erased = Boolean(fields.Take("erased"), fields.Path("erased"));
  if (fields.Has("product-name")) {
    const YAML::Node name = fields.Take("product-name");
    header.productName = Text(name, fields.Path("product-name"));
    if (header.productName.size() > 64) {
      throw BoardFileError(name, fields.Path("product-name"), "longer than 64 characters");
    }
  }
  if (fields.Has("lens-id"))
    header.lensId = TextField<16>(fields.Take("lens-id"), fields.Path("lens-id"));
  header.sensorType = Number<uint16_t>(fields, "sensor-type", header.sensorType, 0xFFFF);
  header.contentOffset = Number<uint16_t>(fields, "content-offset", header.contentOffset, 0xFFFF);
  header.contentLength =
      Number<uint32_t>(fields, "content-length", header.contentLength, 0xFFFFFFFF);
  header.contentChecksum =
      Number<uint16_t>(fields, "content-checksum", header.contentChecksum, 0xFFFF);
  if (fields.Has("hq-firmware")) {
    header.hqFirmwareVersion = Dotted<2>(fields.Take("hq-firmware"), fields.Path("hq-firmware"));
  }
  header.vendorFirmwareVersion =
      Number<uint16_t>(fields, "vendor-firmware", header.vendorFirmwareVersion, 0xFFFF);
  header.customNumber = Number<uint16_t>(fields, "custom-number", header.customNumber, 0xFFFF);
  if (fields.Has("build-date"))
    header.buildDate = BuildDate(fields.Take("build-date"), fields.Path("build-date"));
  header.mipiDataRate = Number<uint16_t>(fields, "mipi-data-rate", header.mipiDataRate, 0xFFFF);
  if (fields.Has("fix-checksum")) {
    // Guarded by Has, so the 0 fallback is never used and an absent key leaves the field as it
    // was.
    header.fixChecksum = Number<uint16_t>(fields, "fix-checksum", 0, 0xFFFF);
  }
  if (fields.Has("total-checksum")) {
    header.totalChecksum = Number<uint16_t>(fields, "total-checksum", 0, 0xFFFF);
  }
  if (fields.Has("firmware"))
    header.v2FirmwareVersion = Dotted<3>(fields.Take("firmware"), fields.Path("firmware"));
  fields.Finish();
}

void ReadCalibration(const YAML::Node& node, const std::string& where, CalibrationSettings& c) {
  YamlFields fields(node, where);
  c.width = Number<uint16_t>(fields, "width", c.width, 0xFFFF);
  c.height = Number<uint16_t>(fields, "height", c.height, 0xFFFF);
  // Focal length and principal point take two floats each, radial three and tangential two, each a
  // sequence of exactly that length.
  if (fields.Has("focal-length"))
    c.focalLength = Floats<2>(fields.Take("focal-length"), fields.Path("focal-length"));
  if (fields.Has("principal-point")) {
    c.principalPoint = Floats<2>(fields.Take("principal-point"), fields.Path("principal-point"));
  }
  if (fields.Has("radial")) c.radial = Floats<3>(fields.Take("radial"), fields.Path("radial"));
  if (fields.Has("tangential"))
    c.tangential = Floats<2>(fields.Take("tangential"), fields.Path("tangential"));
  fields.Finish();
}

// A count of failing requests, with their errno: {count: 2, errno: EIO}.
void ReadFailures(YamlFields& fields, const char* key, int& count, int& error) {
  if (!fields.Has(key)) return;
  YamlFields failure(fields.Take(key), fields.Path(key));
  // count must lie in 1..1000000; without an errno key the error keeps its earlier value.
  count = static_cast<int>(Integer(failure.Take("count", true), failure.Path("count"), 1, 1000000));
  if (failure.Has("errno")) error = ErrorNumber(failure.Take("errno"), failure.Path("errno"));
  failure.Finish();
}

void ReadFaults(const YAML::Node& node, const std::string& where, ModuleSettings& settings) {
  ModuleFaults& faults = settings.faults;
  YamlFields fields(node, where);
  ReadFailures(fields, "failing-set-cur", faults.failingSetCur, faults.setCurError);
  ReadFailures(fields, "failing-get-cur", faults.failingGetCur, faults.getCurError);
  if (fields.Has("short-replies")) {
    YamlFields replies(fields.Take("short-replies"), fields.Path("short-replies"));
    // Short replies take a count of 1..1000000 and a length of 0..511.
    faults.shortReplies =
        static_cast<int>(Integer(replies.Take("count", true), replies.Path("count"), 1, 1000000));
    faults.shortLength = static_cast<uint16_t>(
        Integer(replies.Take("length", true), replies.Path("length"), 0, 511));
    replies.Finish();
  }
  if (fields.Has("nak-transfers")) {
    faults.nakTransfers = static_cast<int>(
        Integer(fields.Take("nak-transfers"), fields.Path("nak-transfers"), 1, 1000000));
  }
  if (fields.Has("isp-transfer-stuck")) {
    faults.ispTransferStuck =
        Boolean(fields.Take("isp-transfer-stuck"), fields.Path("isp-transfer-stuck"));
  }
  // Two keys land outside the fault counts: the refused EEPROM block, and the chip id the sensor
  // answers in place of its own chip-id.
  if (fields.Has("eeprom-nak-block")) {
    settings.faults.eepromRefusedPage = Number<uint32_t>(fields, "eeprom-nak-block", 0, 0x1FFFF);
  }
  if (fields.Has("sensor-chip-id")) {
    settings.sensor.answeredChipId = Number<uint16_t>(fields, "sensor-chip-id", 0, 0xFFFF);
  }
  LoaderFaults& loader = faults.loader;
  // Unlike most keys above, these four fall back to 0 rather than to the current value, so an
  // absent key clears the count.
  loader.dropAtProgram = Number<int>(fields, "loader-drop-at-program", 0, 1000000);
  loader.corruptPacket = Number<int>(fields, "loader-corrupt-packet", 0, 1000000);
  loader.refusePassword = Number<int>(fields, "loader-refuse-password", 0, 1000000);
  loader.corruptAnswer = Number<int>(fields, "loader-corrupt-answer", 0, 1000000);
  if (fields.Has("loader-failing-verify")) {
    YamlFields verify(fields.Take("loader-failing-verify"), fields.Path("loader-failing-verify"));
    loader.failingVerify =
        static_cast<int>(Integer(verify.Take("count", true), verify.Path("count"), 1, 1000000));
    // count lies in 1..1000000 and skip defaults to 0.
    loader.verifySkip = Number<int>(verify, "skip", 0, 1000000);
    verify.Finish();
  }
  fields.Finish();
}

// A power of two from `low` to `high`.
uint32_t PowerOfTwo(YamlFields& fields, const char* key, uint32_t fallback, uint32_t low,
                    uint32_t high) {
  if (!fields.Has(key)) return fallback;
  const YAML::Node node = fields.Take(key);
  const auto value = static_cast<uint32_t>(Integer(node, fields.Path(key), low, high));
  // value & (value - 1) clears the lowest set bit, leaving 0 only for a power of two: 4096 passes,
  // while 3072 leaves 2048 and is refused. Every `low` used here is above 0, so 0 never reaches
  // the test.
  if ((value & (value - 1)) != 0)
    throw BoardFileError(node, fields.Path(key), "expected a power of two");
  return value;
}

// {request: 0xBA, count: 1, skip: 0}
void ReadRequestFault(YamlFields& fields, const char* key, int& request, int& count, int* skip) {
  if (!fields.Has(key)) return;
  YamlFields fault(fields.Take(key), fields.Path(key));
  // request is any byte value 0..255, and count is at least 1.
  request = static_cast<int>(Integer(fault.Take("request", true), fault.Path("request"), 0, 255));
  count = static_cast<int>(Integer(fault.Take("count", true), fault.Path("count"), 1, 1000000));
  // Only faults with a skip count pass a pointer; for "short-write" it is null and skip is not
  // read.
  if (skip) *skip = Number<int>(fault, "skip", 0, 1000000);
  fault.Finish();
}

void ReadUsbBootFaults(const YAML::Node& node, const std::string& where, UsbBootFaults& faults) {
  YamlFields fields(node, where);
  ReadRequestFault(fields, "stall", faults.stallRequest, faults.stallCount, &faults.stallSkip);
  ReadRequestFault(fields, "short-write", faults.shortRequest, faults.shortCount, nullptr);
  // corrupt-read falls back to 0 when absent.
  faults.corruptReads = Number<int>(fields, "corrupt-read", 0, 1000000);
  if (fields.Has("never-reenumerates")) {
    faults.neverReenumerates =
        Boolean(fields.Take("never-reenumerates"), fields.Path("never-reenumerates"));
  }
  if (fields.Has("busy-forever"))
    faults.busyForever = Boolean(fields.Take("busy-forever"), fields.Path("busy-forever"));
  fields.Finish();
}

void ReadUsbBoot(const YAML::Node& node, const std::string& where, UsbBootSettings& boot) {
  YamlFields fields(node, where);
  // EEPROM from 1 KiB to 128 KiB and both flashes from 64 KiB to 64 MiB, each a power of two;
  // busy-polls runs 0..9.
  boot.eepromSize = PowerOfTwo(fields, "eeprom-size", boot.eepromSize, 1024, 131072);
  boot.spiFlashSize = PowerOfTwo(fields, "spi-flash-size", boot.spiFlashSize, 65536, 1 << 26);
  boot.fx20FlashSize = PowerOfTwo(fields, "flash-size", boot.fx20FlashSize, 65536, 1 << 26);
  boot.busyPolls = Number<int>(fields, "busy-polls", boot.busyPolls, 9);
  if (fields.Has("faults"))
    ReadUsbBootFaults(fields.Take("faults"), fields.Path("faults"), boot.faults);
  fields.Finish();
}

// A QBI module has no microcontroller: the keys of the QBS module's
// controller, its flash and its loader do not apply.
void RefuseControllerKeys(const YamlFields& fields) {
  // Runs right after "kind" is taken, while none of these keys has been taken yet; Node()[key]
  // points the error at the value found. "bridge-firmware" is not listed and stays allowed.
  for (const char* key :
       {"firmware", "mcu", "board-id", "loader-password", "loader-address", "loader-packet-size",
        "boot-state", "work-mode", "product-check-status", "profile-record", "calibration"}) {
    if (fields.Has(key)) {
      throw BoardFileError(fields.Node()[key], fields.Path(key),
                           "a QBI module has no microcontroller");
    }
  }
}

}  // namespace

ModuleSettings ReadModuleSettings(const YAML::Node& node, const std::string& where) {
  ModuleSettings settings;
  YamlFields fields(node, where);
  // Without "kind" the settings keep the default kind of ModuleSettings.
  if (fields.Has("kind")) {
    const YAML::Node kind = fields.Take("kind");
    const std::string text = Text(kind, fields.Path("kind"));
    if (text != "QBS" && text != "QBM" && text != "QBI")
      throw BoardFileError(kind, fields.Path("kind"), "expected QBS, QBM or QBI");
    if (text == "QBI") {
      settings.kind = ModuleKind::QBI;
      settings.header.productName = "QBI-AR0234";
      RefuseControllerKeys(fields);
    }
    if (text == "QBM") {
      // The IMU board carries the NXP microcontroller.
      settings.kind = ModuleKind::QBM;
      // 1 is the value "nxp" maps to below, and a later "mcu" key still overrides it; the product
      // name likewise yields to a later header.
      settings.mcuKind = 1;
      settings.header.productName = "QBM-AR0234";
    }
  }
  if (fields.Has("bridge-firmware")) {
    settings.bridgeFirmware =
        Dotted<4>(fields.Take("bridge-firmware"), fields.Path("bridge-firmware"));
  }
  if (fields.Has("bridge")) {
    const YAML::Node bridge = fields.Take("bridge");
    const std::string text = Text(bridge, fields.Path("bridge"));
    if (text != "fx3" && text != "fx20")
      throw BoardFileError(bridge, fields.Path("bridge"), "expected fx3 or fx20");
    // Any accepted text other than fx20 means Fx3.
    settings.usbBoot.chip = text == "fx20" ? BridgeChip::Fx20 : BridgeChip::Fx3;
  }
  if (fields.Has("usb-boot"))
    ReadUsbBoot(fields.Take("usb-boot"), fields.Path("usb-boot"), settings.usbBoot);
  if (fields.Has("firmware"))
    settings.moduleFirmware = Dotted<4>(fields.Take("firmware"), fields.Path("firmware"));
  if (fields.Has("mcu")) {
    const YAML::Node mcu = fields.Take("mcu");
    const std::string text = Text(mcu, fields.Path("mcu"));
    // "ti" maps to 0 and "nxp" to 1; any other text must be an integer 0..255.
    settings.mcuKind = text == "ti" ? 0
                       : text == "nxp"
                           ? 1
                           : static_cast<uint8_t>(Integer(mcu, fields.Path("mcu"), 0, 255));
  }
  // Numeric keys absent from the file keep the values already in settings.
  settings.boardId = Number<uint8_t>(fields, "board-id", settings.boardId, 0xFF);
  if (fields.Has("loader-password")) {
    // 32 bytes given as 64 hex digits.
    settings.loaderPassword =
        HexBytes<32>(fields.Take("loader-password"), fields.Path("loader-password"));
  }
  if (fields.Has("loader-address")) {
    // 0x08..0x77, the 7-bit I2C addresses left unreserved.
    settings.loaderAddress = static_cast<uint8_t>(
        Integer(fields.Take("loader-address"), fields.Path("loader-address"), 0x08, 0x77));
  }
  settings.loaderPacketSize =
      Number<uint32_t>(fields, "loader-packet-size", settings.loaderPacketSize, 0xFFFF);
  if (fields.Has("bus-speed")) {
    // From 1 kHz to 3.4 MHz.
    settings.busHz = static_cast<uint32_t>(
        Integer(fields.Take("bus-speed"), fields.Path("bus-speed"), 1000, 3400000));
  }
  settings.bootState = Number<uint8_t>(fields, "boot-state", settings.bootState, 0xFF);
  if (fields.Has("work-mode")) {
    const YAML::Node mode = fields.Take("work-mode");
    const std::string text = Text(mode, fields.Path("work-mode"));
    if (text != "active" && text != "standby") {
      throw BoardFileError(mode, fields.Path("work-mode"), "expected active or standby");
    }
    settings.active = text == "active";
  }
  if (fields.Has("profile-record")) {
    const YAML::Node record = fields.Take("profile-record");
    const std::string text = Text(record, fields.Path("profile-record"));
    if (text == "current") {
      settings.profileRecord = StoredProfile::Current;
    } else if (text == "older-firmware") {
      settings.profileRecord = StoredProfile::OlderFirmware;
    } else if (text == "erased") {
      settings.profileRecord = StoredProfile::Erased;
    } else {
      throw BoardFileError(record, fields.Path("profile-record"),
                           "expected current, older-firmware or erased");
    }
  }
  settings.productCheckStatus =
      Number<uint16_t>(fields, "product-check-status", settings.productCheckStatus, 0xFFFF);
  if (fields.Has("sensor"))
    ReadSensor(fields.Take("sensor"), fields.Path("sensor"), settings.sensor);
  if (fields.Has("header"))
    ReadHeader(fields.Take("header"), fields.Path("header"), settings.header);
  if (fields.Has("calibration")) {
    ReadCalibration(fields.Take("calibration"), fields.Path("calibration"), settings.calibration);
  }
  // Faults come last and may also set sensor.answeredChipId, after the sensor mapping has been
  // read.
  if (fields.Has("faults")) ReadFaults(fields.Take("faults"), fields.Path("faults"), settings);
  fields.Finish();
  return settings;
}

}  // namespace ox::virt
