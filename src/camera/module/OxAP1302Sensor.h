// The image sensor behind the AP1302 ISP. It sits on the ISP's own sensor
// I2C bus, out of the host's reach; the ISP's transfer engine (registers
// 0x60A0 to 0x60AC) carries one 16-bit sensor register access at a time,
// programmed through the camera's ISP register access. On that: a sensor
// register write, a sensor register read, and the sensor's unique (fuse) ID.
//
// Every message starts with the camera's device name and the operation's
// name. A transfer is a sequence of ISP register accesses that must not
// interleave with another one on the same camera: callers keep sensor
// accesses on one thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class OxOrvaneCamera;

class OxAP1302Sensor {
 public:
  // `camera` owns this object and outlives it.
  explicit OxAP1302Sensor(OxOrvaneCamera* camera) : camera(camera) {}
  virtual ~OxAP1302Sensor() = default;

  // `sid` is the sensor's 8-bit (write-form) I2C address. 0 or -1.
  int AP1302SensorRegisterWrite(uint16_t sid, uint16_t reg, uint16_t value);
  int AP1302SensorRegisterRead(uint16_t sid, uint16_t reg, uint16_t& value);
  // 32 upper-case hexadecimal digits: from the boot-data header when it
  // holds a trusted one, otherwise read from the sensor's fuses (which
  // takes at least a second). 0 or -1.
  int GetSensorUniqueID(std::string& uid);

 private:
  struct IspWrite {
    uint16_t reg;
    uint16_t value;
  };

  // Which wait for the transfer engine: before a transfer is programmed,
  // or after it was started.
  enum class TransferStage { BeforeTransfer, AfterStart };

  // Polls the transfer engine's status up to `readings` times until its
  // low three bits are 0, logging each status read when `logReadings`.
  bool WaitForIdle(const char* operation, TransferStage stage, int readings, bool logReadings);
  // Writes the transfer registers in order; stops at the first that fails.
  bool WriteIsp(const char* operation, std::initializer_list<IspWrite> writes);
  // Reads the ISP's chip id once, as a sign of life.
  bool CheckIsp(const char* operation);

  bool UniqueIdFromHeader(const char* operation, std::string& uid);
  bool WaitForIspId(const char* operation);
  void WakeSensor(const char* operation);
  // The SID at which a sensor answers with its chip id, or 0.
  uint16_t FindSensor(uint16_t& chipId);
  int ReadFuseId(const char* operation, uint16_t sid, uint16_t chipId, std::string& uid);

  const std::string& Name() const;

  OxOrvaneCamera* camera;
};
