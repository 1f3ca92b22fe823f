/*
 * Rewrites the flash of a module's TI microcontroller through its ROM loader, using a parsed
 * module image. CheckDriver switches the module into the loader over the camera's register
 * transport and records in the shared loaderState whether it had to force that switch. Each later
 * step sends a framed packet with Send, which remembers the packet's first two bytes as a register
 * so that BSLRead can read the acknowledgement and the response back from that same register.
 * UpdateSensorFirmwareRevA erases, programs and verifies the control and bootdata sections with
 * weighted progress, and FlashSectionRevA does the same for one calibration or product-information
 * section. Both start the application only when the switch was forced, then clear the loader mode.
 */
#include "firmware/module/ti/OxZEPSTIFirmwareUpgrade.h"

#include <algorithm>
#include <chrono>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "firmware/module/LoaderSupport.h"
#include "log/OxLogger.h"

using namespace std::chrono_literals;
using ox::firmware::InsideRange;
using ox::firmware::LoaderWait;
using ox::firmware::Progress;
using ox::firmware::SectionName;
namespace ti = ox::firmware::ti;

namespace {

// In its loader the microcontroller answers this at register 0xBB (one-byte
// register address).
constexpr uint8_t kLoaderIdRegister = 0xBB;
// The value that LoaderAnswers and CheckDriver accept at kLoaderIdRegister as proof that the
// loader is running.
constexpr uint8_t kLoaderId = 0x51;

// Used only on the MIPI path of ResetModeSwitch, where each attempt writes mode 0 and then reads
// it back.
constexpr int kModeResetAttempts = 10;
// Flash ranges the loader checks by CRC in one request.
constexpr uint32_t kVerifyPiece = 0x10000;
// A loader's response core is a handful of bytes; a longer length is a
// corrupt frame, not something to read.
constexpr uint16_t kMaxResponseCore = 64;

// The pause between reading the erase packet's acknowledgement and reading its status response.
constexpr auto kEraseWait = 1s;
// The pause after the verify packet is sent, before its acknowledgement is read;
// kVerifyResponseWait is the further pause before the CRC response is read.
constexpr auto kVerifyAckWait = 300ms;
constexpr auto kVerifyResponseWait = 100ms;
// The pause after FlashSectionRevA clears the loader mode, before it returns.
constexpr auto kSectionSettle = 300ms;

// Progress weights of the upgrade's steps, in percent.
constexpr unsigned kControlWeight = 50;
// The three weights sum to 100: the two sections are programmed, and the final 1 is reported by
// progress.Finish once the application has started.
constexpr unsigned kBootdataWeight = 49;
constexpr unsigned kFinishWeight = 1;

}  // namespace

// Holds references only, so camera, image and loaderState must outlive the object; CheckDriver
// writes loaderState and StartApplicationIfSwitched reads it.
OxZEPSTIFirmwareUpgrade::OxZEPSTIFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave,
                                                 const ox::firmware::ModuleImage& image,
                                                 int32_t& loaderState)
    : camera(camera), slave(slave), image(image), loaderState(loaderState) {}

// --- transport -----------------------------------------------------------------------

int OxZEPSTIFirmwareUpgrade::Send(const ti::Packet& packet) {
  // The register is the first two packet bytes, taken big-endian. For the connection packet (0x80,
  // 0x01, 0x00, core, four CRC bytes) this gives 0x8001, and the remaining 6 bytes are written as
  // data.
  lastRegister = static_cast<uint16_t>(packet[0] << 8 | packet[1]);
  return camera.GenericI2CWrite(slave, 2, lastRegister, static_cast<uint16_t>(packet.size() - 2),
                                packet.data() + 2);
}

// On MIPI the read has no register phase. Otherwise it repeats lastRegister, so every read belongs
// to the most recent Send.
int OxZEPSTIFirmwareUpgrade::BSLRead(uint16_t size, uint8_t* buffer) {
  if (camera.Info().interfaceType == OX_CAMERA_INTERFACE_MIPI) {
    return camera.RawI2CRead(slave, size, buffer);
  }
  return camera.GenericI2CRead(slave, 2, lastRegister, size, buffer);
}

int OxZEPSTIFirmwareUpgrade::ReadAcknowledgement(uint8_t& ack) {
  // Any nonzero transport result becomes -1; judging the acknowledgement's value is left to the
  // caller.
  return BSLRead(1, &ack) == 0 ? 0 : -1;
}

int OxZEPSTIFirmwareUpgrade::ReadBSLResponseWithLength(std::vector<uint8_t>& response) {
  // Reads the 3-byte head first to learn the core length, then the core plus 4 CRC bytes. A status
  // core of 2 bytes gives reads of 3 and then 6, for a 9-byte frame.
  std::vector<uint8_t> frame(ti::kResponseFrameHead);
  if (BSLRead(static_cast<uint16_t>(frame.size()), frame.data()) != 0) return -1;
  const uint16_t coreLength = ox::LoadLittle16(frame.data() + 1);
  // Capping the length at 64 keeps `rest` well inside uint16_t and prevents a garbled length from
  // driving a large read.
  if (coreLength > kMaxResponseCore) {
    OX_ERROR("{} loader response of {} bytes is not a response.", camera.Info().deviceName,
             coreLength);
    return -1;
  }
  const uint16_t rest = static_cast<uint16_t>(coreLength + ti::kResponseCrcSize);
  frame.resize(frame.size() + rest);
  if (BSLRead(rest, frame.data() + ti::kResponseFrameHead) != 0) return -1;
  // The caller's vector is replaced only after both reads succeed.
  response = std::move(frame);
  return 0;
}

int OxZEPSTIFirmwareUpgrade::Exchange(const ti::Packet& packet) {
  uint8_t ack = 0xFF;
  if (Send(packet) != 0 || ReadAcknowledgement(ack) != 0) return -1;
  std::vector<uint8_t> response;
  // The response is read only when the acknowledgement was 0, and it must then be a success status
  // message.
  if (ack != 0 || ReadBSLResponseWithLength(response) != 0 || !ti::IsSuccessStatus(response)) {
    OX_ERROR("{}", camera.Info().deviceName);
    return -1;
  }
  return 0;
}

// --- entering the loader -------------------------------------------------------------

bool OxZEPSTIFirmwareUpgrade::LoaderAnswers() {
  uint8_t id = 0;
  // This read uses a one-byte register address, unlike packet traffic, which uses two.
  if (camera.GenericI2CRead(slave, 1, kLoaderIdRegister, 1, &id) != 0) return false;
  return id == kLoaderId;
}

void OxZEPSTIFirmwareUpgrade::ResetModeSwitch() {
  // Outside MIPI there is a single clear with no read-back.
  if (camera.Info().interfaceType != OX_CAMERA_INTERFACE_MIPI) {
    if (camera.SetBSLMode(0) != 0) OX_WARN("Failed to clear BSL mode before retry");
    return;
  }
  // Up to 10 write-and-read-back rounds. If mode 0 is never read back, this only logs, and
  // CheckDriver carries on with its retry regardless.
  for (int attempt = 1; attempt <= kModeResetAttempts; ++attempt) {
    uint8_t mode = 0xFF;
    camera.SetBSLMode(0);
    if (camera.GetBSLMode(mode) == 0 && mode == 0) {
      OX_INFO("BSL mode reset to 0 after {} attempt(s)", attempt);
      return;
    }
    OX_WARN("BSL mode not reset yet (mode=0x{:02x}), retry {}/{}", mode, attempt,
            kModeResetAttempts);
  }
  OX_ERROR("Failed to reset BSL mode after {} attempts", kModeResetAttempts);
}

void OxZEPSTIFirmwareUpgrade::LeaveLoader() {
  OX_WARN("Set BSL mode to 0.");
  if (camera.SetBSLMode(0) != 0) OX_ERROR("Failed to set BSL mode to 0.");
}

int OxZEPSTIFirmwareUpgrade::CheckDriver() {
  const std::string& name = camera.Info().deviceName;
  // The first attempt: enter the loader and read the identifier. A match returns at once and
  // leaves loaderState untouched.
  const int entered = camera.SetBSLMode(1);
  if (entered != 0) {
    OX_ERROR("{} failed to enter BSL mode.", name);
    // A negative camera error is passed up unchanged; any positive one becomes -1.
    return entered < 0 ? entered : -1;
  }
  uint8_t id = 0;
  if (camera.GenericI2CRead(slave, 1, kLoaderIdRegister, 1, &id) != 0) {
    OX_WARN("{} start to change the BSL mode in second time", name);
  } else if (id == kLoaderId) {
    return 0;
  }
  // Set before the retry and kept even if the retry fails. It makes the flows send the
  // start-application packet at the end.
  loaderState = kLoaderStartApplication;
  ResetModeSwitch();
  if (camera.SetBSLMode(1) != 0) {
    OX_ERROR("{} failed to enter BSL mode in retry.", name);
    return -1;
  }
  uint8_t ack = 0xFF;
  // The connection packet needs only acknowledgement 0; no response frame is read for it.
  if (Send(ti::ConnectionPacket()) != 0 || ReadAcknowledgement(ack) != 0 || ack != 0) {
    OX_ERROR("{} failed to connect to BSL mode.", name);
    LeaveLoader();
    return -1;
  }
  // Even after a successful connect, the identifier must now answer, or the module is taken back
  // out of the loader.
  if (LoaderAnswers()) return 0;
  OX_ERROR("{} failed to change the BSL mode.", name);
  LeaveLoader();
  return -1;
}

// --- erase, program, verify ------------------------------------------------------------

bool OxZEPSTIFirmwareUpgrade::EraseRange(OX_FLASH_FW_TYPE type, FlashRange& range) const {
  const ox::formats::ModuleFirmwareImage& layout = image.layout;
  int64_t start = 0;
  int64_t end = -1;
  // The firmware range runs from the control address up to just below the first of the calibration
  // and product-information areas that has a nonzero address. With control at 0 and calibration at
  // 0x1F000, the range is 0 to 0x1EFFF.
  if (type == OX_FLASH_FW_TYPE_FIRMWARE) {
    // Everything below the calibration (or product-information) area. The
    // end is counted from the control section's address, which is right
    // for images that put the control section at 0, as all of them do.
    start = layout.control.address;
    if (layout.calibration.address != 0) {
      end = int64_t{layout.calibration.address} - layout.control.address - 1;
    } else if (layout.productInfo.address != 0) {
      end = int64_t{layout.productInfo.address} - layout.control.address - 1;
    } else {
      // With neither area present, the whole flash is covered: 0 to 0x1FFFF.
      end = kFlashSize - 1;
    }
  } else if (type == OX_FLASH_FW_TYPE_CALIBRATION || type == OX_FLASH_FW_TYPE_PRODUCT_INFO) {
    const ox::formats::ModuleImageSection section = image.Section(type);
    start = section.address;
    // A section of length 0 makes end = address - 1, which the check below rejects. A calibration
    // section at 0x1F000 with length 0x800 ends at 0x1F7FF.
    end = int64_t{section.address} + section.length - 1;
  }
  // The int64_t arithmetic cannot wrap, so both an empty range and one that runs past kFlashSize
  // are refused here.
  if (end < start || end >= kFlashSize) return false;
  range = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
  return true;
}

bool OxZEPSTIFirmwareUpgrade::FirmwareFitsEraseRange() const {
  FlashRange range{};
  if (!EraseRange(OX_FLASH_FW_TYPE_FIRMWARE, range)) return false;
  const auto& layout = image.layout;
  // Only the control and bootdata sections are checked, because those are the two that
  // UpdateSensorFirmwareRevA programs after a firmware erase.
  return InsideRange(layout.control.address, layout.control.length, range.start, range.end) &&
         InsideRange(layout.bootdata.address, layout.bootdata.length, range.start, range.end);
}

int OxZEPSTIFirmwareUpgrade::CleanSensorFirmwareRevA(OX_FLASH_FW_TYPE type) {
  FlashRange range{};
  if (!EraseRange(type, range)) {
    OX_ERROR("{} has no flash range to erase for this image.", camera.Info().deviceName);
    return -1;
  }
  // The loader must be unlocked with the password packet before it accepts a range erase.
  if (Exchange(ti::UnlockPacket()) != 0) return -1;
  uint8_t ack = 0xFF;
  if (Send(ti::RangeErasePacket(range.start, range.end)) != 0 || ReadAcknowledgement(ack) != 0) {
    return -1;
  }
  // The wait comes after the acknowledgement and before the status response, which arrives only
  // once the erase has finished.
  LoaderWait(kEraseWait);
  std::vector<uint8_t> response;
  if (ack != 0 || ReadBSLResponseWithLength(response) != 0 || !ti::IsSuccessStatus(response)) {
    OX_ERROR("{}", camera.Info().deviceName);
    return -1;
  }
  return 0;
}

int OxZEPSTIFirmwareUpgrade::ProgramSectionRevA(uint32_t address, uint32_t length,
                                                size_t fileOffset, Progress& progress) {
  const std::string& name = camera.Info().deviceName;
  // The section is sent in chunks of at most 128 bytes. A length of 300 gives chunks of 128, 128
  // and 44; a length of 0 sends nothing and returns 0.
  for (uint32_t done = 0; done < length;) {
    const uint32_t chunk = std::min<uint32_t>(ti::kMaxProgramChunk, length - done);
    // Reads image.bytes from fileOffset onward, so the section's fileOffset and length must lie
    // inside the image bytes.
    const ox::ByteSpan data(image.bytes.data() + fileOffset + done, chunk);
    uint8_t ack = 0xFF;
    if (Send(ti::ProgramPacket(address + done, data)) != 0 || ReadAcknowledgement(ack) != 0) {
      return -1;
    }
    if (ack != 0) {
      OX_ERROR("{}", name);
      return -1;
    }
    std::vector<uint8_t> response;
    if (ReadBSLResponseWithLength(response) != 0) return -1;
    if (!ti::IsSuccessStatus(response)) {
      OX_ERROR("{} response[3]=0x{:02x}, response[4]=0x{:02x}", name, ti::ResponseByte(response, 3),
               ti::ResponseByte(response, 4));
      return -1;
    }
    done += chunk;
    // Progress is advanced only after the loader reports success for the chunk.
    progress.SetFraction(done, length);
  }
  return 0;
}

bool OxZEPSTIFirmwareUpgrade::VerifySectionRevA(uint32_t address, uint32_t length,
                                                size_t fileOffset, bool report) {
  // The image-side CRC uses the same CRC-32/JAMCRC that the loader applies to the flash range.
  const uint32_t expected =
      ti::FlashRangeCrc(ox::ByteSpan(image.bytes.data() + fileOffset, length));
  if (Send(ti::VerifyPacket(address, length)) != 0) return false;
  LoaderWait(kVerifyAckWait);
  uint8_t ack = 0xFF;
  if (ReadAcknowledgement(ack) != 0) return false;
  if (ack != 0) {
    if (report) OX_ERROR("verificationResponse[0] is not 0x00, it is 0x{:02x}", ack);
    return false;
  }
  LoaderWait(kVerifyResponseWait);
  std::vector<uint8_t> response;
  if (ReadBSLResponseWithLength(response) != 0) return false;
  // Empty when the core is not a verification result (0x32) or is too short to hold a CRC.
  const std::optional<uint32_t> actual = ti::VerificationCrc(response);
  if (!actual) {
    if (report) {
      OX_ERROR("verificationResponse[4] is not 0x32, it is 0x{:02x}",
               ti::ResponseByte(response, 3));
    }
    return false;
  }
  if (*actual == expected) return true;
  if (report) {
    // The CRC is logged low byte first, matching the little-endian order it has on the wire.
    OX_ERROR("verificationCRC: 0x{:02x},0x{:02x},0x{:02x},0x{:02x}", expected & 0xFF,
             expected >> 8 & 0xFF, expected >> 16 & 0xFF, expected >> 24);
    OX_ERROR("verificationResponse: 0x{:02x},0x{:02x},0x{:02x},0x{:02x}", *actual & 0xFF,
             *actual >> 8 & 0xFF, *actual >> 16 & 0xFF, *actual >> 24);
  }
  return false;
}

bool OxZEPSTIFirmwareUpgrade::VerifyInPieces(uint32_t address, uint32_t length, size_t fileOffset) {
  // Ranges are checked at most 0x10000 bytes per request. A length of 0x18000 is checked as
  // 0x10000 and then 0x8000, each against its own slice of the image.
  for (uint32_t done = 0; done < length; done += kVerifyPiece) {
    const uint32_t piece = std::min(kVerifyPiece, length - done);
    if (!VerifySectionRevA(address + done, piece, fileOffset + done, true)) return false;
  }
  return true;
}

int OxZEPSTIFirmwareUpgrade::StartApplicationIfSwitched() {
  // The packet is sent only when CheckDriver had to force the switch. No acknowledgement is read
  // for it.
  if (loaderState != kLoaderStartApplication) return 0;
  return Send(ti::StartApplicationPacket()) == 0 ? 0 : -1;
}

// --- the flows ---------------------------------------------------------------------------

int OxZEPSTIFirmwareUpgrade::UpdateSensorFirmwareRevA(std::function<void(int)> report) {
  const std::string& name = camera.Info().deviceName;
  // Both refusals come before the module is switched into its loader, so a
  // refused image leaves the module running its application.
  if (image.kind != OX_MCU_TYPE_TI) {
    OX_ERROR("Firmware is incompatible with this device.");
    return kIncompatible;
  }
  if (!FirmwareFitsEraseRange()) {
    OX_ERROR("Firmware sections do not fit the flash of this device.");
    return kIncompatible;
  }
  // From here on the module is in its loader; any later failure returns without clearing the
  // loader mode.
  if (CheckDriver() != 0) return kUnreachable;

  OX_INFO("Start to clean sensor.");
  if (CleanSensorFirmwareRevA(OX_FLASH_FW_TYPE_FIRMWARE) != 0) {
    OX_ERROR("{} Failed to clean sensor.", name);
    return kEraseFailed;
  }
  OX_INFO("Clean sensor done.");

  // Reports 0 before the callback is moved into Progress, so the caller sees the start even before
  // the erase-independent steps run.
  if (report) report(0);
  Progress progress(std::move(report));
  progress.AddStep(kControlWeight);
  progress.AddStep(kBootdataWeight);
  progress.AddStep(kFinishWeight);

  const auto& control = image.layout.control;
  // Each section's chunk fractions are reported through a child of the current step, which
  // StepDone then closes.
  if (ProgramSectionRevA(control.address, control.length, control.fileOffset, progress.Child()) !=
      0) {
    return kProgramFailed;
  }
  progress.StepDone();
  OX_INFO("start verification mcu control");
  // The first check after programming may report a stale CRC; only the
  // second one counts.
  VerifySectionRevA(control.address, control.length, control.fileOffset, false);
  if (!VerifySectionRevA(control.address, control.length, control.fileOffset, true)) {
    return kVerifyFailed;
  }
  OX_INFO("Verification mcu control done");

  const auto& bootdata = image.layout.bootdata;
  if (ProgramSectionRevA(bootdata.address, bootdata.length, bootdata.fileOffset,
                         progress.Child()) != 0) {
    return kProgramFailed;
  }
  progress.StepDone();
  OX_INFO("start verification bootdata");
  // Bootdata is checked in pieces of 0x10000 bytes, while the control section is checked in one
  // request, and twice.
  if (!VerifyInPieces(bootdata.address, bootdata.length, bootdata.fileOffset)) {
    return kVerifyFailed;
  }
  OX_INFO("Verification bootdata done");

  // The application is started, when needed, before the mode is cleared and before progress is
  // finished.
  if (StartApplicationIfSwitched() != 0) return kStartFailed;
  camera.SetBSLMode(0);
  progress.Finish();
  return 0;
}

int OxZEPSTIFirmwareUpgrade::FlashSectionRevA(OX_FLASH_FW_TYPE type) {
  const ox::formats::ModuleImageSection section = image.Section(type);
  FlashRange range{};
  // Both checks run before CheckDriver, so a section that does not fit never switches the module
  // into its loader.
  if (section.length == 0 || !EraseRange(type, range)) {
    OX_ERROR("The {} section does not fit the flash of this device.", SectionName(type));
    return kFailed;
  }
  if (CheckDriver() != 0) return kFailed;
  const int erased = CleanSensorFirmwareRevA(type);
  if (erased != 0) {
    OX_ERROR("{} Failed to clean {} data.", camera.Info().deviceName, SectionName(type));
    // Passes on the erase code, which is -1 for every failure that CleanSensorFirmwareRevA
    // reports.
    return erased;
  }
  // ProgramSectionRevA requires a Progress; this one is given no report function.
  Progress unreported;
  if (ProgramSectionRevA(section.address, section.length, section.fileOffset, unreported) != 0 ||
      !VerifyInPieces(section.address, section.length, section.fileOffset) ||
      StartApplicationIfSwitched() != 0) {
    return kFailed;
  }
  camera.SetBSLMode(0);
  LoaderWait(kSectionSettle);
  return 0;
}
