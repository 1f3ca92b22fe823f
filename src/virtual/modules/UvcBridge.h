// The USB bridge (FX3 or FX20) of a maker camera module, as its UVC
// extension unit 3 appears through the uvcvideo driver's UVCIOC_CTRL_QUERY.
//
// Controls of the unit:
//   1  GET_CUR  4 bytes    bridge firmware version
//   2  SET_CUR  1 byte     0x01: enter the bridge's bootloader
//   3  SET_CUR  1 byte     0x01: reset the camera
//   5  SET_CUR, GET_CUR    5 bytes, QBI only: one AP1302 register access
//   6  SET_CUR, GET_CUR    I2C tunnel, 256 or 512 bytes by firmware version
//   7  SET_CUR  1 byte     QBS only: on-sensor profile flag
//   9  SET_CUR  1 byte     ISP reset line (active low): 0x00 holds, 0x01 runs
//   12 SET_CUR, GET_CUR    1 byte, QBS only: bootstrap-loader mode of the module MCU
//
// Native ISP access (selector 5): byte 0 = 1 read / 0 write, bytes 1-2 the
// register, bytes 3-4 the value (big-endian). The bridge carries it out as
// one I2C transfer to the ISP at 0x3D with a two-byte register address and
// two data bytes; after a read, one GET_CUR returns the request with the
// value in bytes 3-4.
//
// Tunnel buffer (big-endian): byte 0 = 7-bit address << 1 | read, byte 1 =
// register-address length L (0, 1, 2 or 4), L address bytes, 2 bytes data
// count N, then N data bytes (for reads with L = 0 the count sits at bytes
// 3 and 4). SET_CUR runs the I2C transfer; after a read, one GET_CUR returns
// the buffer with the data at offset 4 + L.
//
// Requests are checked as the driver and the device check them: an unknown
// unit or selector gives ENOENT, an unknown query code EINVAL, a size other
// than the control's ENOBUFS, a request the control lacks EBADRQC; the
// device stalls bad payloads (ERANGE), a GET_CUR on the tunnel that does not
// follow a read (EILSEQ) and I2C transfers the bus refuses (EPIPE). After
// the bootloader request the camera has left the bus (ENODEV) and, given a
// boot port, the bridge's boot device has taken its place there until the
// firmware it loads runs the camera again.
#pragma once

#include <linux/uvcvideo.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "virtual/CharDevice.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/usbboot/UsbBootPort.h"

namespace ox::virt {

// What lies behind the bridge besides its I2C bus. The profile flag and
// the loader mode are reached only on QBS bridges, which have those controls.
class BridgeModule {
 public:
  virtual ~BridgeModule() = default;
  virtual void ResetCamera() = 0;
  virtual void HoldIspInReset(bool held) = 0;
  virtual void SetProfileFlag(uint8_t /*flag*/) {}
  virtual uint8_t BslMode() const { return 0; }
  virtual void SetBslMode(uint8_t /*mode*/) {}
};

// Which controls the bridge's firmware has: the QBS bridge's (7 and 12) or
// the QBI bridge's (5, the native ISP register access).
enum class BridgeFamily { Qbs, Qbi };

// One request as it reached the bridge, for tests.
struct BridgeRequest {
  uint8_t unit = 0;
  uint8_t selector = 0;
  uint8_t query = 0;
  uint16_t size = 0;
  std::vector<uint8_t> data;  // SET_CUR: the bytes sent; GET_*: the bytes answered
  int result = 0;             // 0 or the negative errno
};

class UvcBridge {
 public:
  static constexpr uint8_t kUnit = 3;

  static constexpr uint8_t kIspAddress = 0x3D;  // the ISP of the native access

  UvcBridge(std::array<uint8_t, 4> firmware, std::shared_ptr<I2cBus> bus, BridgeModule& module,
            BridgeFamily family = BridgeFamily::Qbs);

  // 0 or a negative errno.
  int Query(uvc_xu_control_query& query);

  // 256 from firmware 24.x.x.x or x.12.x.x on, 512 before.
  uint16_t TunnelSize() const;

  // Faults: the device stalls the next N SET_CUR or GET_CUR requests
  // (EPIPE, or the armed errno), or sends only `length` bytes in reply to
  // the next N GET_CUR requests (the driver then fails them with EIO).
  InjectedFailures& SetCurFaults() { return setCurFaults; }
  InjectedFailures& GetCurFaults() { return getCurFaults; }
  void ShortenReplies(int count, uint16_t length);

  std::vector<BridgeRequest> Log() const;
  void ClearLog();
  static constexpr size_t kLogLimit = 8192;

  int CameraResets() const;
  bool InBootloader() const;
  // Where the bridge goes on the bootloader request; without one it just
  // stops answering.
  void SetBootPort(std::shared_ptr<UsbBootPort> port);
  UsbBootPort* BootPort() const { return bootPort.get(); }

 private:
  int Handle(uvc_xu_control_query& query, std::vector<uint8_t>& logged);
  int Set(uint8_t selector, const uint8_t* data, uint16_t size);
  int Get(uint8_t selector, uint8_t* data, uint16_t size);
  int Tunnel(const uint8_t* buffer, uint16_t size);
  int NativeIsp(const uint8_t* request);
  bool OffBus() const { return bootPort ? bootPort->CameraOffBus() : inBootloader; }

  std::array<uint8_t, 4> firmware;
  std::shared_ptr<I2cBus> bus;
  BridgeModule& module;
  BridgeFamily family;
  InjectedFailures setCurFaults;
  InjectedFailures getCurFaults;

  mutable std::mutex mutex;
  int shortReplies = 0;
  uint16_t shortLength = 0;
  std::vector<uint8_t> pendingReply;   // the tunnel buffer of the last read
  std::vector<uint8_t> pendingNative;  // the native access of the last read
  int cameraResets = 0;
  bool inBootloader = false;
  std::shared_ptr<UsbBootPort> bootPort;
  std::deque<BridgeRequest> log;
};

}  // namespace ox::virt
