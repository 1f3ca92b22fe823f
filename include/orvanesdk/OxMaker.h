// Entry points of the maker's cameras: ISP image properties, sensor and
// register access, bridge and module information, timestamps and frame
// counters, IMU data, calibration and the on-sensor profile.
//
// Every entry point takes the camera handle first. An empty handle is
// reported as "<entry point>: Invalid Camera Pointer", a camera without the
// operation as "<device name>: Cannot Support this Function: <entry point>";
// both give -1.
#pragma once

#include <orvanesdk/OxExport.h>
#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class OxCamera;

// --- ISP image properties ------------------------------------------------------

/// Sets a property from its public integer value (real properties scaled,
/// see OX_ISP_IMAGE_PROPERTIES). Values outside the camera's range are
/// refused before the device is touched.
ORVANESDK_API int OxSetISPImageProcessing(std::shared_ptr<OxCamera> camera,
                                          OX_ISP_IMAGE_PROPERTIES property, int value);
/// Reads a property; `automatic` is 1 while the ISP controls the value.
ORVANESDK_API int OxGetISPImageProcessing(std::shared_ptr<OxCamera> camera,
                                          OX_ISP_IMAGE_PROPERTIES property, int& value,
                                          int& automatic);
ORVANESDK_API int OxGetISPImageProcessingRange(std::shared_ptr<OxCamera> camera,
                                               OX_ISP_IMAGE_PROPERTIES property, int& min, int& max,
                                               int& step, int& def);
/// Restores every property to its default.
ORVANESDK_API int OxSetISPImageProcessingDefault(std::shared_ptr<OxCamera> camera);
/// 1 when the camera's sensor has the eHDR properties (OX_ISP_EHDR_*), 0
/// when it has not; -1 for an empty handle or a camera of another maker.
ORVANESDK_API int OxIsEHDRSupported(std::shared_ptr<OxCamera> camera);

// --- sensor and stream state ---------------------------------------------------

ORVANESDK_API int OxGetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t& value);
ORVANESDK_API int OxSetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t value);
ORVANESDK_API int OxGetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t& fps);
ORVANESDK_API int OxSetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t fps);
ORVANESDK_API int OxGetCurrentGain(std::shared_ptr<OxCamera> camera, uint8_t& gain);
/// Current exposure time in microseconds.
ORVANESDK_API int OxGetCurrentExposure(std::shared_ptr<OxCamera> camera, uint32_t& exposure);
ORVANESDK_API int OxGetFrameCount(std::shared_ptr<OxCamera> camera, uint8_t& count);
ORVANESDK_API int OxResetFrameCount(std::shared_ptr<OxCamera> camera);
/// Sensor timestamp in seconds.
ORVANESDK_API int OxGetTimestamp(std::shared_ptr<OxCamera> camera, float& seconds);
ORVANESDK_API int OxResetTimestamp(std::shared_ptr<OxCamera> camera);
ORVANESDK_API int OxGetSensorWorkMode(std::shared_ptr<OxCamera> camera, OX_SENSOR_MODE& mode);
/// Size and pixel format ("UYVY", "MJPG" or "Unknown") the sensor delivers.
ORVANESDK_API int OxGetSensorFormat(std::shared_ptr<OxCamera> camera, int& width, int& height,
                                    std::string& format);

// --- register access -----------------------------------------------------------

/// 16-bit register of the AP1302 ISP.
ORVANESDK_API int OxAP1302I2CRead(std::shared_ptr<OxCamera> camera, uint16_t reg, uint16_t& value);
ORVANESDK_API int OxAP1302I2CWrite(std::shared_ptr<OxCamera> camera, uint16_t reg, uint16_t value);
/// 16-bit register of the image sensor behind the AP1302, carried by the
/// ISP's sensor transfer engine. `sensor` is the sensor's 8-bit (write-form)
/// I2C address on the ISP's own bus: 0x20, 0x6C or 0x6E.
ORVANESDK_API int OxAP1302SensorRegisterRead(std::shared_ptr<OxCamera> camera, uint16_t sensor,
                                             uint16_t reg, uint16_t& value);
ORVANESDK_API int OxAP1302SensorRegisterWrite(std::shared_ptr<OxCamera> camera, uint16_t sensor,
                                              uint16_t reg, uint16_t value);
/// The sensor's unique (fuse) ID as 32 upper-case hexadecimal digits: from
/// the boot-data header when it holds one, otherwise read from the sensor
/// (which takes at least a second).
ORVANESDK_API int OxGetSensorUniqueID(std::shared_ptr<OxCamera> camera, std::string& id);
/// Reads `length` bytes from the I2C device at 7-bit `address` behind the
/// camera's bridge or on its bus; `regLength` is the register-address width
/// in bytes (0, 1 or 2).
ORVANESDK_API int OxGenericI2CRead(std::shared_ptr<OxCamera> camera, uint8_t address,
                                   uint8_t regLength, uint32_t reg, uint16_t length,
                                   uint8_t* buffer);
ORVANESDK_API int OxGenericI2CWrite(std::shared_ptr<OxCamera> camera, uint8_t address,
                                    uint8_t regLength, uint32_t reg, uint16_t length,
                                    uint8_t* buffer);

// --- module information, calibration, product data ------------------------------

/// Firmware version of the module's microcontroller, "24.07.01.01" (QBS,
/// QBM, ZEPS, ZEPM). A version that cannot be read gives -1 and
/// "00.00.00.00", never a version.
ORVANESDK_API int OxGetZEPSFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version);
/// The module microcontroller's part: TI, NXP or unsupported.
ORVANESDK_API int OxGetMCUType(std::shared_ptr<OxCamera> camera, OX_MCU_TYPE& type);
/// Runs the module's sensor check; names the product ("ZEPS-AR0234") and
/// its colour type ("C" colour, "M" monochrome).
ORVANESDK_API int OxCheckProduct(std::shared_ptr<OxCamera> camera, std::string& product,
                                 std::string& color);
/// The lens intrinsics the module holds; `valid` is set to 1.
ORVANESDK_API int OxGetIntrinsics(std::shared_ptr<OxCamera> camera, OxIntrinsics& intrinsics);
/// Writes the intrinsics into the module's calibration block (flash).
/// Width and height must fit 16 bits.
ORVANESDK_API int OxWriteIntrinsics(std::shared_ptr<OxCamera> camera, OxIntrinsics intrinsics);
/// Flashes the calibration section of the family-S firmware image at `path`.
ORVANESDK_API int OxWriteIntrinsicsFromBinary(std::shared_ptr<OxCamera> camera, std::string path);
/// Flashes the product-information section of the family-S firmware image
/// at `path`.
ORVANESDK_API int OxFlashProductInfo(std::shared_ptr<OxCamera> camera, std::string path);
/// Upgrades the module microcontroller's firmware from the family-S image at
/// `path` through its ROM bootstrap loader. `progress` (may be empty)
/// receives whole percentages up to 100. 0 on success; -1 a camera without
/// a module microcontroller or one that cannot be identified, -2 an image
/// that cannot be used (refused before the module is touched), -4 an image
/// for the other part, -5 the loader does not answer, -7 erase, -8 program,
/// -9 verification failed (-6 and -11 for the NXP loader not answering and
/// the application not starting), -12 the application could not be started. See
/// docs/module-firmware.md.
ORVANESDK_API int OxUpgradeSensorFW(std::shared_ptr<OxCamera> camera, const std::string& path,
                                    std::function<void(int)> progress);
/// Upgrades a ZEPS module that no capture pipeline found, over I2C bus
/// `i2cBus` alone: at the address in the name of its sensor sub-device
/// `subdevPath` ("zeps 7-0048": bus 7, address 0x48; the bus must be
/// `i2cBus`) or, with an empty `subdevPath`, at `slaveId` (0 to 255).
/// `bslHookCommand` (may be empty) is run through the shell, with I2C_BUS
/// set to the bus, when the module's driver cannot switch it into its
/// loader. -1 for a firmware file that cannot be opened, a sub-device or
/// address that cannot be used, or no I2C transport; otherwise the
/// result of OxUpgradeSensorFW's upgrade.
ORVANESDK_API int OxUpgradeSensorFWByI2C(uint8_t i2cBus, const std::string& subdevPath,
                                         const std::string& firmwarePath,
                                         std::function<void(int)> progress,
                                         const std::string& bslHookCommand, int slaveId);
/// Writes the module's register image (sensor configuration) to `path`.
ORVANESDK_API int OxExportSensorConfig(std::shared_ptr<OxCamera> camera, std::string path);

// --- on-sensor profile -----------------------------------------------------------

ORVANESDK_API int OxGetOSPProfileConfig(std::shared_ptr<OxCamera> camera, std::string& json);
ORVANESDK_API int OxGetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG& flag);
ORVANESDK_API int OxSetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG flag);
/// Restores the ISP defaults, then marks the stored profile for reset.
ORVANESDK_API int OxResetOSPProfileConfig(std::shared_ptr<OxCamera> camera);

// --- IMU (QBM and ZEPM modules) ---------------------------------------------------

ORVANESDK_API int OxEnableIMUMode(std::shared_ptr<OxCamera> camera, OX_IMU_MODE mode);
ORVANESDK_API int OxRebootIMUMode(std::shared_ptr<OxCamera> camera, OX_IMU_MODE mode);
/// Appends X, Y and Z acceleration in mg to `values`.
ORVANESDK_API int OxGetIMUAccData(std::shared_ptr<OxCamera> camera, std::vector<float>& values,
                                  OX_IMU_SELF_TEST_MODE mode);
/// Appends X, Y and Z angular rate in degrees per second to `values`.
ORVANESDK_API int OxGetIMUGyrData(std::shared_ptr<OxCamera> camera, std::vector<float>& values,
                                  OX_IMU_SELF_TEST_MODE mode);
/// IMU temperature in degrees Celsius.
ORVANESDK_API int OxGetIMUTemperature(std::shared_ptr<OxCamera> camera, float& celsius);
/// IMU clock in seconds.
ORVANESDK_API int OxGetIMUSensorTime(std::shared_ptr<OxCamera> camera, float& seconds);
ORVANESDK_API int OxGetISPUData(std::shared_ptr<OxCamera> camera, OxImuIspu& data);

// --- USB bridge (QBI, QBS, QBM) ------------------------------------------------------

/// Bridge firmware version, such as "24.03.05.01".
ORVANESDK_API int OxGetUSBFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version);
/// Resets the USB camera; it drops off the bus and comes back.
ORVANESDK_API int OxResetUVC(std::shared_ptr<OxCamera> camera);
/// Sends the bridge into its bootloader for reprogramming.
ORVANESDK_API int OxGotoUSBProgramMode(std::shared_ptr<OxCamera> camera);
/// Deprecated name of OxGotoUSBProgramMode.
ORVANESDK_API int OxGotoFX3ProgramMode(std::shared_ptr<OxCamera> camera);
