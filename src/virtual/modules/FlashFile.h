// A module controller's flash kept as a plain file of exactly the flash's
// size in the state folder, so that what one process programs is what the
// next one finds. Writes go in place, only the bytes that changed. The
// owner keeps the controller's state beside it (under its lock) and calls
// Follow with the flash generation that state names, so that a process
// reads the file again when another one changed it. Any owner of a
// controller (a USB module behind its bridge, a MIPI module on an I2C
// adapter) keeps its flash this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "virtual/modules/ModuleMcu.h"

namespace ox::virt {

class FlashFile {
 public:
  // Loads the file into the controller when there is one. `factory` is
  // the flash the module has while the file does not exist.
  FlashFile(std::string path, ModuleMcu& controller, std::vector<uint8_t> factory);

  const std::string& Path() const { return path; }
  // Brings the controller's flash to the file when the kept state names
  // another generation than the controller's.
  void Follow(uint64_t generation);
  // Writes what changed in the controller's flash since the last call;
  // false when the file cannot be written.
  bool Keep();

 private:
  // The whole flash; false when there is no file yet. A file of another
  // size, or one that cannot be read, is reported on standard error (once)
  // and read as absent.
  bool Read(std::vector<uint8_t>& bytes);
  bool Write(const std::vector<uint8_t>& flash, uint32_t first, uint32_t last);
  void Report(const std::string& problem);

  std::string path;
  ModuleMcu& controller;
  std::vector<uint8_t> factory;
  bool reported = false;
};

// "<folder>/<device><extension>" (".flash", ".eeprom") for the state file
// "<folder>/<device>.state"; "" for another name (no state folder).
std::string FileBesideState(const std::string& statePath, const std::string& extension);

}  // namespace ox::virt
