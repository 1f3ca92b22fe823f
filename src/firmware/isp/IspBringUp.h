// The AP1302 of a QBI camera brought up from its boot data far enough to
// reach the image sensor through its sensor-interface master (the ISP's own
// I2C master on the sensor bus), for the product check. Every access is a
// register of the ISP at 0x3D on the bridge's I2C bus, through the camera.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

class OxOrvaneCamera;

namespace ox::firmware {

class IspBringUp {
 public:
  enum class IspResult {
    Done,
    // The ISP answered, but not what was waited for.
    Refused,
    // An I2C transfer failed: the check ends.
    BusError,
  };

  explicit IspBringUp(OxOrvaneCamera& camera);

  // The chip-version check, the clock and sensor-bus set-up, then the error
  // and boot-data stage registers; each refusal is logged.
  IspResult Start();
  // One 16-bit register of the sensor at `sensor` on the ISP's sensor bus;
  // a refusal is logged as a warning.
  IspResult ReadSensor(uint8_t sensor, uint16_t reg, uint16_t& value);

 private:
  using Word = std::array<uint8_t, 4>;

  // A write, then the ISP's settling time; false when it fails.
  bool Write(uint16_t reg, const uint8_t* data, uint16_t count);
  bool Write(uint16_t reg, const Word& data) { return Write(reg, data.data(), data.size()); }
  // Reads `count` bytes into `last` until `ready` holds of them, a few
  // times with a pause between; Refused when it never did.
  IspResult Poll(uint16_t reg, uint16_t count, const std::function<bool(const Word&)>& ready,
                 Word& last);
  // Starts one transfer of the sensor-interface master and waits for it:
  // Done when the engine came back idle with `control` in its control
  // register.
  IspResult RunMaster(uint32_t control, const char* which);

  OxOrvaneCamera* camera;
};

}  // namespace ox::firmware
