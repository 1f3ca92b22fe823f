// The record of one discovered camera. Every enumerator fills one; every
// camera object, streamer and control transport keeps its own copy.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <string>

struct cameraInfo {
  int32_t videoIndex = 0;  // N of /dev/videoN: the first digit run of devicePath
  OX_CAMERA_INTERFACE_TYPE interfaceType = OX_CAMERA_INTERFACE_USB;
  OX_CAMERA_PRODUCT_TYPE productType = OX_CAMERA_PRODUCT_UNKNOWN;
  std::string cardName;
  std::string devicePath;
  std::string deviceName;       // shown to the user; starts as the card name
  std::string serialNumber;     // USB only
  uint16_t vendorId = 0;        // USB only
  uint16_t productId = 0;       // USB only
  std::string mediaDevicePath;  // MIPI: media node of the capture graph
  int32_t mediaFamily = 0;      // MIPI
  uint8_t i2cBus = 0;           // MIPI
  std::string i2cDevicePath;    // MIPI: /dev/i2c-<bus>
  uint8_t i2cAddress = 0;       // MIPI: 7-bit address of the sensor
  std::string sensorEntity;     // MIPI: the sensor's entity in the media graph
};
