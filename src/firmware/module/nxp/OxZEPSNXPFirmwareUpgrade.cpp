/*
 * Talks to the NXP ROM loader in three layers. Send and BSLRead move raw packets: Send retries
 * writes, and BSLRead picks a raw or tunnel read by interface. Exchange runs one command: send,
 * wait, read the acknowledgement, read and check the response, acknowledge it. The flows build on
 * these. InitBSLModeRevB must run first: it may move `slave` to the loader's address and fills
 * `maxPacketSize`, which programming and verifying need. The image is referenced, not owned, and
 * must outlive this object.
 */
#include "firmware/module/nxp/OxZEPSNXPFirmwareUpgrade.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "firmware/module/LoaderSupport.h"
#include "log/OxLogger.h"

using namespace std::chrono_literals;
using ox::firmware::InsideRange;
using ox::firmware::LoaderWait;
using ox::firmware::Progress;
using ox::firmware::SectionName;
namespace nxp = ox::firmware::nxp;

namespace {

constexpr int kWriteAttempts = 3;
constexpr auto kRetryWait = 200ms;
constexpr auto kAckWait = 1ms;
// Used only by commands sent with `longWait` (the erases), before the acknowledgement is read.
constexpr auto kEraseWait = 2s;

constexpr uint8_t kErase = 0x02;
constexpr uint8_t kReadMemory = 0x03;
constexpr uint8_t kWriteMemory = 0x04;
constexpr uint8_t kGetProperty = 0x07;
constexpr uint8_t kExecute = 0x09;
constexpr uint8_t kReset = 0x0B;
constexpr uint8_t kDataPhaseFollows = 0x01;
// A count of 3 matches the three parameters {p1, p2, 0} that RunCommandPack sends.
constexpr uint8_t kEraseHeader[4] = {kErase, 0, 0, 3};
constexpr uint8_t kWriteHeader[4] = {kWriteMemory, kDataPhaseFollows, 0, 3};
constexpr uint8_t kReadHeader[4] = {kReadMemory, 0, 0, 3};

constexpr uint32_t kVersionProperty = 0x01;
constexpr uint32_t kMaxPacketSizeProperty = 0x0B;
constexpr uint32_t kDeviceIdProperty = 0x10;

// The application and the stack it starts with.
constexpr uint32_t kApplicationAddress = 0x800;
constexpr uint32_t kInitialStack = 0x1FFFE000;
// The vector table, programmed on its own; the configuration sector after
// it is left as the factory wrote it.
constexpr uint32_t kFirstBlockSize = 0x400;
// Read back after an erase to see that the loader still answers.
constexpr uint32_t kEraseCheckLength = 256;
// A data packet travels in one read of a 16-bit count.
constexpr uint32_t kLargestPacket = 0xFFFF - nxp::kFraming;

// Progress weights of the upgrade's steps, in percent.
constexpr unsigned kControlProgramWeight = 30;
constexpr unsigned kControlVerifyWeight = 20;
constexpr unsigned kBootdataProgramWeight = 30;
constexpr unsigned kBootdataVerifyWeight = 19;
constexpr unsigned kFinishWeight = 1;

}  // namespace

OxZEPSNXPFirmwareUpgrade::OxZEPSNXPFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave,
                                                   const ox::firmware::ModuleImage& image)
    : camera(camera), slave(slave), image(image) {}

const std::string& OxZEPSNXPFirmwareUpgrade::Name() const {
  return camera.Info().deviceName;
}

// --- transport -----------------------------------------------------------------------

int OxZEPSNXPFirmwareUpgrade::Send(const nxp::Packet& packet) {
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    // The start byte goes as the one-byte register address, and the rest of the packet goes as
    // data.
    if (camera.GenericI2CWrite(slave, 1, packet[0], static_cast<uint16_t>(packet.size() - 1),
                               packet.data() + 1) == 0) {
      return 0;
    }
    OX_WARN("I2C write failed on attempt {}/{}", attempt, kWriteAttempts);
    // No wait follows the last attempt.
    if (attempt < kWriteAttempts) LoaderWait(kRetryWait);
  }
  OX_ERROR("{}", Name());
  return -1;
}

int OxZEPSNXPFirmwareUpgrade::BSLRead(uint16_t size, uint8_t* buffer) {
  // MIPI modules are read raw from the bus. USB cameras use a tunnel read with no register address
  // (address size 0).
  if (camera.Info().interfaceType == OX_CAMERA_INTERFACE_MIPI) {
    return camera.RawI2CRead(slave, size, buffer);
  }
  return camera.GenericI2CRead(slave, 0, 0, size, buffer);
}

bool OxZEPSNXPFirmwareUpgrade::ReadAcknowledgement(uint8_t& type) {
  uint8_t ack[2] = {0, 0};
  if (BSLRead(sizeof ack, ack) != 0) return false;
  // `type` is set even when it is not an acknowledgement, so callers can log what arrived.
  type = ack[1];
  return type == nxp::kAckType;
}

int OxZEPSNXPFirmwareUpgrade::CheckCommand(ox::ByteSpan response) {
  // The size and type are checked before the CRC and status are read at fixed offsets.
  if (response.size() < nxp::kResponseSize || response[1] != nxp::kCommandType) return -1;
  const uint16_t crc = nxp::FrameCrc(response);
  const uint16_t carried = nxp::CarriedCrc(response);
  if (crc != carried) {
    OX_ERROR("Verification CRC: 0x{:02x},0x{:02x}", crc & 0xFF, crc >> 8);
    OX_ERROR("Verification Response: 0x{:02x},0x{:02x}", carried & 0xFF, carried >> 8);
    return -1;
  }
  const uint32_t status = nxp::ResponseStatus(response);
  if (status != 0) {
    OX_ERROR("Command Status Error: 0x{:08x}", status);
    return -1;
  }
  return 0;
}

int OxZEPSNXPFirmwareUpgrade::FinishCommand() {
  // After a data phase the loader sends a second response that closes the command. It is read here
  // with no acknowledgement before it, then acknowledged.
  std::vector<uint8_t> response(nxp::kResponseSize);
  if (BSLRead(static_cast<uint16_t>(response.size()), response.data()) != 0 ||
      CheckCommand(response) != 0) {
    return -1;
  }
  return Send(nxp::Acknowledgement());
}

int OxZEPSNXPFirmwareUpgrade::Exchange(const nxp::Packet& packet, std::vector<uint8_t>& response,
                                       bool longWait) {
  if (Send(packet) != 0) return -1;
  // The erase wait comes on top of the 1 ms wait that precedes every acknowledgement read.
  if (longWait) LoaderWait(kEraseWait);
  LoaderWait(kAckWait);
  uint8_t type = 0;
  if (!ReadAcknowledgement(type)) {
    OX_ERROR("{} response[1]: {:#x}", Name(), type);
    return -1;
  }
  response.assign(nxp::kResponseSize, 0);
  if (BSLRead(static_cast<uint16_t>(response.size()), response.data()) != 0 ||
      CheckCommand(response) != 0) {
    OX_ERROR("{} CheckCommand failed", Name());
    return -1;
  }
  return Send(nxp::Acknowledgement());
}

// --- commands --------------------------------------------------------------------------

int OxZEPSNXPFirmwareUpgrade::RunCommandPack(const uint8_t (&header)[4], uint32_t p1, uint32_t p2,
                                             bool longWait) {
  std::vector<uint8_t> response;
  return Exchange(nxp::CommandPacket(header, {p1, p2, 0}), response, longWait);
}

int OxZEPSNXPFirmwareUpgrade::GetProperty(uint32_t property, uint32_t& value) {
  std::vector<uint8_t> response;
  if (Exchange(nxp::CommandPacket(kGetProperty, 0, {property}), response) != 0) return -1;
  // For a property response, the value sits in the payload after the status.
  value = nxp::ResponseValue(response);
  return 0;
}

int OxZEPSNXPFirmwareUpgrade::GetSystemDeviceId() {
  uint32_t id = 0;
  // The id itself is discarded; only whether the loader answers matters.
  return GetProperty(kDeviceIdProperty, id);
}

int OxZEPSNXPFirmwareUpgrade::GetBSLVersion() {
  uint32_t version = 0;
  return GetProperty(kVersionProperty, version);
}

int OxZEPSNXPFirmwareUpgrade::GetMaxPacketSize() {
  // The size lands in the member that PacketSizeUsable and the data loops rely on.
  return GetProperty(kMaxPacketSizeProperty, maxPacketSize);
}

int OxZEPSNXPFirmwareUpgrade::ExecuteDevice() {
  std::vector<uint8_t> response;
  // Starts the application at 0x800 with the stack value it expects.
  return Exchange(nxp::CommandPacket(kExecute, 0, {kApplicationAddress, 0, kInitialStack}),
                  response);
}

int OxZEPSNXPFirmwareUpgrade::ResetDevice() {
  std::vector<uint8_t> response;
  return Exchange(nxp::CommandPacket(kReset, 0, {}), response);
}

bool OxZEPSNXPFirmwareUpgrade::PingAt(uint8_t address) {
  const nxp::Packet ping = nxp::Ping();
  int attempt = 1;
  // The ping goes to `address`, not `slave`. Its type byte is sent as the data after the start
  // byte.
  while (camera.GenericI2CWrite(address, 1, ping[0], 1, ping.data() + 1) != 0) {
    OX_WARN("I2C write failed on attempt {}/{}", attempt, kWriteAttempts);
    if (attempt == kWriteAttempts) return false;
    LoaderWait(kRetryWait);
    ++attempt;
  }
  LoaderWait(kAckWait);
  // BSLRead reads from `slave`, so `slave` is switched to `address` for the response. On success
  // it stays there for all later commands; on failure it is restored.
  const uint8_t previous = slave;
  slave = address;
  uint8_t head[2] = {0, 0};
  uint8_t rest[nxp::kPingResponseRest] = {};
  if (BSLRead(sizeof head, head) == 0 && head[1] == nxp::kPingResponseType &&
      BSLRead(sizeof rest, rest) == 0) {
    return true;
  }
  slave = previous;
  return false;
}

int OxZEPSNXPFirmwareUpgrade::PingDevice() {
  if (PingAt(slave)) return 0;
  // The loader's own address is tried only when it differs from the module's.
  if (slave != kLoaderAddress && PingAt(kLoaderAddress)) return 0;
  OX_ERROR("{}", Name());
  return -1;
}

int OxZEPSNXPFirmwareUpgrade::RestartLoader() {
  // A loader line already at 1 does not start the loader again; one that
  // stopped answering (the module dropped off its bus mid-write) comes
  // back when the line is switched off and on.
  OX_WARN("{} loader does not answer, switching the BSL mode again.", Name());
  camera.SetBSLMode(0);
  if (camera.SetBSLMode(1) != 0) return -1;
  return PingDevice();
}

int OxZEPSNXPFirmwareUpgrade::InitBSLModeRevB() {
  if (camera.SetBSLMode(1) != 0) {
    OX_ERROR("{} Failed to enter BSL mode.", Name());
    return -1;
  }
  OX_INFO("Start to ping device.");
  // RestartLoader runs only when the first ping fails.
  if (PingDevice() != 0 && RestartLoader() != 0) {
    OX_ERROR("{} Failed to ping the device.", Name());
    return -1;
  }
  OX_INFO("Ping device done.");
  OX_INFO("Start to get system device ID.");
  if (GetSystemDeviceId() != 0) {
    OX_ERROR("{} Failed to get system device ID.", Name());
    return -1;
  }
  OX_INFO("Get system device ID done.");
  OX_INFO("Start to get BSL version.");
  if (GetBSLVersion() != 0) {
    OX_ERROR("{} Failed to get BSL version.", Name());
    return -1;
  }
  OX_INFO("Get BSL version done.");
  OX_INFO("Start to get Max Packet Size.");
  if (GetMaxPacketSize() != 0) {
    OX_ERROR("{} Failed to get Max Packet Size.", Name());
    return -1;
  }
  OX_INFO("Get Max Packet Size done. Size: {}", maxPacketSize);
  // A size of 0 would never advance through a section.
  return PacketSizeUsable() ? 0 : -1;
}

// --- erase, program, verify ------------------------------------------------------------

bool OxZEPSNXPFirmwareUpgrade::PacketSizeUsable() const {
  // Accepts 1 to 65529 bytes.
  if (maxPacketSize != 0 && maxPacketSize <= kLargestPacket) return true;
  OX_ERROR("{} loader packet size {} cannot carry data.", Name(), maxPacketSize);
  return false;
}

int OxZEPSNXPFirmwareUpgrade::ProgramSectionRevB(uint32_t address, uint32_t length,
                                                 size_t fileOffset, Progress& progress) {
  if (!PacketSizeUsable()) return -1;
  // A refused write shows in the acknowledgement of its first data packet.
  RunCommandPack(kWriteHeader, address, length, false);
  for (uint32_t done = 0; done < length;) {
    // With a packet size of 32 and a length of 100, the chunks are 32, 32, 32 and 4.
    const uint32_t chunk = std::min(maxPacketSize, length - done);
    if (Send(nxp::DataPacket(ox::ByteSpan(image.bytes.data() + fileOffset + done, chunk))) != 0) {
      return -1;
    }
    LoaderWait(kAckWait);
    uint8_t type = 0;
    if (!ReadAcknowledgement(type)) {
      OX_ERROR("{} Check ack failed response[1] = {:#x}", Name(), type);
      return -1;
    }
    done += chunk;
    progress.SetFraction(done, length);
  }
  return FinishCommand();
}

int OxZEPSNXPFirmwareUpgrade::VerifyData(uint32_t address, uint32_t length, const uint8_t* expected,
                                         Progress& progress) {
  if (!PacketSizeUsable() || RunCommandPack(kReadHeader, address, length, false) != 0) return -1;
  std::vector<uint8_t> packet;
  for (uint32_t done = 0; done < length;) {
    const uint32_t chunk = std::min(maxPacketSize, length - done);
    // Each read takes one whole data packet: the chunk plus 6 framing bytes.
    packet.assign(chunk + nxp::kFraming, 0);
    if (BSLRead(static_cast<uint16_t>(packet.size()), packet.data()) != 0) return -1;
    if (packet[1] != nxp::kDataType) {
      OX_ERROR("Get error response 0x{:02X}, Verification: 0xA5", packet[1]);
      return -1;
    }
    const uint16_t crc = nxp::FrameCrc(packet);
    const uint16_t carried = nxp::CarriedCrc(packet);
    if (crc != carried) {
      OX_ERROR("Verification CRC: 0x{:02x},0x{:02x}", crc & 0xFF, crc >> 8);
      OX_ERROR("Verification Response: 0x{:02x},0x{:02x}", carried & 0xFF, carried >> 8);
      return -1;
    }
    // The packet is acknowledged before it is compared, so a mismatch returns after the loader has
    // had its acknowledgement.
    if (Send(nxp::Acknowledgement()) != 0) return -1;
    // With no `expected`, only the type and CRC of each packet are checked; the erase check uses
    // this.
    if (expected && !std::equal(packet.begin() + nxp::kFraming, packet.end(), expected + done)) {
      OX_ERROR("Verification data failed at index {}", done);
      return -1;
    }
    done += chunk;
    progress.SetFraction(done, length);
  }
  return FinishCommand();
}

bool OxZEPSNXPFirmwareUpgrade::EraseRange(OX_FLASH_FW_TYPE type, FlashRange& range) const {
  const ox::formats::ModuleFirmwareImage& layout = image.layout;
  uint64_t start = 0;
  uint64_t end = 0;  // excluded
  switch (type) {
    case OX_FLASH_FW_TYPE_FIRMWARE:
      // The application area, up to the calibration (or product-information)
      // area.
      start = kApplicationAddress;
      // If neither area is known, `end` equals `start` and the range is rejected below. With
      // calibration at 0x30000, the range is 0x800 with length 0x2F800.
      end = layout.calibration.address != 0   ? layout.calibration.address
            : layout.productInfo.address != 0 ? layout.productInfo.address
                                              : start;
      break;
    case OX_FLASH_FW_TYPE_CALIBRATION:
      // Up to the product-information area, which must be known: without
      // it the length would wrap around.
      start = layout.calibration.address;
      end = layout.productInfo.address;
      break;
    case OX_FLASH_FW_TYPE_PRODUCT_INFO:
      start = layout.productInfo.address;
      // Product information runs to the end of the 0x40000-byte flash.
      end = kFlashSize;
      break;
    case OX_FLASH_FW_TYPE_FIRST_BLOCK:
      start = 0;
      end = kFirstBlockSize;
      break;
  }
  // An address of 0 means unknown, except for the first block, which really starts at 0.
  const bool known = type == OX_FLASH_FW_TYPE_FIRST_BLOCK || start != 0;
  if (!known || end <= start || end > kFlashSize) {
    OX_ERROR("{} has no flash range to erase for this image.", Name());
    return false;
  }
  // The narrowing is exact because `end` is at most kFlashSize.
  range = {static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)};
  return true;
}

bool OxZEPSNXPFirmwareUpgrade::FirmwareFitsPlan() const {
  FlashRange range{};
  const auto& layout = image.layout;
  // The control section must start at 0 and reach past 0x800, since the upgrade writes it as a
  // first block plus an application part.
  if (layout.control.address != 0 || layout.control.length <= kApplicationAddress ||
      !EraseRange(OX_FLASH_FW_TYPE_FIRMWARE, range)) {
    return false;
  }
  const uint64_t end = uint64_t{range.start} + range.length;
  // Control must end before the erase range ends, and bootdata must lie inside the range. For
  // example, with an end of 0x30000, control at 0 of length 0x20000 fits.
  return InsideRange(layout.control.address, layout.control.length, 0, end - 1) &&
         InsideRange(layout.bootdata.address, layout.bootdata.length, range.start, end - 1);
}

int OxZEPSNXPFirmwareUpgrade::CleanSensorFirmwareRevB(OX_FLASH_FW_TYPE type) {
  FlashRange range{};
  if (!EraseRange(type, range)) return -1;
  if (RunCommandPack(kEraseHeader, range.start, range.length, true) != 0) {
    OX_ERROR("{}", Name());
    return -1;
  }
  Progress unreported;
  // Reads 256 bytes from address 0 without comparing them, only to see that the loader still
  // answers.
  if (VerifyData(0, kEraseCheckLength, nullptr, unreported) != 0) {
    OX_ERROR("{}", Name());
    return -1;
  }
  return 0;
}

// --- the flows ---------------------------------------------------------------------------

int OxZEPSNXPFirmwareUpgrade::ProgramStep(uint32_t address, uint32_t length, size_t fileOffset,
                                          Progress& progress) {
  const int result = ProgramSectionRevB(address, length, fileOffset, progress.Child());
  // The step is counted done even on failure, and `result` decides the code.
  progress.StepDone();
  return result == 0 ? 0 : kProgramFailed;
}

int OxZEPSNXPFirmwareUpgrade::VerifyStep(uint32_t address, uint32_t length, size_t fileOffset,
                                         Progress& progress) {
  const int result = VerifyData(address, length, image.bytes.data() + fileOffset, progress.Child());
  progress.StepDone();
  if (result == 0) return 0;
  OX_ERROR("{}", Name());
  return kVerifyFailed;
}

int OxZEPSNXPFirmwareUpgrade::UpdateSensorFirmwareRevB(std::function<void(int)> report) {
  // Both refusals come before the module is switched into its loader.
  if (image.kind != OX_MCU_TYPE_NXP) {
    OX_ERROR("Firmware is incompatible with this device.");
    return kIncompatible;
  }
  if (!FirmwareFitsPlan()) {
    OX_ERROR("Firmware sections do not fit the flash of this device.");
    return kIncompatible;
  }
  if (InitBSLModeRevB() != 0) {
    // Nothing was erased: the application may run again.
    camera.SetBSLMode(0);
    return kUnreachable;
  }

  OX_INFO("Start to clean sensor.");
  // Erases 0–0x400 and the application range, leaving the sector at 0x400–0x800 alone.
  if (CleanSensorFirmwareRevB(OX_FLASH_FW_TYPE_FIRST_BLOCK) != 0 ||
      CleanSensorFirmwareRevB(OX_FLASH_FW_TYPE_FIRMWARE) != 0) {
    OX_ERROR("{} Failed to clean sensor.", Name());
    return kEraseFailed;
  }
  OX_INFO("Clean sensor done.");

  // 0 is reported before `report` is moved into the progress tracker.
  if (report) report(0);
  Progress progress(std::move(report));
  for (unsigned weight : {kControlProgramWeight, kControlVerifyWeight, kBootdataProgramWeight,
                          kBootdataVerifyWeight, kFinishWeight}) {
    progress.AddStep(weight);
  }

  const auto& control = image.layout.control;
  const auto& bootdata = image.layout.bootdata;
  Progress unreported;
  // The vector table is written first, from the start of the control section, and carries no
  // progress weight.
  if (ProgramSectionRevB(0, kFirstBlockSize, control.fileOffset, unreported) != 0) {
    return kProgramFailed;
  }
  // The application part skips the first 0x800 bytes. A control length of 0x10000 writes 0xF800
  // bytes to 0x800 from fileOffset + 0x800.
  if (ProgramStep(kApplicationAddress, control.length - kApplicationAddress,
                  control.fileOffset + kApplicationAddress, progress) != 0) {
    return kProgramFailed;
  }
  OX_INFO("start verification mcu control");
  // This verifies the whole control section from address 0, including the 0x400–0x800 sector that
  // was not written.
  if (VerifyStep(control.address, control.length, control.fileOffset, progress) != 0) {
    return kVerifyFailed;
  }
  OX_INFO("Verification mcu control done");
  if (ProgramStep(bootdata.address, bootdata.length, bootdata.fileOffset, progress) != 0) {
    return kProgramFailed;
  }
  OX_INFO("start verification bootdata");
  if (VerifyStep(bootdata.address, bootdata.length, bootdata.fileOffset, progress) != 0) {
    return kVerifyFailed;
  }
  OX_INFO("Verification bootdata done");

  OX_INFO("Start to execute device.");
  // On failure the loader line is left on.
  if (ExecuteDevice() != 0) {
    OX_ERROR("{} Failed to execute the device.", Name());
    return kExecuteFailed;
  }
  OX_INFO("execute device done.");
  camera.SetBSLMode(0);
  progress.Finish();
  return 0;
}

int OxZEPSNXPFirmwareUpgrade::FlashSectionRevB(OX_FLASH_FW_TYPE type) {
  // A length of 0 means the image has no such section; it is refused before the loader is entered.
  const ox::formats::ModuleImageSection section = image.Section(type);
  FlashRange range{};
  if (section.length == 0 || !EraseRange(type, range) ||
      !InsideRange(section.address, section.length, range.start,
                   uint64_t{range.start} + range.length - 1)) {
    OX_ERROR("The {} section does not fit the flash of this device.", SectionName(type));
    return kFailed;
  }
  if (InitBSLModeRevB() != 0) return kFailed;
  if (CleanSensorFirmwareRevB(type) != 0) {
    OX_ERROR("{} Failed to clean {} data.", Name(), SectionName(type));
    return kFailed;
  }
  Progress unreported;
  if (ProgramSectionRevB(section.address, section.length, section.fileOffset, unreported) != 0) {
    return kFailed;
  }
  if (VerifyData(section.address, section.length, image.bytes.data() + section.fileOffset,
                 unreported) != 0) {
    OX_ERROR("{}", Name());
    return kFailed;
  }
  // A section flash ends with a reset rather than an execute.
  if (ResetDevice() != 0) {
    OX_ERROR("{} Failed to reset the device.", Name());
    return kFailed;
  }
  camera.SetBSLMode(0);
  return 0;
}
