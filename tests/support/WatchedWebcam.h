// A fixture on the default virtual board, watched by a PipelineWatch, with
// its webcam ("HD Webcam" at /dev/video0: YUYV and MJPG) open and its modes
// listed.
#pragma once

#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "support/CameraAt.h"
#include "support/PipelineWatch.h"

class WatchedWebcam : public ::testing::Test {
 protected:
  static constexpr const char* kWebcam = "/dev/video0";

  void SetUp() override {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    auto owned = std::make_unique<PipelineWatch>();
    board = owned.get();
    ox::platform::Install(std::move(owned));
    camera = CameraAt(kWebcam);
    ASSERT_TRUE(camera) << "no camera at " << kWebcam;
    ASSERT_EQ(OxOpen(camera), 0);
    ASSERT_EQ(OxGetFormatList(camera, formats), 0);
    ASSERT_FALSE(formats.empty());
  }

  PipelineWatch* board = nullptr;
  std::shared_ptr<OxCamera> camera;
  std::vector<OxFormat> formats;
};
