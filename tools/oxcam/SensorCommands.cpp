// The image sensor behind the AP1302 of the maker's cameras: sensor read,
// sensor write, sensor uid.
#include <orvanesdk/OrvaneSDK.h>

#include <memory>
#include <string>

#include "Cli.h"
#include "Items.h"
#include "Output.h"
#include "Text.h"

namespace oxcam {
namespace {

// Where the sensor may answer on the ISP's own bus, in the order the
// library looks for it when it reads the unique ID.
constexpr uint16_t kSensorSids[] = {0x20, 0x6C, 0x6E};
constexpr uint16_t kChipIdRegister = 0x3000;

struct SensorArguments {
  std::string camera;
  std::string sid;  // empty: look for the sensor
  std::string reg;
  std::string value;
};

// The sensor's SID: the one given, or the first at which a chip id answers.
// The ISP's transfer engine does not tell whether the sensor acknowledged,
// so a SID nobody answers reads 0 and takes writes without complaint.
uint16_t SensorSid(const OpenCamera& camera, const SensorArguments& a) {
  if (!a.sid.empty()) return static_cast<uint16_t>(ParseNumber(a.sid, 0xFF, "SID"));
  for (const uint16_t sid : kSensorSids) {
    uint16_t chipId = 0;
    if (OxAP1302SensorRegisterRead(camera.handle(), sid, kChipIdRegister, chipId) == 0 &&
        chipId != 0) {
      return sid;
    }
  }
  throw CommandError{kNotFound, "no sensor answers behind the ISP of " + camera.path() +
                                    " at SID 0x20, 0x6C or 0x6E"};
}

void SensorRead(const SensorArguments& a) {
  const auto reg = static_cast<uint16_t>(ParseNumber(a.reg, 0xFFFF, "register"));
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  const uint16_t sid = SensorSid(camera, a);
  uint16_t value = 0;
  if (OxAP1302SensorRegisterRead(camera.handle(), sid, reg, value) != 0) {
    throw CommandError{kFailure, "sensor register " + Hex(reg, 4) + " cannot be read"};
  }
  ShowRegisterWord({JsonItem("path", camera.path()), JsonItem("sid", long{sid})}, reg, value);
}

void SensorWrite(const SensorArguments& a) {
  const auto reg = static_cast<uint16_t>(ParseNumber(a.reg, 0xFFFF, "register"));
  const auto value = static_cast<uint16_t>(ParseNumber(a.value, 0xFFFF, "value"));
  const OpenCamera camera(a.camera);
  RequireMakerFunctions(camera);
  const uint16_t sid = SensorSid(camera, a);
  if (OxAP1302SensorRegisterWrite(camera.handle(), sid, reg, value) != 0) {
    throw CommandError{kFailure, "sensor register " + Hex(reg, 4) + " cannot be written"};
  }
}

void SensorUid(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  std::string uid;
  if (OxGetSensorUniqueID(camera.handle(), uid) != 0) {
    throw CommandError{kFailure, "cannot read the sensor's unique ID of " + camera.path()};
  }
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("uid", uid)});
  } else {
    Print("%s\n", uid.c_str());
  }
}

}  // namespace

void AddSensorCommands(CLI::App& app) {
  auto* sensor = app.add_subcommand("sensor", "The image sensor behind a maker camera's AP1302");
  sensor->require_subcommand(1);
  auto a = std::make_shared<SensorArguments>();
  const auto common = [&a](CLI::App* command) {
    command->add_option("camera", a->camera, "List index or device path")->required();
    command->add_option("register", a->reg, "16-bit sensor register, such as 0x3000")->required();
    command->add_option("--sid", a->sid,
                        "The sensor's 8-bit I2C address on the ISP's bus (0x20, 0x6C, 0x6E); "
                        "default: the first of them whose chip id register answers");
  };

  auto* read = sensor->add_subcommand("read", "Read a 16-bit sensor register");
  common(read);
  read->callback([a] { SensorRead(*a); });

  auto* write = sensor->add_subcommand("write", "Write a 16-bit sensor register");
  common(write);
  write->add_option("value", a->value, "16-bit value")->required();
  write->callback([a] { SensorWrite(*a); });

  auto* uid = sensor->add_subcommand("uid", "Print the sensor's unique (fuse) ID");
  uid->callback([camera = AddCameraArgument(*uid)] { SensorUid(*camera); });
}

}  // namespace oxcam
