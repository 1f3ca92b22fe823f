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
  static const std::string text(DefaultBoardFile());
  return text;
}

std::string GenericCamerasBoardText(int count) {
  // Up to seven cameras sit on root ports; more go behind seven-port hubs.
  std::string text = "board:\n  kernel-release: 6.6.23\nuvc-cameras:\n";
  for (int i = 0; i < count; ++i) {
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

}  // namespace ox::virt
