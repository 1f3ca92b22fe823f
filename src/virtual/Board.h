// Loading virtual boards: the built-in board, board files, board text.
//
// The library picks a board from ORVANESDK_VIRTUAL_BOARD ("default" or the
// path of a board file) on its first call; tests and tools that want a
// board of their own install it before that:
//
//   ox::platform::Install(ox::virt::LoadDefaultBoard());
//
// Device state (control values...) lives in memory unless a state folder is
// given (ORVANESDK_VIRTUAL_STATE, or BoardOptions::stateFolder).
#pragma once

#include <memory>
#include <string>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {

struct BoardOptions {
  std::string stateFolder;  // "" keeps device state in memory
  // The options the environment asks for (ORVANESDK_VIRTUAL_STATE).
  static BoardOptions FromEnvironment();
};

// The built-in board (DefaultBoardText()).
std::unique_ptr<VirtualPlatform> LoadDefaultBoard(
    const BoardOptions& options = BoardOptions::FromEnvironment());

// A board from a board file, or nullptr with the reason in `error` ("line
// 12: uvc-cameras[0]: unknown key 'vendor'", a YAML syntax error, a file
// that cannot be read, a directory, more than 4 MiB...).
std::unique_ptr<VirtualPlatform> LoadBoardFile(
    const std::string& path, std::string& error,
    const BoardOptions& options = BoardOptions::FromEnvironment());
std::unique_ptr<VirtualPlatform> LoadBoardText(
    const std::string& text, std::string& error,
    const BoardOptions& options = BoardOptions::FromEnvironment());

// The board of ORVANESDK_VIRTUAL_BOARD: "default" or a board file. A board
// file that cannot be loaded is reported on standard error and gives a
// board without devices. What the library loads (virtual/EntryPoint.cpp).
std::unique_ptr<platform::Platform> MakeBoardFromEnvironment(const std::string& board);

// The built-in board's file, data/boards/default.yaml, built in: an i.MX 8M
// Plus board with a generic webcam (/dev/video0, metadata /dev/video1), a
// QBS camera (/dev/video2, 3), a QBI camera (/dev/video4, 5), a QBM camera
// (/dev/video6, 7), and ZEPS, ZEPM and ZEPI modules on its MIPI side
// (/dev/video8, 9, 10).
const std::string& DefaultBoardText();

// A board file with `count` identical generic webcams behind USB hubs, for
// measuring discovery.
std::string GenericCamerasBoardText(int count);

// A board file with `count` ZEPS modules on one media graph (a Jetson's:
// each sensor behind its own NVCSI stream and capture node), module k on
// I2C bus k+1 at 0x48, for benchmarks of MIPI discovery.
std::string ZepsModulesBoardText(int count);

}  // namespace ox::virt
