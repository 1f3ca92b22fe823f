// The ROM bootstrap loader of the module's NXP microcontroller, as it runs
// while the module is in loader mode. It owns the controller's bus address
// then: the host writes one packet per transfer (a plain write, no register
// address) and reads what the loader queued in plain reads of any size; a
// read of more bytes than are queued is not acknowledged.
//
// Framing (numbers little-endian): 0x5A, packet type, then for command and
// data packets the payload length (16-bit), the CRC-16 (LoaderCrc16.h) of
// the first four bytes and the payload, and the payload. Types: 0xA1
// acknowledgement, 0xA2 refusal (NAK), 0xA4 command or response, 0xA5 data,
// 0xA6 ping, 0xA7 ping response. A packet that does not start with 0x5A is
// ignored (nothing is queued); one of an unknown type, whose length is not
// the bytes that arrived or exceeds the 32-byte packet buffer, whose CRC
// fails, or that comes when the loader waits for something else, is
// answered 0x5A 0xA2. A ping is answered at any time (and ends any exchange)
// with 0x5A 0xA7, version P1.2.0, options 0 and the CRC of those 8 bytes.
//
// Command payload: tag, flags (0x01: a data phase follows), 0, parameter
// count N, N 32-bit parameters. An accepted command is acknowledged (0x5A
// 0xA1) and answered by a response packet: tag (0xA0 generic, 0xA7
// property), 0, 0, 2, status, then the command's tag (generic) or the
// property's value. The host acknowledges every response before the loader
// takes anything else. Commands and their parameters:
//   0x02 erase     start, length[, memory 0]   1 KiB sectors; the response
//                                               waits until the erase ends
//                                               (4 ms a sector of board time)
//   0x03 read      address, length[, memory 0] then data packets of at most
//                                               32 bytes from the loader, each
//                                               acknowledged by the host, and
//                                               a final generic response
//   0x04 write     address, length[, memory 0] flags 0x01; then data packets
//                                               of at most 32 bytes from the
//                                               host, each acknowledged, and a
//                                               final generic response
//   0x07 property  tag[, memory 0]             0x01 loader version, 0x0B
//                                               largest packet payload (32),
//                                               0x10 system device id
//   0x09 execute   jump, argument, stack       jump must be the application
//                                               (0x800); it starts once the
//                                               host acknowledged the response
//   0x0B reset     none                        the loader starts again once
//                                               the host acknowledged (the
//                                               loader line is still held)
// Statuses: 0 success, 4 invalid argument (parameter count, jump address,
// flags, memory), 101 range not sector-aligned, 104 the configuration
// sector 0x400..0x7FF is protected, 105 a write check failed (the flash was
// not erased there), 10000 unknown command, 10200 range outside the flash,
// 10300 unknown property.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "virtual/modules/ModuleFlash.h"
#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

class NxpBootLoader {
 public:
  static constexpr uint32_t kMaxPacketSize = 32;
  static constexpr std::chrono::nanoseconds kEraseTimePerSector = std::chrono::milliseconds(4);

  enum class Event { None, StartApplication, DropOffBus };

  // `application` is where the execute command may jump. Faults count the
  // loader's packets (corrupt-packet), the host's write data packets
  // (drop-at-program), the loader's read data packets (failing-verify:
  // one byte of the data read from flash comes out wrong) and every packet
  // the loader sends (corrupt-answer: one byte is damaged on the wire).
  // `reportedPacketSize` is what the loader answers for the largest packet
  // payload (property 0x0B); it takes kMaxPacketSize whatever it reports.
  NxpBootLoader(ModuleFlash& flash, uint32_t application, uint32_t reportedPacketSize,
                ModuleClock clock, const LoaderFaults& faults);

  // The loader starts: waiting for a command, nothing to read.
  void Enter();
  // One packet as it arrived; queues the answer.
  Event Receive(std::vector<uint8_t> packet);
  // The next bytes queued; false (nothing taken) when fewer are queued, or
  // when they include a response still being worked out.
  bool Read(std::vector<uint8_t>& out);

 private:
  enum class Phase { Command, HostAck, WriteData, ReadDataAck };
  enum class AfterAck { Command, WriteData, ReadData, StartApplication, Restart };

  Event ReceiveFrame(const std::vector<uint8_t>& packet);
  void RunCommand(const std::vector<uint8_t>& payload);
  uint32_t Erase(uint32_t start, uint32_t length);
  uint32_t CheckRange(uint32_t address, uint32_t length) const;
  Event HostAcknowledged();
  Event WriteData(const std::vector<uint8_t>& data);
  void QueueReadData();
  void Queue(const std::vector<uint8_t>& bytes);
  void QueueFrame(uint8_t type, const std::vector<uint8_t>& payload);
  void Respond(uint8_t tag, uint32_t status, uint32_t value, AfterAck next);
  void Refuse();

  ModuleFlash& flash;
  uint32_t application;
  uint32_t reportedPacketSize;
  ModuleClock clock;
  LoaderFaults faults;

  Phase phase = Phase::Command;
  AfterAck afterAck = AfterAck::Command;
  uint32_t dataAddress = 0;
  uint32_t dataLeft = 0;
  uint32_t dataStatus = 0;
  uint32_t lastChunk = 0;
  std::vector<uint8_t> answer;
  size_t answerRead = 0;
  size_t heldFrom = 0;  // queued bytes from here are readable at readyAt
  std::chrono::nanoseconds readyAt{0};
  int packets = 0;
  int programs = 0;
  int verifications = 0;
  int sent = 0;  // packets queued for the host
};

}  // namespace ox::virt
