// The maker's cameras: header, imu, i2c, export-config, and the details
// that info adds for them.
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cli.h"
#include "Items.h"
#include "Output.h"
#include "Text.h"

namespace oxcam {
namespace {

// A measurement as the decimal number it was, not as the float's binary
// fraction widened to a double (-8.54, not -8.539999961853028).
double Decimal(float value) {
  // %.7g keeps the seven significant digits a float holds, and strtod reads that text back as the
  // nearest double: -8.54f prints as "-8.54" and becomes -8.54.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return std::strtod(text, nullptr);
}

// Three axes: one line of text, an object of x, y and z in JSON.
Item Axes(std::string label, std::string key, const std::vector<float>& values, const char* unit) {
  char text[80];
  // Callers must pass at least three values; Imu checks both sizes before it calls this.
  std::snprintf(text, sizeof text, "x %9.2f  y %9.2f  z %9.2f  %s", values[0], values[1], values[2],
                unit);
  // The item has both text and children. Text output shows the one line and skips the children,
  // while JSON writes the children as an object and ignores the null value.
  return Item{std::move(label),
              std::move(key),
              text,
              nullptr,
              {JsonItem("x", Decimal(values[0])), JsonItem("y", Decimal(values[1])),
               JsonItem("z", Decimal(values[2]))}};
}

// One measurement shown with `format`, a number in JSON.
Item Measure(std::string label, std::string key, float value, const char* format) {
  char text[40];
  // The float is promoted to double through the varargs, so `format` must use a double conversion
  // such as %.2f.
  std::snprintf(text, sizeof text, format, value);
  return Item{std::move(label), std::move(key), text, Decimal(value), {}};
}

void Imu(const std::string& selector, int mode) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  const auto& handle = camera.handle();
  // Mode 0 skips the switch and reads the IMU as it is. Any other mode is enabled first, and a
  // failure to enable it ends the command.
  if (mode != OX_IMU_MODE_0 && OxEnableIMUMode(handle, static_cast<OX_IMU_MODE>(mode)) != 0) {
    throw CommandError{kFailure, "cannot switch the IMU of " + camera.path() + " on" +
                                     " (only QBM and ZEPM modules have one)"};
  }
  std::vector<float> acc, gyr;
  float temperature = 0, sensorTime = 0;
  // The reads stop at the first failure, and the size checks keep Axes from indexing past a short
  // vector.
  if (OxGetIMUAccData(handle, acc, OX_IMU_SELF_TEST_NORMAL) != 0 || acc.size() < 3 ||
      OxGetIMUGyrData(handle, gyr, OX_IMU_SELF_TEST_NORMAL) != 0 || gyr.size() < 3 ||
      OxGetIMUTemperature(handle, temperature) != 0 ||
      OxGetIMUSensorTime(handle, sensorTime) != 0) {
    throw CommandError{kFailure, "cannot read the IMU of " + camera.path() +
                                     " (only QBM and ZEPM modules have one)"};
  }
  Show({JsonItem("path", camera.path()), Axes("Accelerometer", "accelerometer_mg", acc, "mg"),
        Axes("Gyroscope", "gyroscope_dps", gyr, "dps"),
        Measure("Temperature", "temperature_c", temperature, "%.2f C"),
        Measure("Sensor time", "sensor_time_s", sensorTime, "%.6f s")});
}

// One set of arguments is shared by all four i2c subcommands. The strings are parsed only when the
// chosen command runs, so the defaults "1" and "2" go through the same checks as typed values.
struct I2cArguments {
  std::string camera;
  std::string address;
  std::string reg;
  std::string length = "1";
  std::string regLength = "2";
  std::vector<std::string> bytes;
  std::string value;
};

// The width of the register address, which the camera's register transport
// must be able to send: the USB bridge's I2C tunnel sends none, 1 or 2 bytes,
// a MIPI module's own I2C bus 1, 2 or 4. The register must fit in it.
uint8_t RegisterAddressWidth(const OpenCamera& camera, const I2cArguments& a, uint32_t reg) {
  const auto width = static_cast<uint8_t>(ParseNumber(a.regLength, 4, "register length"));
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OxGetDeviceInterfaceType(camera.handle(), interface);
  const bool usb = interface == OX_CAMERA_INTERFACE_USB;
  // This reads as usb ? (width > 2) : (width == 0 || width == 3). A USB camera takes 0 to 2 and a
  // MIPI module 1, 2 or 4, so 4 on USB or 3 on MIPI is refused.
  if (usb ? width > 2 : width == 0 || width == 3) {
    throw CommandError{kFailure, "--reg-length " + a.regLength + ": " + camera.path() +
                                     (usb ? " sends register addresses of 0, 1 or 2 bytes (a "
                                            "USB camera's I2C tunnel)"
                                          : " sends register addresses of 1, 2 or 4 bytes")};
  }
  // Width 4 holds any 32-bit register, so it is skipped, which also avoids a shift by 32.
  // Otherwise every bit above the width must be zero: 0x1234 at width 1 leaves 0x12 and is
  // refused, and at width 0 only register 0 passes.
  if (width < 4 && reg >> (8 * width) != 0) {
    throw CommandError{kFailure, "register " + a.reg + " does not fit in --reg-length " +
                                     a.regLength + " byte" + (width == 1 ? "" : "s")};
  }
  return width;
}

void I2cRead(const I2cArguments& a) {
  // Every number is parsed before the camera is opened, so a bad argument fails without touching
  // the device.
  const auto address = static_cast<uint8_t>(ParseNumber(a.address, 0x7F, "I2C address"));
  const auto reg = static_cast<uint32_t>(ParseNumber(a.reg, 0xFFFFFFFF, "register"));
  const auto length = static_cast<uint16_t>(ParseNumber(a.length, 0xFFFF, "length"));
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  const uint8_t regLength = RegisterAddressWidth(camera, a, reg);
  std::vector<uint8_t> data(length);
  if (OxGenericI2CRead(camera.handle(), address, regLength, reg, length, data.data()) != 0) {
    throw CommandError{kFailure, "I2C read from " + Hex(address, 2) + " failed"};
  }
  // Value has no array alternative, so the bytes array is written straight to the writer after the
  // items.
  if (JsonOutput()) {
    JsonDocument json;
    WriteItems(*json, {JsonItem("path", camera.path()), JsonItem("address", long{address}),
                       JsonItem("register", long{reg})});
    json->Key("bytes");
    json->StartArray();
    for (const uint8_t byte : data) json->Uint(byte);
    json->EndArray();
    return;
  }
  // Prints a hex dump of sixteen bytes per line, and the last byte always ends its line: 20 bytes
  // give a line of 16 and a line of 4.
  for (size_t i = 0; i < data.size(); ++i) {
    Print("%02X%s", data[i], (i + 1) % 16 == 0 || i + 1 == data.size() ? "\n" : " ");
  }
}

void I2cWrite(const I2cArguments& a) {
  const auto address = static_cast<uint8_t>(ParseNumber(a.address, 0x7F, "I2C address"));
  const auto reg = static_cast<uint32_t>(ParseNumber(a.reg, 0xFFFFFFFF, "register"));
  std::vector<uint8_t> data;
  // Each byte is parsed on its own and may not exceed 0xFF.
  for (const std::string& byte : a.bytes) {
    data.push_back(static_cast<uint8_t>(ParseNumber(byte, 0xFF, "byte")));
  }
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  const uint8_t regLength = RegisterAddressWidth(camera, a, reg);
  if (OxGenericI2CWrite(camera.handle(), address, regLength, reg,
                        static_cast<uint16_t>(data.size()), data.data()) != 0) {
    throw CommandError{kFailure, "I2C write to " + Hex(address, 2) + " failed"};
  }
}

void Ap1302Read(const I2cArguments& a) {
  // The AP1302 path has its own 16-bit register call, so no device address or address width is
  // parsed.
  const auto reg = static_cast<uint16_t>(ParseNumber(a.reg, 0xFFFF, "register"));
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  uint16_t value = 0;
  if (OxAP1302I2CRead(camera.handle(), reg, value) != 0) {
    throw CommandError{kFailure, "AP1302 register " + Hex(reg, 4) + " cannot be read"};
  }
  // Only the path goes into `where`; ShowRegisterWord adds the register and value in JSON.
  ShowRegisterWord({JsonItem("path", camera.path())}, reg, value);
}

void Ap1302Write(const I2cArguments& a) {
  const auto reg = static_cast<uint16_t>(ParseNumber(a.reg, 0xFFFF, "register"));
  const auto value = static_cast<uint16_t>(ParseNumber(a.value, 0xFFFF, "value"));
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  if (OxAP1302I2CWrite(camera.handle(), reg, value) != 0) {
    throw CommandError{kFailure, "AP1302 register " + Hex(reg, 4) + " cannot be written"};
  }
}

void ExportConfig(const std::string& selector, const std::string& path) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  if (OxExportSensorConfig(camera.handle(), path) != 0) {
    throw CommandError{kFailure, "cannot export the sensor configuration of " + camera.path()};
  }
  // JSON reports the camera and the file written; text only names the file.
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("file", path)});
  } else {
    Print("Wrote %s\n", path.c_str());
  }
}

void AddI2cCommands(CLI::App& app) {
  auto* i2c = app.add_subcommand("i2c", "Registers of the maker's cameras");
  // Exactly one of read, write, ap1302-read and ap1302-write is run, which is what lets them share
  // one I2cArguments.
  i2c->require_subcommand(1);
  auto a = std::make_shared<I2cArguments>();
  // Captures the shared pointer by reference, which is enough because it runs only while
  // AddI2cCommands builds the commands. The callbacks capture it by value, so the arguments
  // outlive this function.
  const auto camera = [&a](CLI::App* command) {
    command->add_option("camera", a->camera, "List index or device path")->required();
  };

  auto* read = i2c->add_subcommand("read", "Read bytes from a device on the camera's I2C bus");
  camera(read);
  read->add_option("address", a->address, "7-bit device address, such as 0x48")->required();
  read->add_option("register", a->reg, "Register address")->required();
  // capture_default_str shows the field's preset value in the help.
  read->add_option("--length", a->length, "Bytes to read")->capture_default_str();
  read->add_option("--reg-length", a->regLength,
                   "Register address width in bytes: 0 (none), 1 or 2 on USB cameras, 1, 2 or 4 "
                   "on MIPI modules")
      ->capture_default_str();
  read->callback([a] { I2cRead(*a); });

  auto* write = i2c->add_subcommand("write", "Write bytes to a device on the camera's I2C bus");
  camera(write);
  write->add_option("address", a->address, "7-bit device address, such as 0x48")->required();
  write->add_option("register", a->reg, "Register address")->required();
  write->add_option("bytes", a->bytes, "Bytes to write")->required();
  write
      ->add_option("--reg-length", a->regLength,
                   "Register address width in bytes: 0 (none), 1 or 2 on USB cameras, 1, 2 or 4 "
                   "on MIPI modules")
      ->capture_default_str();
  write->callback([a] { I2cWrite(*a); });

  auto* apRead = i2c->add_subcommand("ap1302-read", "Read a 16-bit register of the AP1302 ISP");
  camera(apRead);
  apRead->add_option("register", a->reg, "Register address, such as 0x0000")->required();
  apRead->callback([a] { Ap1302Read(*a); });

  auto* apWrite = i2c->add_subcommand("ap1302-write", "Write a 16-bit register of the AP1302 ISP");
  camera(apWrite);
  apWrite->add_option("register", a->reg, "Register address")->required();
  apWrite->add_option("value", a->value, "16-bit value")->required();
  apWrite->callback([a] { Ap1302Write(*a); });
}

}  // namespace

void AddMakerCommands(CLI::App& app) {
  auto* imu = app.add_subcommand("imu", "Read the IMU of a QBM or ZEPM camera");
  // Shared so that the option and the callback see the same int after this function returns; by
  // default mode 1 is switched on.
  auto imuMode = std::make_shared<int>(OX_IMU_MODE_1);
  imu->add_option("--mode", *imuMode, "IMU mode to switch on first (0 leaves it as it is)")
      ->check(CLI::Range(0, 2))
      ->capture_default_str();
  // The camera argument is bound once here and read only when the imu command runs.
  imu->callback([camera = AddCameraArgument(*imu), imuMode] { Imu(*camera, *imuMode); });

  AddI2cCommands(app);

  auto* exportConfig =
      app.add_subcommand("export-config", "Write a camera's sensor configuration image to a file");
  auto exportCamera = AddCameraArgument(*exportConfig);
  auto exportFile = std::make_shared<std::string>();
  exportConfig->add_option("file", *exportFile, "Output file")->required();
  exportConfig->callback([exportCamera, exportFile] { ExportConfig(*exportCamera, *exportFile); });
}

}  // namespace oxcam
