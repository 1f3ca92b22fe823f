// The camera record of the built-in board's ZEPS module as discovery fills
// it: I2C bus 3 at 0x48, its sensor sub-device and the ISI capture node.
#pragma once

#include <string>

#include "common/CameraInfo.h"
#include "platform/Platform.h"

// The /dev node of the video4linux device whose sysfs name is `name`, or
// "" when there is none.
inline std::string NodeNamed(ox::platform::Platform& board, const std::string& name) {
  const auto nodes = board.ListDirectory("/sys/class/video4linux");
  if (!nodes) return {};
  for (const auto& node : *nodes) {
    if (board.ReadFile("/sys/class/video4linux/" + node + "/name").value_or("") == name + "\n") {
      return "/dev/" + node;
    }
  }
  return {};
}

inline cameraInfo ZepsModuleRecord(ox::platform::Platform& board) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.productType = OX_CAMERA_PRODUCT_S;
  record.cardName = "mxc-isi-cap";
  record.deviceName = "ZEPS-AR0234";
  record.devicePath = NodeNamed(board, "mxc_isi.0.capture");
  record.mediaDevicePath = "/dev/media0";
  record.i2cBus = 3;
  record.i2cDevicePath = "/dev/i2c-3";
  record.i2cAddress = 0x48;
  record.sensorEntity = NodeNamed(board, "zeps 3-0048");
  return record;
}
