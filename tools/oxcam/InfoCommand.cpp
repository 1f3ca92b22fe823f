// info: a camera's identity, USB details and, for the maker's cameras, their
// firmware, sensor format, eHDR and boot-data header.
#include <string>
#include <vector>

#include "BoardItems.h"
#include "Cli.h"
#include "HeaderItems.h"
#include "Items.h"
#include "Names.h"
#include "Output.h"
#include "Text.h"

namespace oxcam {
namespace {

Items Identity(const OpenCamera& camera) {
  // The return codes of these three reads are not checked; a failed read leaves the name empty,
  // the interface USB and the product unknown.
  const auto& handle = camera.handle();
  std::string name;
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  OxGetDeviceName(handle, name);
  OxGetDeviceInterfaceType(handle, interface);
  OxGetDeviceProductType(handle, product);
  Items items{TextItem("Path", "path", camera.path()), TextItem("Name", "name", name),
              TextItem("Interface", "interface", InterfaceName(interface)),
              TextItem("Product", "product", ProductName(interface, product))};
  // A MIPI camera has neither; JSON keeps the keys, null.
  Item hardwareId{"Hardware ID", "hardware_id", std::nullopt, nullptr, {}};
  Item speed{"USB speed", "usb_speed_mbps", std::nullopt, nullptr, {}};
  if (interface == OX_CAMERA_INTERFACE_USB) {
    std::string id;
    // An ID counts only if the read succeeded and is non-empty; otherwise the text says unknown
    // and JSON stays null.
    const bool known = OxGetHardwareID(handle, id) == 0 && !id.empty();
    hardwareId.text = known ? id : "unknown";
    if (known) hardwareId.value = id;
    OX_USB_DEVICE_SPEED usbSpeed = OX_USB_SPEED_UNKNOWN;
    // A failed read counts as an unknown speed; JSON gets a number only when UsbSpeedMbps has one
    // for the speed.
    if (OxGetUSBDeviceSpeed(handle, usbSpeed) != 0) usbSpeed = OX_USB_SPEED_UNKNOWN;
    speed.text = UsbSpeedName(usbSpeed);
    if (const auto mbps = UsbSpeedMbps(usbSpeed)) speed.value = *mbps;
  }
  items.push_back(hardwareId);
  items.push_back(speed);
  // Where a MIPI camera sits; a USB camera has none of it: JSON keeps the
  // keys, null.
  Item bus{"I2C bus", "i2c_bus", std::nullopt, nullptr, {}};
  Item address{"I2C address", "i2c_address", std::nullopt, nullptr, {}};
  Item sensor{"Sensor sub-device", "sensor_subdevice", std::nullopt, nullptr, {}};
  Item media{"Media device", "media_device", std::nullopt, nullptr, {}};
  OxMIPIConnection connection;
  // Only a successful MIPI lookup fills these four; otherwise each stays without text and null in
  // JSON.
  if (OxGetMIPIConnection(handle, connection) == 0) {
    // Each rebuilt item keeps its label and key; the bus and address carry numbers in JSON, with
    // the device path and the hexadecimal address as their texts.
    bus = Item{bus.label, bus.key, connection.i2cDevicePath, long{connection.i2cBus}, {}};
    address = Item{
        address.label, address.key, Hex(connection.i2cAddress, 2), long{connection.i2cAddress}, {}};
    sensor = TextItem(sensor.label, sensor.key, connection.sensorEntity);
    media = TextItem(media.label, media.key, connection.mediaDevicePath);
  }
  // The four connection items always follow the USB ones, so the JSON keys are the same for every
  // camera.
  items.insert(items.end(), {bus, address, sensor, media});
  return items;
}

// What the maker's functions tell of the camera; none for other cameras.
// A field that could not be read is shown as such and named in `unread`.
struct MakerDetails {
  Items items;
  std::vector<std::string> unread;

  // An unread field keeps its label and key, but UnreadItem replaces its content, and the label is
  // collected for the final error.
  void Add(Item item, bool read) {
    if (!read) {
      unread.push_back(item.label);
      item = UnreadItem(item.label, item.key);
    }
    items.push_back(std::move(item));
  }
};

Item SensorFormat(int width, int height, const std::string& format) {
  return Item{"Sensor format",
              "sensor_format",
              std::to_string(width) + "x" + std::to_string(height) + " " + format,
              nullptr,
              {JsonItem("width", long{width}), JsonItem("height", long{height}),
               JsonItem("format", format)}};
}

// Reads only the header of the version the camera reports; any other version, or a failed read,
// leaves no children, which ReadMakerDetails counts as unread.
Item BootData(const OpenCamera& camera) {
  const auto& handle = camera.handle();
  const int version = OxGetHeaderVersion(handle);
  std::unique_ptr<OxHeaderV3> v3;
  std::unique_ptr<OxHeaderV2> v2;
  Item bootData{"Boot data", "boot_data", std::nullopt, nullptr, {}};
  if (version == 3 && OxGetBootdataHeaderV3(handle, v3) == 0 && v3) {
    bootData.children = HeaderItems(*v3);
  } else if (version == 2 && OxGetBootdataHeaderV2(handle, v2) == 0 && v2) {
    bootData.children = HeaderItems(*v2);
  }
  return bootData;
}

MakerDetails ReadMakerDetails(const OpenCamera& camera) {
  MakerDetails details;
  // A camera without the maker's functions gets no details and no unread fields, so it cannot fail
  // the command here.
  if (!HasMakerFunctions(camera)) return details;
  const auto& handle = camera.handle();
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OxGetDeviceInterfaceType(handle, interface);
  if (interface == OX_CAMERA_INTERFACE_USB) {  // the USB bridge's own firmware
    std::string bridge;
    const bool read = OxGetUSBFirmwareVersion(handle, bridge) == 0;
    details.Add(TextItem("Bridge firmware", "bridge_firmware", bridge), read);
  }
  int width = 0, height = 0;
  std::string pixels;
  // width, height and pixels start at 0, 0 and empty, so the item is well formed even when the
  // read fails and Add replaces it.
  const bool format = OxGetSensorFormat(handle, width, height, pixels) == 0;
  details.Add(SensorFormat(width, height, pixels), format);
  // The result is read three ways: 1 is supported, any other non-negative value not supported, and
  // a negative value makes the field unread.
  const int ehdr = OxIsEHDRSupported(handle);
  details.Add(Item{"eHDR", "ehdr", ehdr == 1 ? "supported" : "not supported", ehdr == 1, {}},
              ehdr >= 0);
  Item bootData = BootData(camera);
  const bool read = !bootData.children.empty();
  details.Add(std::move(bootData), read);
  return details;
}

void Info(const std::string& selector) {
  // With no camera selected only the board is shown, and no camera is opened.
  if (selector.empty()) {
    Show({BoardItems()});
    return;
  }
  const OpenCamera camera(selector);
  // The maker details and the identity are both read before anything is shown.
  const MakerDetails details = ReadMakerDetails(camera);
  Items items = Identity(camera);
  // Shown after the identity; in JSON an object, null for other cameras.
  items.push_back(JsonObject("maker", details.items));
  items.push_back(BoardItems());
  Show(items);
  // Everything that was read has been shown; what was not fails the command.
  if (!details.unread.empty()) {
    std::string fields;
    // Labels are joined with commas, e.g. "could not read Sensor format, eHDR".
    for (const auto& label : details.unread) fields += (fields.empty() ? "" : ", ") + label;
    throw CommandError{kFailure, "could not read " + fields};
  }
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto* info = app.add_subcommand(
      "info", "Show a camera's identity and USB details, and the board (alone without a camera)");
  auto camera = std::make_shared<std::string>();
  // The argument is optional; leaving it out selects the board-only view.
  info->add_option("camera", *camera, "List index (see 'oxcam list') or device path");
  info->callback([camera] { Info(*camera); });
}

}  // namespace oxcam
