// The module microcontroller of QBS/QBM and ZEPS/ZEPM cameras: firmware,
// check-product, intrinsics, product-info, upgrade-sensor; on QBI cameras
// check-product and upgrade-sensor (of the ISP's boot data).
#include <orvanesdk/OrvaneSDK.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Cli.h"
#include "Items.h"
#include "Output.h"
#include "ProgressDisplay.h"

namespace oxcam {
namespace {

// OX_MCU_TYPE_UNKNOWN and every type not named here give "unsupported".
const char* McuName(OX_MCU_TYPE type) {
  switch (type) {
    case OX_MCU_TYPE_TI: return "TI";
    case OX_MCU_TYPE_NXP: return "NXP";
    default: return "unsupported";
  }
}

// Ends the command when an entry point failed, naming what could not be done.
void Require(int result, const OpenCamera& camera, const std::string& what) {
  // Zero is success. For example, a result of -5 with what "check the product" gives "cannot check
  // the product of PATH (error -5)", where PATH is the camera's path.
  if (result != 0) {
    throw CommandError{kFailure, "cannot " + what + " of " + camera.path() + " (error " +
                                     std::to_string(result) + ")"};
  }
}

// Each of the four values is read independently, so one failed read does not stop the others.
// Every item is shown first. Only then does the command fail, naming the labels it could not read,
// so partial output is still printed.
void Firmware(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  const auto& handle = camera.handle();
  std::vector<std::string> unread;
  Items items{JsonItem("path", camera.path())};
  // An item whose read failed is replaced by UnreadItem with the same label and key, and its label
  // is recorded for the final error.
  const auto add = [&](Item item, bool read) {
    if (!read) {
      unread.push_back(item.label);
      item = UnreadItem(item.label, item.key);
    }
    items.push_back(std::move(item));
  };
  std::string module;
  const bool moduleRead = OxGetZEPSFirmwareVersion(handle, module) == 0;
  add(TextItem("Module firmware", "module_firmware", module), moduleRead);
  OX_MCU_TYPE mcu = OX_MCU_TYPE_UNKNOWN;
  const bool mcuRead = OxGetMCUType(handle, mcu) == 0;
  add(TextItem("Microcontroller", "mcu", McuName(mcu)), mcuRead);
  // Starts as USB and the call's status is not checked, so the bridge firmware is asked for unless
  // the SDK reports another interface.
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OxGetDeviceInterfaceType(handle, interface);
  if (interface == OX_CAMERA_INTERFACE_USB) {
    std::string bridge;
    const bool read = OxGetUSBFirmwareVersion(handle, bridge) == 0;
    add(TextItem("Bridge firmware", "bridge_firmware", bridge), read);
  } else {
    // Cameras that are not on USB get a null bridge_firmware. This is not counted as unread, so it
    // never makes the command fail.
    items.push_back(JsonItem("bridge_firmware", nullptr));
  }
  // The version is returned directly, and a negative value means it could not be read. It is
  // widened to long for the JSON value.
  const int header = OxGetHeaderVersion(handle);
  add(Item{"Header version", "header_version", std::to_string(header), long{header}, {}},
      header >= 0);
  Show(items);
  if (!unread.empty()) {
    std::string fields;
    // Joins the labels with ", ", giving for example "could not read Module firmware, Header
    // version".
    for (const auto& label : unread) fields += (fields.empty() ? "" : ", ") + label;
    throw CommandError{kFailure, "could not read " + fields};
  }
}

// A failed check ends the command before anything is shown.
void CheckProduct(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  std::string product, color;
  Require(OxCheckProduct(camera.handle(), product, color), camera, "check the product");
  Show({JsonItem("path", camera.path()), TextItem("Product", "product", product),
        TextItem("Color type", "color", color)});
}

// The intrinsics fields by the names set takes and JSON shows.
struct IntrinsicsField {
  // Exactly one of integer and real is set per entry. Readers test integer first and otherwise
  // dereference real.
  const char* key;
  const char* label;
  int32_t OxIntrinsics::*integer;
  float OxIntrinsics::*real;
};
// The order here is both the display order and the order in which set looks up keys. The keys must
// be unique, because the first match wins.
constexpr IntrinsicsField kIntrinsicsFields[] = {
    {"width", "Width", &OxIntrinsics::width, nullptr},
    {"height", "Height", &OxIntrinsics::height, nullptr},
    {"focal_length_x", "Focal length x", nullptr, &OxIntrinsics::focalLengthX},
    {"focal_length_y", "Focal length y", nullptr, &OxIntrinsics::focalLengthY},
    {"principal_point_x", "Principal point x", nullptr, &OxIntrinsics::principalPointX},
    {"principal_point_y", "Principal point y", nullptr, &OxIntrinsics::principalPointY},
    {"radial_k1", "Radial k1", nullptr, &OxIntrinsics::radialK1},
    {"radial_k2", "Radial k2", nullptr, &OxIntrinsics::radialK2},
    {"radial_k3", "Radial k3", nullptr, &OxIntrinsics::radialK3},
    {"tangential_p1", "Tangential p1", nullptr, &OxIntrinsics::tangentialP1},
    {"tangential_p2", "Tangential p2", nullptr, &OxIntrinsics::tangentialP2},
};

// A real as the decimal number it was (see imu).
double Decimal(float value) {
  // Nine significant digits round-trip any float. Parsing that text as a double gives the short
  // decimal, not the float's exact binary value. For example, 0.1f widened directly is
  // 0.100000001490116…, but through "%.9g" it becomes 0.100000001, which is what JSON then shows.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return std::strtod(text, nullptr);
}

void ShowIntrinsics(const OpenCamera& camera, const OxIntrinsics& intrinsics) {
  Items items{JsonItem("path", camera.path())};
  for (const IntrinsicsField& field : kIntrinsicsFields) {
    if (field.integer) {
      // The int32 field is widened to long for both the text and the JSON value.
      const long value = intrinsics.*field.integer;
      items.push_back(Item{field.label, field.key, std::to_string(value), value, {}});
    } else {
      char text[32];
      // The text uses the same "%.9g" as Decimal, so the text and JSON outputs show the same
      // digits.
      std::snprintf(text, sizeof text, "%.9g", intrinsics.*field.real);
      items.push_back(Item{field.label, field.key, text, Decimal(intrinsics.*field.real), {}});
    }
  }
  Show(items);
}

// Applies one "key=value" of set to `intrinsics`.
void SetIntrinsicsField(OxIntrinsics& intrinsics, const std::string& assignment) {
  // Without '=', the key is the whole argument and the value is empty. A known key then fails on
  // the empty-text check.
  const size_t equals = assignment.find('=');
  const std::string key = assignment.substr(0, equals);
  const std::string text = equals == std::string::npos ? "" : assignment.substr(equals + 1);
  for (const IntrinsicsField& field : kIntrinsicsFields) {
    if (key != field.key) continue;
    char* end = nullptr;
    if (field.integer) {
      // Base 0 accepts decimal, "0x" hex and leading-zero octal, so "0x500" gives 1280. "12a" is
      // rejected because end does not reach the terminator, and values outside 0 to 65535 are
      // rejected too.
      const long value = std::strtol(text.c_str(), &end, 0);
      if (!text.empty() && *end == '\0' && value >= 0 && value <= 0xFFFF) {
        intrinsics.*field.integer = static_cast<int32_t>(value);
        return;
      }
      throw CommandError{kUsage, key + " takes a whole number from 0 to 65535: " + text};
    }
    // strtof also accepts forms such as "1e-3", "inf" and "nan". Only an empty or partly unparsed
    // text is refused.
    const float value = std::strtof(text.c_str(), &end);
    if (!text.empty() && *end == '\0') {
      intrinsics.*field.real = value;
      return;
    }
    throw CommandError{kUsage, key + " takes a number: " + text};
  }
  // An unknown key lists every valid key in table order.
  std::string keys;
  for (const IntrinsicsField& field : kIntrinsicsFields) keys += std::string(" ") + field.key;
  throw CommandError{kUsage, "unknown intrinsics field '" + key + "'; the fields:" + keys};
}

// Checks run in order: the action, then the argument count, then that the file is readable. For
// set, every pair is then applied to a zeroed scratch struct, so a bad pair fails before the
// camera is opened. Set reads, changes and writes back, so fields that are not named keep the
// module's values, and a key given twice takes its last value. All three actions end by reading
// back and showing what the module holds.
void Intrinsics(const std::string& selector, const std::string& action,
                const std::vector<std::string>& arguments) {
  const bool write = action == "write";
  if (action != "get" && action != "set" && !write) {
    throw CommandError{
        kUsage, "intrinsics takes get, set KEY=VALUE... or write FILE, not '" + action + "'"};
  }
  // get needs no arguments, write exactly one, and set at least one.
  if (action == "get" ? !arguments.empty() : write ? arguments.size() != 1 : arguments.empty()) {
    throw CommandError{kUsage, action == "get" ? "intrinsics get takes no arguments"
                               : write         ? "intrinsics write takes one image file"
                                               : "intrinsics set takes KEY=VALUE pairs"};
  }
  if (write) RequireReadableFile(arguments[0]);
  // Every assignment is checked before the camera is touched.
  OxIntrinsics checked{};
  if (action == "set") {
    for (const std::string& assignment : arguments) SetIntrinsicsField(checked, assignment);
  }
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  const auto& handle = camera.handle();
  OxIntrinsics intrinsics{};
  if (write) {
    Require(OxWriteIntrinsicsFromBinary(handle, arguments[0]), camera, "write the calibration");
  } else if (action == "set") {
    // Reading first is what keeps unnamed fields unchanged. Writing the zeroed scratch struct
    // instead would clear them.
    Require(OxGetIntrinsics(handle, intrinsics), camera, "read the intrinsics");
    for (const std::string& assignment : arguments) SetIntrinsicsField(intrinsics, assignment);
    Require(OxWriteIntrinsics(handle, intrinsics), camera, "write the intrinsics");
  }
  // What the module holds now.
  Require(OxGetIntrinsics(handle, intrinsics), camera, "read the intrinsics");
  // Shows every field, including those set did not touch.
  ShowIntrinsics(camera, intrinsics);
}

// The file is checked before the camera is opened, so a missing file fails without touching the
// device.
void ProductInfo(const std::string& selector, const std::string& file) {
  RequireReadableFile(file);
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  Require(OxFlashProductInfo(camera.handle(), file), camera, "flash the product information");
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("file", file)});
  } else {
    Print("Flashed the product information of %s into %s\n", file.c_str(), camera.path().c_str());
  }
}

// What an upgrade of a camera's sensor side writes: the module
// microcontroller's firmware, or on QBI cameras (no microcontroller) the
// ISP's boot data.
struct UpgradedPart {
  // label is used in the text output and key names the JSON field.
  const char* label;
  const char* key;
};
constexpr UpgradedPart kModuleFirmware{"module firmware", "module_firmware"};
constexpr UpgradedPart kBootdata{"boot-data firmware", "bootdata_firmware"};

// The last line of an upgrade: the version now, or why not.
void ShowUpgraded(const std::string& path, const std::string& file, const std::string* version,
                  const UpgradedPart& part = kModuleFirmware) {
  // In JSON mode, writes one compact object line holding path, file and the part's key. A null
  // version becomes JSON null, and in text it reads "(could not be read)".
  if (JsonOutput()) {
    // The last of the JSON lines.
    rapidjson::StringBuffer line;
    rapidjson::Writer<rapidjson::StringBuffer> writer(line);
    writer.StartObject();
    Field(writer, "path", path);
    Field(writer, "file", file);
    writer.Key(part.key);
    // The conditional is used only to choose which writer call to make.
    version ? writer.String(version->c_str()) : writer.Null();
    writer.EndObject();
    Print("%s\n", line.GetString());
  } else {
    Print("Upgraded %s: %s %s\n", path.c_str(), part.label,
          version ? version->c_str() : "(could not be read)");
  }
}

// QBI cameras keep the ISP's boot data in an EEPROM behind their bridge.
bool KeepsBootdataOnly(const OpenCamera& camera) {
  // Neither call's status is checked. The starting values MIPI and UNKNOWN make the result false
  // unless both calls report USB and product I.
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_MIPI;
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  OxGetDeviceInterfaceType(camera.handle(), interface);
  OxGetDeviceProductType(camera.handle(), product);
  return interface == OX_CAMERA_INTERFACE_USB && product == OX_CAMERA_PRODUCT_I;
}

// The boot-data decision is made before the upgrade, because it chooses both the error wording and
// which version is read afterwards.
void UpgradeSensor(const std::string& selector, const std::string& file) {
  RequireReadableFile(file);
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  const bool bootdata = KeepsBootdataOnly(camera);
  int result = 0;
  {
    // The block ends the display's lifetime before any error or result is printed.
    ProgressDisplay display;
    // The callback holds display by reference, which stays valid because display lives until the
    // end of the block, after the call returns.
    result = OxUpgradeSensorFW(camera.handle(), file, [&display](int p) { display(p); });
  }
  Require(result, camera, bootdata ? "upgrade the boot data" : "upgrade the module firmware");
  std::string version;
  // A failed version read does not fail the command. The version is then shown as null or "(could
  // not be read)".
  const bool read = (bootdata ? OxGetSensorFirmwareVersion(camera.handle(), version)
                              : OxGetZEPSFirmwareVersion(camera.handle(), version)) == 0;
  ShowUpgraded(camera.path(), file, read ? &version : nullptr,
               bootdata ? kBootdata : kModuleFirmware);
}

// Where a module no capture pipeline found sits: its bus, and its
// sub-device or its address.
struct I2cTarget {
  // A bus of -1 means --i2c was not given, and the callback uses this to choose the camera path.
  // subdev and address are alternatives, and only one may be set.
  int bus = -1;
  std::string subdev;
  std::string address;
};

// Base 0, so "0x48", "72" and "0110" all give 72. Trailing text such as "0x48z" leaves used short
// of the size. stoi throws on non-numeric or out-of-int input, and the catch sets used to 0 so
// that both cases become the same usage error. The accepted range is 0 to 0x7F.
int ParseAddress(const std::string& text) {
  size_t used = 0;
  int value = -1;
  try {
    value = std::stoi(text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < 0 || value > 0x7F) {
    throw CommandError{kUsage,
                       "--address: expected a 7-bit I2C address such as 0x48, not '" + text + "'"};
  }
  return value;
}

void UpgradeSensorByI2C(const I2cTarget& target, const std::string& hook, const std::string& file) {
  RequireReadableFile(file);
  // The address is parsed only when no sub-device is given. Otherwise -1 is passed.
  const int address = target.subdev.empty() ? ParseAddress(target.address) : -1;
  int result = 0;
  {
    ProgressDisplay display;
    // The cast cannot truncate, because --i2c is limited to 0 to 255.
    result = OxUpgradeSensorFWByI2C(
        static_cast<uint8_t>(target.bus), target.subdev, file, [&display](int p) { display(p); },
        hook, address);
  }
  // For example, bus 3 with address "0x48" gives "/dev/i2c-3 address 0x48". With a sub-device it
  // gives "/dev/i2c-3 (/dev/v4l-subdev2)". The address appears exactly as typed.
  const std::string where =
      "/dev/i2c-" + std::to_string(target.bus) +
      (target.subdev.empty() ? " address " + target.address : " (" + target.subdev + ")");
  if (result != 0) {
    throw CommandError{kFailure, "cannot upgrade the module firmware on " + where + " (error " +
                                     std::to_string(result) + ")"};
  }
  if (JsonOutput()) {
    // No camera to read the version through: the module firmware is null.
    ShowUpgraded(where, file, nullptr);
  } else {
    Print("Upgraded the module on %s from %s\n", where.c_str(), file.c_str());
  }
}

}  // namespace

// Parsed values land in shared_ptr-held storage that the callbacks capture by value, so the
// storage outlives this function until CLI11 runs the callbacks after parsing.
void AddModuleCommands(CLI::App& app) {
  auto* firmware = app.add_subcommand(
      "firmware", "Show the module firmware, microcontroller, bridge firmware and header version");
  firmware->callback([camera = AddCameraArgument(*firmware)] { Firmware(*camera); });

  auto* check = app.add_subcommand("check-product", "Run the module's sensor check and name it");
  check->callback([camera = AddCameraArgument(*check)] { CheckProduct(*camera); });

  auto* intrinsics = app.add_subcommand(
      "intrinsics", "Read the lens intrinsics, set some of them, or write them from an image");
  auto intrinsicsCamera = AddCameraArgument(*intrinsics);
  // The default "get" means "intrinsics CAMERA" alone reads the intrinsics.
  auto action = std::make_shared<std::string>("get");
  auto arguments = std::make_shared<std::vector<std::string>>();
  intrinsics->add_option("action", *action, "get, set or write")
      ->check(CLI::IsMember({"get", "set", "write"}))
      ->capture_default_str();
  intrinsics->add_option("arguments", *arguments, "set: KEY=VALUE...; write: a firmware image");
  intrinsics->callback([intrinsicsCamera, action, arguments] {
    Intrinsics(*intrinsicsCamera, *action, *arguments);
  });

  auto* productInfo = app.add_subcommand(
      "product-info", "Flash the product information of a firmware image into the module");
  auto productCamera = AddCameraArgument(*productInfo);
  auto productFile = std::make_shared<std::string>();
  productInfo->add_option("file", *productFile, "Family-S firmware image")->required();
  productInfo->callback(
      [productCamera, productFile] { ProductInfo(*productCamera, *productFile); });

  auto* upgrade =
      app.add_subcommand("upgrade-sensor",
                         "Upgrade the module firmware from a family-S image, or a QBI camera's "
                         "ISP boot data from a boot-data image");
  auto upgradeArguments = std::make_shared<std::vector<std::string>>();
  auto target = std::make_shared<I2cTarget>();
  auto hook = std::make_shared<std::string>();
  // required only demands at least one word. The exact count depends on --i2c, so the callback
  // checks it.
  upgrade
      ->add_option("arguments", *upgradeArguments,
                   "CAMERA FILE; with --i2c, FILE alone (a family-S firmware image, or a "
                   "boot-data image for a QBI camera)")
      ->required();
  auto* bus = upgrade
                  ->add_option("--i2c", target->bus,
                               "Upgrade a module no capture pipeline found, on this I2C bus")
                  ->check(CLI::Range(0, 255));
  auto* subdev = upgrade->add_option(
      "--subdev", target->subdev, "With --i2c: the module's sensor sub-device (/dev/v4l-subdevN)");
  auto* address = upgrade->add_option("--address", target->address,
                                      "With --i2c: the module's I2C address (0x48)");
  // --subdev and --address cannot both be given, and each needs --i2c. Neither is required, so the
  // callback checks that one of them is present.
  subdev->excludes(address)->needs(bus);
  address->needs(bus);
  upgrade
      ->add_option("--hook", *hook,
                   "With --i2c: a shell command that puts the module into its loader when "
                   "its driver cannot (it finds the bus in I2C_BUS)")
      ->needs(bus);
  upgrade->callback([upgradeArguments, target, hook] {
    const std::vector<std::string>& words = *upgradeArguments;
    if (target->bus < 0) {
      if (words.size() != 2) throw CommandError{kUsage, "upgrade-sensor: expected CAMERA FILE"};
      UpgradeSensor(words[0], words[1]);
      return;
    }
    if (words.size() != 1) throw CommandError{kUsage, "upgrade-sensor --i2c: expected FILE alone"};
    // The two sides are equal only when neither option is given, since giving both is already
    // refused by excludes.
    if (target->subdev.empty() == target->address.empty()) {
      throw CommandError{kUsage, "upgrade-sensor --i2c: give --subdev or --address"};
    }
    UpgradeSensorByI2C(*target, *hook, words[0]);
  });
}

}  // namespace oxcam
