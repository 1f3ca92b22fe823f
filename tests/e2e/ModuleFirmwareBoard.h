// The built-in board for module firmware tests: one of its maker cameras
// with extra keys for its module, its state in a folder of the test's own
// (so the module's flash can be read back from its file), firmware images
// written to another.
#pragma once

#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/ModuleFirmware.h"

class ModuleFirmwareBoard : public testing::Test {
 protected:
  // The camera at list position `index`, whose module's keys end with
  // `headerLine` in the built-in board, its flash of `flashSize` bytes
  // kept in `flashFile`.
  ModuleFirmwareBoard(int index, std::string headerLine, std::string flashFile, size_t flashSize)
      : index(index),
        headerLine(std::move(headerLine)),
        flashFile(std::move(flashFile)),
        flashSize(flashSize) {}

  // Builds the board with `keys` (lines of the module's mapping) and opens
  // the camera.
  void BuildWith(const std::string& keys) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    std::string text = ox::virt::DefaultBoardText();
    const size_t at = text.find(headerLine);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + headerLine.size(), keys);
    std::string error;
    auto made = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{state.Path()});
    ASSERT_TRUE(made) << error;
    board = made.get();
    ox::platform::Install(std::move(made));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
    camera = OxInitialCameraDevice(index);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxOpen(camera), 0);
  }

  static std::string Bytes(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
  }

  std::string WriteImage(const ox::virt::FirmwareImageContents& contents,
                         const std::string& name = "image.bin") {
    return files.Write(name, Bytes(ox::virt::BuildFirmwareImage(contents)));
  }

  // The module's flash as kept in the state folder; empty while nothing
  // changed it since the factory.
  std::string Flash() const { return state.Read(flashFile); }

  // Whether the flash holds the image's control and boot-data sections
  // where the image puts them.
  ::testing::AssertionResult HoldsSections(const ox::virt::FirmwareImageContents& contents) const {
    const std::string flash = Flash();
    if (flash.size() != flashSize) return ::testing::AssertionFailure() << "no flash file";
    if (flash.compare(contents.controlAddress, contents.control.size(), Bytes(contents.control)))
      return ::testing::AssertionFailure() << "control section differs";
    if (flash.compare(contents.bootdataAddress, contents.bootdata.size(), Bytes(contents.bootdata)))
      return ::testing::AssertionFailure() << "boot-data section differs";
    return ::testing::AssertionSuccess();
  }

  std::string Version() {
    std::string version;
    return OxGetZEPSFirmwareVersion(camera, version) == 0 ? version : "unreadable";
  }

  const int index;
  const std::string headerLine;
  const std::string flashFile;
  const size_t flashSize;
  TempDir state;
  TempDir files;
  ox::virt::VirtualPlatform* board = nullptr;
  std::shared_ptr<OxCamera> camera;
  LogCapture log;
};
