// The microcontroller of a QBS or QBM module at I2C address 0x48.
//
// Its own registers are 16-bit big-endian words behind two-byte register
// addresses (the byte at an even address is the high byte): the info block
// at 0x3000, the control block at 0x3100, the boot-data header and the
// on-sensor profile at 0x4000, the lens calibration at 0x4800, the IMU at
// 0x5000 and the magnetometer at 0x5100. A register address whose first byte
// is 0xF0 is four bytes long (0xF000nnnn) and reaches register nnnn of the
// AP1302 behind the controller, one 16-bit word per two data bytes.
//
// Writes and reads are refused (not acknowledged) outside the mapped blocks;
// bytes written to read-only registers are acknowledged and dropped, as the
// firmware does. The firmware version, the board and microcontroller kind,
// the boot-data header and the intrinsics come from the application, its
// boot data and the calibration block in the microcontroller's flash
// (ModuleFirmware.h), read each time the application starts.
//
// Loader mode: switching the bootstrap-loader line from 0 to 1 makes the
// microcontroller hand its bus address to the ROM loader (TiBootLoader.h on
// TI modules, NxpBootLoader.h on NXP ones; on a microcontroller of another
// kind nothing answers). The loader's start-application (execute) command
// starts the application with the line still at 1; switching the line back to 0 while the loader
// runs restarts the application too. Setting the line to the value it has changes nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "virtual/modules/Ap1302.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/Imu.h"
#include "virtual/modules/ModuleFlash.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/NxpBootLoader.h"
#include "virtual/modules/SensorProfile.h"
#include "virtual/modules/TiBootLoader.h"

namespace ox::virt {

// What the module keeps while it stays powered (and in flash): what a
// process leaves behind for the next one.
struct ModuleSnapshot {
  static constexpr size_t kControlBytes = 0x90;  // 0x3100 to 0x318F
  // Widest values the module keeps: its bootstrap-loader mode and the
  // sensor's standby are flags, the IMU's self-test selection four bits.
  static constexpr unsigned kMaxBslMode = 1;
  static constexpr unsigned kMaxImuSelfTest = 0x0F;

  std::vector<uint8_t> controls;  // the control block, 0x3100 to 0x318F (writable registers)
  ProfileRecord profile{};
  std::map<uint16_t, uint16_t> isp;
  std::map<uint16_t, uint16_t> sensor;
  bool sensorStandby = false;
  uint8_t bslMode = 0;
  uint16_t imuControl = 0;
  uint8_t imuSelfTest = 0;
  bool loaderRunning = false;
  bool loaderUnlocked = false;
  uint64_t flashGeneration = 0;  // counts the flash's changes, to tell other processes
};

class ModuleMcu;

// The ROM loader's own bus address, as a target of the bus.
class ModuleLoaderPort : public I2cTarget {
 public:
  explicit ModuleLoaderPort(std::shared_ptr<ModuleMcu> controller)
      : controller(std::move(controller)) {}
  bool Transfer(std::vector<I2cMessage>& messages) override;

 private:
  std::shared_ptr<ModuleMcu> controller;
};

class ModuleMcu : public I2cTarget {
 public:
  static constexpr uint8_t kAddress = 0x48;

  // `imu` is null on QBS modules: their IMU block reads as zeros.
  ModuleMcu(const ModuleSettings& settings, ModuleClock clock, std::shared_ptr<Imu> imu);

  bool Transfer(std::vector<I2cMessage>& messages) override;

  // A power cycle: registers back to their power-up values, then the stored
  // profile's settings applied. Flash (header, profile) is kept.
  void PowerUp();

  // One-byte commands that the bridge passes on.
  // Profile flag: stored in profile byte 0 (and the high byte of 0x3178);
  // 1 also saves the current settings into the profile, 2 restores the
  // factory profile.
  void SetProfileFlag(uint8_t flag);
  // Bootstrap-loader mode: non-zero hands the bus address to the ROM loader,
  // so the application's registers stop answering.
  void SetBslMode(uint8_t mode);
  uint8_t BslMode() const;
  void HoldIspInReset(bool held);

  ModuleSnapshot Snapshot() const;
  void Restore(const ModuleSnapshot& snapshot);

  // What the module is doing: active (sensor streaming, frames counted) or standby.
  void SetActive(bool active);
  // The stream format the bridge has committed (0x3100 to 0x3104); the
  // bridge writes these registers as any bus master may.
  void SetStreamFormat(uint16_t width, uint16_t height, uint8_t pixelCode);

  // For tests: the bytes a read of the registers would return now, and the
  // ISP and sensor behind the controller.
  std::vector<uint8_t> Peek(uint16_t address, size_t count);
  uint16_t Word(uint16_t address);
  ProfileRecord Profile() const;
  uint16_t IspRegister(uint16_t address) const;
  std::map<uint16_t, uint16_t> SensorRegisters() const;
  // Fault: the ISP's sensor transfer engine stays busy.
  void SetIspTransferStuck(bool stuck);

  // The microcontroller's flash. LoadFlash replaces it (from the state
  // folder); TakeFlashChanges gives the bytes changed since its last call
  // and counts a new flash generation.
  std::vector<uint8_t> FlashBytes() const;
  bool LoadFlash(const std::vector<uint8_t>& contents);
  bool TakeFlashChanges(uint32_t& first, uint32_t& last);
  uint64_t FlashGeneration() const;
  // True while the ROM loader owns the bus address.
  bool LoaderRunning() const;
  // The bus address of its own that the ROM loader answers at (an NXP part
  // given a loader address), or 0 when it takes over the module's.
  uint8_t LoaderAddress() const;
  // A transfer to that address: answered by the loader while it runs.
  bool LoaderAddressTransfer(std::vector<I2cMessage>& messages);

 private:
  struct Access;  // one validated message of a transfer

  bool Plan(std::vector<I2cMessage>& messages, std::vector<Access>& plan) const;
  bool LoaderTransfer(std::vector<I2cMessage>& messages);
  bool NxpLoaderTransfer(std::vector<I2cMessage>& messages);
  void EnterLoader();
  void StartApplication();
  void Refresh(std::chrono::nanoseconds now);
  void WriteOwn(uint16_t address, const uint8_t* data, size_t count);
  void ReadOwn(uint16_t address, uint8_t* data, size_t count) const;
  void WordWritten(uint16_t address);
  void SetProfileFlagLocked(uint8_t flag);
  void LoadFactoryControls();
  void PutWord(uint16_t address, uint16_t value);
  uint16_t GetWord(uint16_t address) const;
  uint32_t GetLong(uint16_t address) const;
  ProfileRecord ProfileLocked() const;
  void StoreProfile(const ProfileRecord& record);
  uint16_t ReadForProfile(RegisterSpace space, uint16_t address) const;
  void WriteForProfile(RegisterSpace space, uint16_t address, uint16_t value);

  ModuleSettings settings;
  ModuleClock clock;
  std::shared_ptr<Imu> imu;
  Ap1302 isp;

  mutable std::mutex mutex;
  ModuleFlash flash;
  TiBootLoader loader;
  NxpBootLoader nxpLoader;
  bool loaderRunning = false;
  bool offBus = false;  // dropped off the bus until the loader line changes
  uint64_t flashGeneration = 0;
  std::vector<uint8_t> memory;  // the 64 KiB register space
  ProfileRecord factoryProfile{};
  uint16_t pointer = 0;  // register address reached by the last access
  bool pointerInIsp = false;
  bool pointerSet = false;
  uint8_t bslMode = 0;
  bool active = true;
  std::chrono::nanoseconds timestampBase{0};
  std::chrono::nanoseconds lastRefresh{0};
  uint64_t frameCount = 0;
  uint64_t framePhase = 0;  // frames x 1e9 not yet counted
  bool checkRunning = false;
  std::chrono::nanoseconds checkStarted{0};
};

}  // namespace ox::virt
