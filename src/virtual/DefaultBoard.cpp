// The built-in board is a board file like any other, built into the
// virtual board.
#include <cstdio>
#include <string>
#include <string_view>

#include "virtual/Board.h"

namespace ox::virt {

// data/boards/default.yaml, built in (cmake/EmbedFile.cmake).
std::string_view DefaultBoardFile();

const std::string& DefaultBoardText() {
  // Copied into a string once, on the first call; the static's initialization is thread-safe and
  // the reference stays valid for the whole program.
  static const std::string text(DefaultBoardFile());
  return text;
}

std::string GenericCamerasBoardText(int count) {
  // Up to seven cameras sit on root ports; more go behind seven-port hubs.
  std::string text = "board:\n  kernel-release: 6.6.23\nuvc-cameras:\n";
  // A count of 0 or less yields a board with an empty camera list.
  for (int i = 0; i < count; ++i) {
    // Example with count 10: i = 8 gives i / 7 + 1 = 2 and i % 7 + 1 = 2, so ports "2, 2" (port 2
    // of a hub on root port 2), and serial GEN000008.
    const std::string ports = count <= 7
                                  ? std::to_string(i + 1)
                                  : std::to_string(i / 7 + 1) + ", " + std::to_string(i % 7 + 1);
    char serial[16];
    std::snprintf(serial, sizeof serial, "GEN%06d", i);
    text += "  - card: USB Camera\n    serial: \"" + std::string(serial) +
            "\"\n    usb: {bus: 1, ports: [" + ports + "], speed: high}\n";
  }
  return text;
}

std::string ZepsModulesBoardText(int count) {
  std::string buses = "i2c-buses:\n";
  std::string entities;
  std::string links;
  // Each module gets its own bus (i + 1), one device at address 0x48 on it, a sensor, a bridge and
  // a capture entity, and the two links that chain them.
  for (int i = 0; i < count; ++i) {
    const std::string bus = std::to_string(i + 1);
    const std::string sensor = "zeps " + bus + "-0048";
    const std::string bridge = "nvcsi--" + std::to_string(i);
    const std::string capture = "vi-output, " + sensor;
    buses += "  - bus: " + bus +
             "\n    devices:\n      - {address: 0x48, driver: zeps, module: {header: "
             "{product-name: ZEPS-AR0234, sensor-type: 0x43}}}\n";
    entities += "      - {name: " + sensor + ", function: camera-sensor, pads: [source]}\n" +
                "      - {name: " + bridge + ", function: video-interface-bridge, pads: [sink, " +
                "source]}\n" + "      - {name: \"" + capture +
                "\", function: io-v4l, interface: video, pads: [sink]}\n";
    // Pad numbers follow each entity's pads list: the sensor's source is 0, the bridge's sink 0
    // and source 1, the capture entity's sink 0. The capture name holds a comma, which would end a
    // value in a YAML flow mapping, hence the quotes.
    links += "      - {source: \"" + sensor + ":0\", sink: \"" + bridge + ":0\", enabled: true}\n" +
             "      - {source: \"" + bridge + ":1\", sink: \"" + capture + ":0\", enabled: true}\n";
  }
  return "board:\n  kernel-release: 5.15.148-tegra\n  media-family: jetson\n" + buses +
         "media-devices:\n  - driver: tegra-camrtc-ca\n"
         "    model: NVIDIA Tegra Video Input Device\n"
         "    bus-info: platform:tegra-capture-vi\n    entities:\n" +
         entities + "    links:\n" + links;
}

}  // namespace ox::virt
