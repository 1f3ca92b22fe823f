// What a simulated device keeps across power cycles and processes (control
// values, registers, flash), as one text or binary payload per device.
//
// Without a state folder the payload lives in memory for the life of the
// board. With one (ORVANESDK_VIRTUAL_STATE) it lives in
// "<folder>/<device>.state", shared by every process that simulates the
// same device: updates hold an exclusive flock on "<device>.lock" for the
// whole read-modify-write and replace the file by an atomic rename, so
// concurrent writers lose nothing and readers never see half a file. A file
// that fails its length or checksum test, or that cannot be read at all (a
// directory in its place), is reported on standard error and read as empty,
// so the device starts again from the board's values.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace ox::virt {

class DeviceStateStore {
 public:
  // `device` names the device in file names; it is reduced to [A-Za-z0-9._-].
  DeviceStateStore(std::string folder, const std::string& device);

  // The saved payload; empty when nothing is saved yet (no folder, no file).
  std::string Load();
  // Runs `change` on the saved payload and, when it returns true, saves the
  // result, atomically with respect to every other user of the same device.
  // False when the folder cannot be locked (`change` is not run) or the
  // result cannot be saved: the device must then fail the request that
  // would have changed it. Reported on standard error, once until a save
  // succeeds. A folder that does not exist yet is made.
  bool Update(const std::function<bool(std::string& payload)>& change);

  // Reports a payload that the device could not understand (once, until
  // the device saves a good one).
  void ReportCorrupt(const std::string& reason);
  // Reports a state file that cannot serve ("cannot be read (Is a
  // directory)"), as ReportCorrupt.
  void ReportBadState(const std::string& problem);

  const std::string& FilePath() const { return statePath; }

 private:
  std::string ReadEnvelope();
  bool WriteEnvelope(const std::string& payload);
  void ReportNotKept(const std::string& problem);
  static void ReportOnce(bool& reported, const std::string& message);

  std::string folder;
  std::string statePath;
  std::string lockPath;
  std::mutex mutex;    // threads of this process
  std::string memory;  // the payload when there is no folder
  bool badStateReported = false;
  bool notKeptReported = false;
};

// A state file's bytes: the header "oxvirtual-state 1 <length> <checksum>"
// on the first line, then the payload.
std::string StateFileBytes(const std::string& payload);
// The payload of a state file's bytes; false, with the reason, for bytes
// that fail the header, length or checksum test.
bool ReadStateFileBytes(const std::string& bytes, std::string& payload, std::string& reason);

// The state folder named by ORVANESDK_VIRTUAL_STATE, or "" for none.
std::string StateFolderFromEnvironment();

}  // namespace ox::virt
