// Fixtures on the default virtual board with its webcam ("HD Webcam" at
// /dev/video0: YUYV and MJPG) open and its modes listed: on the board as
// loaded, or watched by a PipelineWatch that reaches into the pipelines the
// library makes.
#pragma once

#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "support/CameraAt.h"
#include "support/PipelineWatch.h"

template <typename Board>
class OpenWebcam : public ::testing::Test {
 protected:
  static constexpr const char* kWebcam = "/dev/video0";

  // Installs `owned` as the process's platform and opens the webcam on it.
  void InstallAndOpen(std::unique_ptr<Board> owned) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    board = owned.get();
    ox::platform::Install(std::move(owned));
    camera = CameraAt(kWebcam);
    ASSERT_TRUE(camera) << "no camera at " << kWebcam;
    ASSERT_EQ(OxOpen(camera), 0);
    ASSERT_EQ(OxGetFormatList(camera, formats), 0);
    ASSERT_FALSE(formats.empty());
  }

  Board* board = nullptr;
  std::shared_ptr<OxCamera> camera;
  std::vector<OxFormat> formats;
};

class WatchedWebcam : public OpenWebcam<PipelineWatch> {
 protected:
  void SetUp() override { InstallAndOpen(std::make_unique<PipelineWatch>()); }
};
