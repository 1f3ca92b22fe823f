/*
 * Simulates the NXP ROM loader as a packet state machine over a byte queue. Receive clears the
 * queue, then sends each packet to the ping reply, to HostAcknowledged or to ReceiveFrame.
 * ReceiveFrame checks the framing, the CRC and the current phase before RunCommand or WriteData
 * acts. Respond queues a response and parks the loader in HostAck with `afterAck` naming the next
 * step; the host's acknowledgement then opens a data phase, sends read chunks, starts the
 * application or restarts the loader. The host must read each answer before it sends the next
 * packet, because Receive drops unread bytes.
 */
#include "virtual/modules/NxpBootLoader.h"

#include <algorithm>
#include <limits>

#include "virtual/modules/LoaderCrc16.h"
#include "virtual/modules/ModuleFirmware.h"

namespace ox::virt {
namespace {

constexpr uint8_t kStart = 0x5A;
constexpr uint8_t kAck = 0xA1;
constexpr uint8_t kNak = 0xA2;
constexpr uint8_t kCommand = 0xA4;
constexpr uint8_t kData = 0xA5;
constexpr uint8_t kPing = 0xA6;
constexpr uint8_t kPingResponse = 0xA7;
constexpr size_t kFraming = 6;  // start, type, length, CRC

constexpr uint8_t kErase = 0x02;
constexpr uint8_t kReadMemory = 0x03;
constexpr uint8_t kWriteMemory = 0x04;
constexpr uint8_t kGetProperty = 0x07;
constexpr uint8_t kExecute = 0x09;
constexpr uint8_t kReset = 0x0B;
constexpr uint8_t kGenericResponse = 0xA0;
constexpr uint8_t kPropertyResponse = 0xA7;
constexpr uint8_t kDataPhase = 0x01;

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kInvalidArgument = 4;
constexpr uint32_t kAlignmentError = 101;
constexpr uint32_t kProtectionViolation = 104;
constexpr uint32_t kWriteCheckFailed = 105;
constexpr uint32_t kUnknownCommand = 10000;
constexpr uint32_t kRangeInvalid = 10200;
constexpr uint32_t kUnknownProperty = 10300;

constexpr uint32_t kVersionProperty = 0x01;
constexpr uint32_t kMaxPacketSizeProperty = 0x0B;
constexpr uint32_t kDeviceIdProperty = 0x10;
constexpr uint32_t kLoaderVersion = 0x50010200;  // P1.2.0
constexpr uint32_t kSystemDeviceId = 0x34161A93;

// Read's hold test `answerRead + out.size() > heldFrom` can never pass against size_t's maximum,
// so with this value nothing is held back.
constexpr size_t kNothingHeld = std::numeric_limits<size_t>::max();

// Little-endian: the bytes {0x00, 0x08, 0x00, 0x00} give 0x800.
uint32_t Little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Half-open ranges, summed in 64 bits so that an address near 2^32 plus a length cannot wrap. For
// example, [0x3FF, 0x400) against [0x400, 0x800) does not overlap, because 0x3FF + 1 is not above
// 0x400.
bool Overlaps(uint32_t address, uint32_t length, uint32_t first, uint32_t count) {
  return uint64_t{address} < uint64_t{first} + count && uint64_t{address} + length > first;
}

}  // namespace

// Keeps a reference to `flash`, which must outlive the loader; the faults are copied, so their
// counts are fixed at construction.
NxpBootLoader::NxpBootLoader(ModuleFlash& flash, uint32_t application, uint32_t reportedPacketSize,
                             ModuleClock clock, const LoaderFaults& faults)
    : flash(flash),
      application(application),
      reportedPacketSize(reportedPacketSize),
      clock(std::move(clock)),
      faults(faults) {}

// Resets the exchange but not the fault counters, so faults keep counting across loader restarts.
void NxpBootLoader::Enter() {
  phase = Phase::Command;
  afterAck = AfterAck::Command;
  dataLeft = 0;
  answer.clear();
  answerRead = 0;
  heldFrom = kNothingHeld;
}

bool NxpBootLoader::Read(std::vector<uint8_t>& out) {
  // All or nothing: with 10 bytes queued and 6 already read, a read of 8 takes nothing.
  if (answer.size() - answerRead < out.size()) return false;
  // Bytes queued before `heldFrom` stay readable. After an erase command the 2-byte ACK reads at
  // once, while the 18-byte response behind it waits until the clock reaches `readyAt`.
  if (answerRead + out.size() > heldFrom && clock() < readyAt) return false;
  std::copy_n(answer.begin() + static_cast<long>(answerRead), out.size(), out.begin());
  answerRead += out.size();
  return true;
}

void NxpBootLoader::Queue(const std::vector<uint8_t>& bytes) {
  const size_t from = answer.size();
  answer.insert(answer.end(), bytes.begin(), bytes.end());
  // `sent` counts every queued packet, ACKs and NAKs included, and is at least 1 after the
  // increment, so a fault count of zero never fires. One bit of the middle byte is flipped; on an
  // ACK that byte is the second, so 0x5A 0xA1 goes out as 0x5A 0xA5.
  if (++sent == faults.corruptAnswer) answer[from + bytes.size() / 2] ^= 0x04;
}

void NxpBootLoader::QueueFrame(uint8_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame{kStart, type, static_cast<uint8_t>(payload.size()),
                             static_cast<uint8_t>(payload.size() >> 8)};
  // The CRC is chained over the four header bytes and then the payload, and it is stored
  // little-endian ahead of the payload.
  const uint16_t crc = LoaderCrc16(payload.data(), payload.size(), LoaderCrc16(frame.data(), 4));
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.insert(frame.end(), payload.begin(), payload.end());
  Queue(frame);
}

void NxpBootLoader::Respond(uint8_t tag, uint32_t status, uint32_t value, AfterAck next) {
  // Tag, two zero bytes and a count of 2, then status and value: 12 payload bytes, which make an
  // 18-byte frame. Until the host acknowledges, any command or data packet is refused.
  std::vector<uint8_t> payload{tag, 0, 0, 2};
  AppendLittle32(payload, status);
  AppendLittle32(payload, value);
  QueueFrame(kCommand, payload);
  phase = Phase::HostAck;
  afterAck = next;
}

void NxpBootLoader::Refuse() {
  Queue({kStart, kNak});
}

// The packet is taken by value so the corrupt-packet fault can change it before any check.
// Clearing the queue here discards whatever the host left unread.
NxpBootLoader::Event NxpBootLoader::Receive(std::vector<uint8_t> packet) {
  answer.clear();
  answerRead = 0;
  heldFrom = kNothingHeld;
  if (++packets == faults.corruptPacket && packet.size() >= 2) packet[packet.size() / 2] ^= 0x04;
  if (packet.size() < 2 || packet[0] != kStart) return Event::None;
  switch (packet[1]) {
    case kPing:
      if (packet.size() != 2) break;
      // A ping ends any exchange: back to Command with no data left. `afterAck` is left as it is,
      // which is harmless because only the HostAck phase consults it.
      phase = Phase::Command;
      dataLeft = 0;
      {
        std::vector<uint8_t> response{kStart, kPingResponse, 0x00, 0x02, 0x01, 'P', 0x00, 0x00};
        const uint16_t crc = LoaderCrc16(response.data(), response.size());
        response.push_back(static_cast<uint8_t>(crc));
        response.push_back(static_cast<uint8_t>(crc >> 8));
        Queue(response);
      }
      return Event::None;
    case kAck:
      if (packet.size() != 2) break;
      return HostAcknowledged();
    case kCommand:
    case kData: return ReceiveFrame(packet);
    default: break;
  }
  Refuse();
  return Event::None;
}

NxpBootLoader::Event NxpBootLoader::ReceiveFrame(const std::vector<uint8_t>& packet) {
  // The length is read only when the header is present. A zero length or one above the 32-byte
  // buffer is refused, and the short-circuit keeps bytes 4 and 5 unread on a short packet.
  const size_t length = packet.size() >= kFraming ? size_t{packet[2]} | size_t{packet[3]} << 8 : 0;
  const bool framed = packet.size() >= kFraming && length == packet.size() - kFraming &&
                      length > 0 && length <= kMaxPacketSize;
  const uint16_t crc =
      framed ? LoaderCrc16(packet.data() + kFraming, length, LoaderCrc16(packet.data(), 4)) : 0;
  const bool command = packet[1] == kCommand;
  if (!framed || crc != (packet[4] | packet[5] << 8) ||
      phase != (command ? Phase::Command : Phase::WriteData) || (!command && length > dataLeft)) {
    Refuse();
    return Event::None;
  }
  const std::vector<uint8_t> payload(packet.begin() + kFraming, packet.end());
  if (!command) return WriteData(payload);
  // The ACK is queued before RunCommand queues the response, so the host reads 2 bytes and then
  // the response frame.
  Queue({kStart, kAck});
  RunCommand(payload);
  return Event::None;
}

uint32_t NxpBootLoader::CheckRange(uint32_t address, uint32_t length) const {
  return flash.Inside(address, length) ? kSuccess : kRangeInvalid;
}

void NxpBootLoader::RunCommand(const std::vector<uint8_t>& payload) {
  // The payload is never empty, because ReceiveFrame refuses a zero length. An erase with start
  // and length must be exactly 4 + 4 * 2 = 12 bytes.
  const uint8_t tag = payload[0];
  const uint8_t flags = payload.size() >= 4 ? payload[1] : 0;
  const size_t count = payload.size() >= 4 ? payload[3] : 0;
  if (payload.size() < 4 || payload.size() != 4 + 4 * count) {
    Respond(kGenericResponse, kInvalidArgument, tag, AfterAck::Command);
    return;
  }
  std::vector<uint32_t> parameters(count);
  for (size_t i = 0; i < count; ++i) parameters[i] = Little32(&payload[4 + 4 * i]);
  // Memory commands take an optional third parameter, the memory: only the
  // internal flash (0) is there.
  const bool memoryShape = (count == 2 || (count == 3 && parameters[2] == 0));
  switch (tag) {
    case kGetProperty: {
      // One parameter, or two with memory 0. An unknown property still gets a 0xA7 response, with
      // status 10300 and value 0.
      if (count < 1 || count > 2 || (count == 2 && parameters[1] != 0)) break;
      uint32_t status = kSuccess;
      uint32_t value = 0;
      switch (parameters[0]) {
        case kVersionProperty: value = kLoaderVersion; break;
        case kMaxPacketSizeProperty: value = reportedPacketSize; break;
        case kDeviceIdProperty: value = kSystemDeviceId; break;
        default: status = kUnknownProperty; break;
      }
      Respond(kPropertyResponse, status, value, AfterAck::Command);
      return;
    }
    case kErase:
      if (!memoryShape || flags != 0) break;
      Respond(kGenericResponse, Erase(parameters[0], parameters[1]), tag, AfterAck::Command);
      return;
    case kWriteMemory:
    case kReadMemory: {
      const bool write = tag == kWriteMemory;
      // A write needs the data-phase flag, a read needs no flags, and neither may have a zero
      // length.
      if (!memoryShape || flags != (write ? kDataPhase : 0) || parameters[1] == 0) break;
      uint32_t status = CheckRange(parameters[0], parameters[1]);
      // Only writes are kept out of the configuration sector; reads of it are allowed.
      if (status == kSuccess && write &&
          Overlaps(parameters[0], parameters[1], kNxpConfigurationSector, kNxpSectorSize)) {
        status = kProtectionViolation;
      }
      dataAddress = parameters[0];
      // On a refused range no data phase follows: `dataLeft` stays 0 and the acknowledgement
      // returns to Command.
      dataLeft = status == kSuccess ? parameters[1] : 0;
      dataStatus = kSuccess;
      const AfterAck next = status != kSuccess ? AfterAck::Command
                            : write            ? AfterAck::WriteData
                                               : AfterAck::ReadData;
      Respond(kGenericResponse, status, tag, next);
      return;
    }
    case kExecute:
      // The jump must be the `application` address given at construction; the start itself waits
      // for the host's acknowledgement.
      if (count != 3 || parameters[0] != application) break;
      Respond(kGenericResponse, kSuccess, tag, AfterAck::StartApplication);
      return;
    case kReset:
      if (count != 0) break;
      Respond(kGenericResponse, kSuccess, tag, AfterAck::Restart);
      return;
    default: Respond(kGenericResponse, kUnknownCommand, tag, AfterAck::Command); return;
  }
  // Reached from every `break` above: the shape was wrong, so the status is invalid argument with
  // the command's tag echoed.
  Respond(kGenericResponse, kInvalidArgument, tag, AfterAck::Command);
}

uint32_t NxpBootLoader::Erase(uint32_t start, uint32_t length) {
  // The checks run in order: range, then alignment, then protection. A misaligned range outside
  // the flash therefore reports 10200, not 101.
  if (CheckRange(start, length) != kSuccess) return kRangeInvalid;
  if (start % kNxpSectorSize != 0 || length % kNxpSectorSize != 0) return kAlignmentError;
  if (Overlaps(start, length, kNxpConfigurationSector, kNxpSectorSize)) {
    return kProtectionViolation;
  }
  // A zero length that passed the checks succeeds without erasing anything and without holding the
  // response.
  if (length == 0) return kSuccess;
  flash.Erase(start, start + length - 1);
  // The response comes when the erase is over.
  heldFrom = answer.size();
  // Using the header's 1 KiB sectors, an erase at 0x800 of length 0x800 covers two sectors and
  // holds the response for 8 ms of board time.
  readyAt = clock() + kEraseTimePerSector * (length / kNxpSectorSize);
  return kSuccess;
}

NxpBootLoader::Event NxpBootLoader::HostAcknowledged() {
  if (phase == Phase::ReadDataAck) {
    // Each acknowledged chunk advances by its own size. A 40-byte read sends 32 bytes, then 8,
    // then the final generic response.
    dataAddress += lastChunk;
    dataLeft -= lastChunk;
    if (dataLeft > 0) {
      QueueReadData();
    } else {
      Respond(kGenericResponse, kSuccess, kReadMemory, AfterAck::Command);
    }
    return Event::None;
  }
  // An acknowledgement nobody waits for is ignored, as the ROM does.
  if (phase != Phase::HostAck) return Event::None;
  phase = Phase::Command;
  switch (afterAck) {
    // `phase` was reset to Command just above, so only WriteData and a read (through
    // QueueReadData) leave it in a data phase.
    case AfterAck::WriteData: phase = Phase::WriteData; break;
    case AfterAck::ReadData: QueueReadData(); break;
    case AfterAck::StartApplication: return Event::StartApplication;
    case AfterAck::Restart: Enter(); break;
    case AfterAck::Command: break;
  }
  return Event::None;
}

NxpBootLoader::Event NxpBootLoader::WriteData(const std::vector<uint8_t>& data) {
  // The drop fault counts host data packets. When it fires, nothing is programmed, the queue is
  // emptied and no ACK is sent.
  if (++programs == faults.dropAtProgram) {
    answer.clear();
    return Event::DropOffBus;
  }
  const ModuleFlash::Written written = flash.Program(dataAddress, data.data(), data.size());
  // Only the first failure is kept, and the data phase runs to its end so the host can finish
  // sending; the final response then carries that status.
  if (written != ModuleFlash::Written::Done && dataStatus == kSuccess) {
    dataStatus = written == ModuleFlash::Written::CheckFailed ? kWriteCheckFailed : kRangeInvalid;
  }
  dataAddress += static_cast<uint32_t>(data.size());
  dataLeft -= static_cast<uint32_t>(data.size());
  Queue({kStart, kAck});
  if (dataLeft == 0) Respond(kGenericResponse, dataStatus, kWriteMemory, AfterAck::Command);
  return Event::None;
}

void NxpBootLoader::QueueReadData() {
  // In bounds because RunCommand checked the whole range. Every chunk counts as a verification:
  // with verifySkip 2 and failingVerify 1, only the third chunk has a flipped bit.
  lastChunk = std::min(kMaxPacketSize, dataLeft);
  const auto from = flash.Bytes().begin() + dataAddress;
  std::vector<uint8_t> data(from, from + lastChunk);
  ++verifications;
  if (verifications > faults.verifySkip &&
      verifications <= faults.verifySkip + faults.failingVerify) {
    data[data.size() / 2] ^= 0x10;
  }
  QueueFrame(kData, data);
  phase = Phase::ReadDataAck;
}

}  // namespace ox::virt
