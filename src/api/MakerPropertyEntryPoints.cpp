// ISP properties, sensor state and register access of the maker's cameras.
#include <orvanesdk/OxMaker.h>

#include "api/MakerKinds.h"

using ox::api::MakerKind;
using ox::api::WithCameraOfKind;

// Each entry point in this file uses the same MakerKind frame. A camera that is not an
// OxOrvaneCamera is logged with its device name and this function's name and answered -1. An empty
// handle is also logged and answered -1, and out parameters are then left as passed.
int OxSetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES property,
                            int value) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.SetISPImageProcessing(property, value);
  });
}

int OxGetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES property,
                            int& value, int& automatic) {
  // value and automatic are both written by the one camera call.
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.GetISPImageProcessing(property, value, automatic);
  });
}

// min, max, step and def come back together from a single call to the camera for the given
// property.
int OxGetISPImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES property,
                                 int& min, int& max, int& step, int& def) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.GetISPImageProcessingRange(property, min, max, step, def);
  });
}

// OxResetOSPProfileConfig calls this first and returns at once if it gives a negative result, so a
// failure here stops the reset flag from being set.
int OxSetISPImageProcessingDefault(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.SetISPImageProcessingDefault(); });
}

int OxIsEHDRSupported(std::shared_ptr<OxCamera> camera) {
  // Turns the camera's boolean into 1 or 0, so -1 can only mean an empty handle, a refused camera
  // or an exception, never "not supported".
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.IsEHDRSupported() ? 1 : 0; });
}

// Each Get and Set pair below shares the kind check, so a read and its write are refused on the
// same cameras.
int OxGetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t& value) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetThroughPut(value); });
}

int OxSetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t value) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.SetThroughPut(value); });
}

int OxGetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t& fps) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetMaxFPS(fps); });
}

int OxSetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t fps) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.SetMaxFPS(fps); });
}

int OxGetCurrentGain(std::shared_ptr<OxCamera> camera, uint8_t& gain) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetCurrentGain(gain); });
}

int OxGetCurrentExposure(std::shared_ptr<OxCamera> camera, uint32_t& exposure) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetCurrentExposure(exposure); });
}

// count is a uint8_t, which holds 0 to 255. OxResetFrameCount below asks the camera to restart its
// counter.
int OxGetFrameCount(std::shared_ptr<OxCamera> camera, uint8_t& count) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetFrameCount(count); });
}

int OxResetFrameCount(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.ResetFrameCount(); });
}

// seconds is a float. OxResetTimestamp asks the camera to restart its timestamp.
int OxGetTimestamp(std::shared_ptr<OxCamera> camera, float& seconds) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetTimestamp(seconds); });
}

int OxResetTimestamp(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.ResetTimestamp(); });
}

int OxGetSensorWorkMode(std::shared_ptr<OxCamera> camera, OX_SENSOR_MODE& mode) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetSensorWorkMode(mode); });
}

// Forwards to the camera's GetCurrentSensorFormat. width, height and format are filled together by
// that one call.
int OxGetSensorFormat(std::shared_ptr<OxCamera> camera, int& width, int& height,
                      std::string& format) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.GetCurrentSensorFormat(width, height, format);
  });
}

// Register addresses and values are 16-bit here. The sensor variants below also take a sensor
// number that is passed through unchanged.
int OxAP1302I2CRead(std::shared_ptr<OxCamera> camera, uint16_t reg, uint16_t& value) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.AP1302I2CRead(reg, value); });
}

int OxAP1302I2CWrite(std::shared_ptr<OxCamera> camera, uint16_t reg, uint16_t value) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.AP1302I2CWrite(reg, value); });
}

int OxAP1302SensorRegisterRead(std::shared_ptr<OxCamera> camera, uint16_t sensor, uint16_t reg,
                               uint16_t& value) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.AP1302SensorRegisterRead(sensor, reg, value);
  });
}

int OxAP1302SensorRegisterWrite(std::shared_ptr<OxCamera> camera, uint16_t sensor, uint16_t reg,
                                uint16_t value) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.AP1302SensorRegisterWrite(sensor, reg, value);
  });
}

int OxGetSensorUniqueID(std::shared_ptr<OxCamera> camera, std::string& id) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetSensorUniqueID(id); });
}

// buffer is passed to the camera unchanged with length, so the caller must supply at least length
// bytes.
int OxGenericI2CRead(std::shared_ptr<OxCamera> camera, uint8_t address, uint8_t regLength,
                     uint32_t reg, uint16_t length, uint8_t* buffer) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.GenericI2CRead(address, regLength, reg, length, buffer);
  });
}

// Takes the same arguments as the read, with buffer as the source of the length bytes to write.
int OxGenericI2CWrite(std::shared_ptr<OxCamera> camera, uint8_t address, uint8_t regLength,
                      uint32_t reg, uint16_t length, uint8_t* buffer) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.GenericI2CWrite(address, regLength, reg, length, buffer);
  });
}
