/*
 * Emulates the bridge's vendor extension unit behind UVCIOC_CTRL_QUERY. Query serializes requests
 * under one mutex, has Handle check them in the driver's order and dispatch to Set or Get, and
 * logs each request with its bytes and result. Tunnel and native ISP writes run on the I2C bus at
 * once. A read's result waits in a pending buffer that the next GET_CUR returns and clears. Other
 * selectors go to the BridgeModule. Once the camera is off the bus, every query fails with ENODEV.
 */
#include "virtual/modules/UvcBridge.h"

#include <linux/usb/video.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace ox::virt {

namespace {

// Errors a UVC device reports through its request error code control, as
// the uvcvideo driver turns them into errno values.
constexpr int kStall = EPIPE;  // no error code: the transfer failed on the bus
constexpr int kWrongState = EILSEQ;
constexpr int kOutOfRange = ERANGE;

constexpr uint8_t kFirmwareVersion = 1;
constexpr uint8_t kBootloader = 2;
constexpr uint8_t kCameraReset = 3;
constexpr uint8_t kNativeIsp = 5;
constexpr uint16_t kNativeSize = 5;
constexpr uint8_t kTunnel = 6;
constexpr uint8_t kProfileFlag = 7;
constexpr uint8_t kIspReset = 9;
constexpr uint8_t kBslMode = 12;

constexpr uint8_t kCapGet = 0x01;  // GET_INFO bits
constexpr uint8_t kCapSet = 0x02;

struct UnitControl {
  uint8_t selector;
  uint16_t size;  // 0: the tunnel size
  uint8_t capabilities;
  std::optional<BridgeFamily> only;  // the one bridge family that has it
};

// A family-restricted entry is invisible to the other family's firmware, which then answers ENOENT
// for that selector.
const UnitControl kControls[] = {
    {kFirmwareVersion, 4, kCapGet, std::nullopt},
    {kBootloader, 1, kCapSet, std::nullopt},
    {kCameraReset, 1, kCapSet, std::nullopt},
    {kNativeIsp, kNativeSize, kCapGet | kCapSet, BridgeFamily::Qbi},
    {kTunnel, 0, kCapGet | kCapSet, std::nullopt},
    {kProfileFlag, 1, kCapSet, BridgeFamily::Qbs},
    {kIspReset, 1, kCapSet, std::nullopt},
    {kBslMode, 1, kCapGet | kCapSet, BridgeFamily::Qbs},
};

const UnitControl* Find(uint8_t selector, BridgeFamily family) {
  for (const UnitControl& control : kControls) {
    // An entry with no family restriction matches both families.
    if (control.selector == selector && (!control.only || control.only == family)) return &control;
  }
  return nullptr;
}

}  // namespace

UvcBridge::UvcBridge(std::array<uint8_t, 4> firmware, std::shared_ptr<I2cBus> bus,
                     BridgeModule& module, BridgeFamily family)
    : firmware(firmware), bus(std::move(bus)), module(module), family(family) {}

uint16_t UvcBridge::TunnelSize() const {
  return firmware[0] > 23 || firmware[1] > 11 ? 256 : 512;
}

int UvcBridge::Query(uvc_xu_control_query& query) {
  std::lock_guard lock(mutex);
  std::vector<uint8_t> logged;
  const int result = Handle(query, logged);
  // Every query is logged, including failed ones. Past 8192 entries the oldest is dropped.
  log.push_back({query.unit, query.selector, query.query, query.size, std::move(logged), result});
  if (log.size() > kLogLimit) log.pop_front();
  return result;
}

int UvcBridge::Handle(uvc_xu_control_query& query, std::vector<uint8_t>& logged) {
  // This is checked first, so while the camera is off the bus even an unknown selector answers
  // ENODEV.
  if (OffBus()) return -ENODEV;
  const UnitControl* control = query.unit == kUnit ? Find(query.selector, family) : nullptr;
  if (!control) return -ENOENT;
  // Only the tunnel has a firmware-dependent size, so GET_LEN on selector 6 reports 256 or 512.
  const uint16_t controlSize = control->size ? control->size : TunnelSize();
  uint16_t size = controlSize;
  switch (query.query) {
    case UVC_SET_CUR:
    case UVC_GET_CUR:
    case UVC_GET_MIN:
    case UVC_GET_MAX:
    case UVC_GET_RES:
    case UVC_GET_DEF: break;
    case UVC_GET_LEN: size = 2; break;
    case UVC_GET_INFO: size = 1; break;
    default: return -EINVAL;
  }
  // GET_LEN must be asked with 2 bytes and GET_INFO with 1. Every other query must use the
  // control's own size, for example 5 for the native access.
  if (query.size != size) return -ENOBUFS;
  // Only SET_CUR and GET_CUR are checked against the capabilities. GET_MIN and its kin pass here
  // and stall further down.
  if ((query.query == UVC_SET_CUR && !(control->capabilities & kCapSet)) ||
      (query.query == UVC_GET_CUR && !(control->capabilities & kCapGet))) {
    return -EBADRQC;
  }
  // The null check comes after the size and capability checks, so those errors take precedence
  // over EFAULT.
  if (!query.data) return -EFAULT;

  switch (query.query) {
    case UVC_SET_CUR: {
      // The payload is logged before an armed failure is taken, so a failed SET_CUR still shows
      // what was sent.
      logged.assign(query.data, query.data + size);
      if (const int error = setCurFaults.Take()) return -error;
      return Set(query.selector, query.data, size);
    }
    case UVC_GET_CUR: {
      // An armed failure fires before Get, so a pending reply survives for the next GET_CUR.
      if (const int error = getCurFaults.Take()) return -error;
      std::vector<uint8_t> reply(size);
      const int result = Get(query.selector, reply.data(), size);
      if (result != 0) return result;
      // Get has already cleared the pending reply at this point, so a retry after a shortened
      // reply gets EILSEQ. The log keeps only the bytes that would have arrived.
      if (shortReplies > 0 && shortLength < size) {
        // The driver fails a reply shorter than the control and copies nothing back.
        --shortReplies;
        logged.assign(reply.begin(), reply.begin() + shortLength);
        return -EIO;
      }
      logged = reply;
      std::copy(reply.begin(), reply.end(), query.data);
      return 0;
    }
    case UVC_GET_LEN:
      query.data[0] = static_cast<uint8_t>(controlSize);
      query.data[1] = static_cast<uint8_t>(controlSize >> 8);
      logged.assign(query.data, query.data + 2);
      return 0;
    case UVC_GET_INFO:
      query.data[0] = control->capabilities;
      logged.assign(query.data, query.data + 1);
      return 0;
    default: return -kStall;  // no minimum, maximum, resolution or default on vendor controls
  }
}

int UvcBridge::Set(uint8_t selector, const uint8_t* data, uint16_t size) {
  const uint8_t value = data[0];
  switch (selector) {
    case kBootloader:
      if (value != 0x01) return -kOutOfRange;
      // This flag decides OffBus only when there is no boot port. With a port, OffBus asks the
      // port instead.
      inBootloader = true;
      if (bootPort) bootPort->EnterBootloader();
      return 0;
    case kCameraReset:
      if (value != 0x01) return -kOutOfRange;
      ++cameraResets;
      // A camera reset discards any reply awaiting GET_CUR, so a later GET_CUR on the tunnel or
      // the native access gets EILSEQ.
      pendingReply.clear();
      pendingNative.clear();
      module.ResetCamera();
      return 0;
    case kTunnel: return Tunnel(data, size);
    case kNativeIsp: return NativeIsp(data);
    // Any byte value is passed through to the module unchecked.
    case kProfileFlag: module.SetProfileFlag(value); return 0;
    case kIspReset:
      // The level of the ISP's active-low reset line: 0 holds the ISP in
      // reset, 1 lets it run.
      if (value > 1) return -kOutOfRange;
      module.HoldIspInReset(value == 0);
      return 0;
    case kBslMode:
      if (value > 1) return -kOutOfRange;
      module.SetBslMode(value);
      return 0;
    default: return -kStall;
  }
}

int UvcBridge::Get(uint8_t selector, uint8_t* data, uint16_t size) {
  switch (selector) {
    case kFirmwareVersion: std::copy(firmware.begin(), firmware.end(), data); return 0;
    case kBslMode: data[0] = module.BslMode(); return 0;
    case kNativeIsp:
      if (pendingNative.size() != kNativeSize) return -kWrongState;
      std::copy(pendingNative.begin(), pendingNative.end(), data);
      pendingNative.clear();
      return 0;
    case kTunnel:
      // One reply per read request; a write leaves nothing to fetch.
      if (pendingReply.size() != size) return -kWrongState;
      std::copy(pendingReply.begin(), pendingReply.end(), data);
      pendingReply.clear();
      return 0;
    default: return -kStall;
  }
}

int UvcBridge::Tunnel(const uint8_t* buffer, uint16_t size) {
  // Clearing first means a rejected or failed request leaves no earlier reply for GET_CUR to
  // return.
  pendingReply.clear();
  // Byte 0 of 0x79 gives address 0x3C and a read.
  const uint8_t address = buffer[0] >> 1;
  const bool read = buffer[0] & 1;
  const size_t length = buffer[1];
  if (length != 0 && length != 1 && length != 2 && length != 4) return -kOutOfRange;
  // A read without a register address keeps its count one byte later.
  const size_t countAt = read && length == 0 ? 3 : 2 + length;
  const size_t count = size_t{buffer[countAt]} << 8 | buffer[countAt + 1];
  const size_t dataAt = 4 + length;
  // The data must end within the buffer: in a 256-byte tunnel with L = 2, up to 250 bytes. A read
  // must ask for at least one byte.
  if (dataAt + count > size || (read && count == 0)) return -kOutOfRange;

  std::vector<I2cMessage> messages;
  if (!read) {
    // This copies from the address bytes through the end of the data, then cuts out the two count
    // bytes between them, leaving the address followed directly by the data.
    messages.push_back({false, std::vector<uint8_t>(buffer + 2, buffer + dataAt + count)});
    messages.back().data.erase(messages.back().data.begin() + length,
                               messages.back().data.begin() + length + 2);
  } else {
    // The register address goes out as a write message ahead of the read message, in the same
    // Transfer call.
    if (length > 0)
      messages.push_back({false, std::vector<uint8_t>(buffer + 2, buffer + 2 + length)});
    messages.push_back({true, std::vector<uint8_t>(count, 0)});
  }
  if (bus->Transfer(address, messages) != 0) return -kStall;
  if (read) {
    // The reply echoes the whole request buffer, with the bytes read placed at offset 4 + L.
    pendingReply.assign(buffer, buffer + size);
    std::copy(messages.back().data.begin(), messages.back().data.end(),
              pendingReply.begin() + dataAt);
  }
  return 0;
}

int UvcBridge::NativeIsp(const uint8_t* request) {
  pendingNative.clear();
  if (request[0] > 1) return -kOutOfRange;
  const bool read = request[0] == 1;
  // The register address is sent in the order received. A write appends the two value bytes,
  // making one four-byte message.
  std::vector<I2cMessage> messages{{false, {request[1], request[2]}}};
  if (read) {
    messages.push_back({true, std::vector<uint8_t>(2, 0)});
  } else {
    messages[0].data.insert(messages[0].data.end(), request + 3, request + 5);
  }
  if (bus->Transfer(kIspAddress, messages) != 0) return -kStall;
  if (read) {
    // The reply echoes the request's first three bytes and carries the value read in bytes 3-4.
    pendingNative.assign(request, request + kNativeSize);
    pendingNative[3] = messages[1].data[0];
    pendingNative[4] = messages[1].data[1];
  }
  return 0;
}

void UvcBridge::ShortenReplies(int count, uint16_t length) {
  std::lock_guard lock(mutex);
  // Handle consumes these on GET_CUR. A length at or above the control's size has no effect and
  // leaves the count unspent.
  shortReplies = count;
  shortLength = length;
}

std::vector<BridgeRequest> UvcBridge::Log() const {
  std::lock_guard lock(mutex);
  // Returns a copy, so the caller can inspect it while queries continue.
  return {log.begin(), log.end()};
}

void UvcBridge::ClearLog() {
  std::lock_guard lock(mutex);
  log.clear();
}

int UvcBridge::CameraResets() const {
  std::lock_guard lock(mutex);
  return cameraResets;
}

bool UvcBridge::InBootloader() const {
  std::lock_guard lock(mutex);
  // Reports OffBus rather than the flag, so with a boot port it follows the port's view of the
  // camera.
  return OffBus();
}

void UvcBridge::SetBootPort(std::shared_ptr<UsbBootPort> port) {
  std::lock_guard lock(mutex);
  bootPort = std::move(port);
}

}  // namespace ox::virt
