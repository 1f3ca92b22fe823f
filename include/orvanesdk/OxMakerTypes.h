// Public records and enumerations of the maker's cameras: ISP image
// properties, sensor work mode, IMU modes and data, microcontroller kind,
// lens intrinsics and the on-sensor profile flag.
#pragma once

#include <cstdint>

/// ISP image properties of the maker's cameras. Real-valued properties are
/// passed as integers scaled by 10 (the eHDR ATM weight by 25); exposure
/// times are in microseconds.
enum OX_ISP_IMAGE_PROPERTIES : int32_t {
  OX_ISP_BRIGHTNESS = 0,                 ///< -1.0 .. 1.0 (scaled -10 .. 10)
  OX_ISP_CONTRAST = 1,                   ///< -5.0 .. 5.0
  OX_ISP_SATURATION = 2,                 ///< 0.0 .. 5.0
  OX_ISP_WHITE_BALANCE_MODE = 3,         ///< 0 manual, 1 automatic
  OX_ISP_WHITE_BALANCE_TEMPERATURE = 4,  ///< kelvin
  OX_ISP_EXPOSURE_MODE = 5,              ///< 0 manual, 1 automatic, 2 automatic gain
  OX_ISP_EXPOSURE_TIME = 6,              ///< microseconds
  OX_ISP_EXPOSURE_MIN_TIME = 7,          ///< microseconds
  OX_ISP_EXPOSURE_MAX_TIME = 8,          ///< microseconds
  OX_ISP_GAIN = 9,                       ///< 1 .. 255
  OX_ISP_GAMMA = 10,                     ///< 0.4 .. 7.9
  OX_ISP_SHARPNESS = 11,                 ///< -2.0 .. 2.0
  OX_ISP_BACKLIGHT_COMPENSATION = 12,    ///< -15.0 .. 15.0
  OX_ISP_SPECIAL_EFFECT = 13,            ///< 0 .. 4
  OX_ISP_DENOISE = 14,                   ///< -2.0 .. 2.0
  OX_ISP_FLIP = 15,                      ///< bit 0 horizontal, bit 1 vertical
  OX_ISP_PAN = 16,                       ///< 0.0 .. 1.0
  OX_ISP_TILT = 17,                      ///< 0.0 .. 1.0
  OX_ISP_DIGITAL_ZOOM = 18,              ///< 1.0 .. 8.0
  OX_ISP_FLICK_MODE = 19,                ///< 0 .. 3
  OX_ISP_JPEG_QUALITY = 20,              ///< 0 .. 255
  OX_ISP_TRIGGER_MODE = 21,              ///< 0 .. 3
  OX_ISP_EHDR_MODE = 22,                 ///< 0 off, 1 on
  OX_ISP_EHDR_EXPOSURE_MIN_NUMBER = 23,  ///< 1 .. 4
  OX_ISP_EHDR_EXPOSURE_MAX_NUMBER = 24,  ///< 1 .. 4
  OX_ISP_EHDR_RATIO_MIN = 25,            ///< 1 .. 128
  OX_ISP_EHDR_RATIO_MAX = 26,            ///< 1 .. 128
  OX_ISP_EHDR_ATM_WEIGHT = 27,           ///< 0.0 .. 4.0 (scaled by 25)
  OX_ISP_EHDR_ATM_MAX = 28,              ///< 1.0 .. 8.0
};

/// Whether the sensor is streaming.
enum OX_SENSOR_MODE : int32_t {
  OX_SENSOR_MODE_STANDBY = 0,
  OX_SENSOR_MODE_ACTIVE = 1,
};

/// IMU operating modes of QBM and ZEPM modules.
enum OX_IMU_MODE : int32_t {
  OX_IMU_MODE_0 = 0,  ///< leave the IMU control as it is
  OX_IMU_MODE_1 = 1,
  OX_IMU_MODE_2 = 2,
};

/// Self-test excitation applied while IMU data is read.
enum OX_IMU_SELF_TEST_MODE : int32_t {
  OX_IMU_SELF_TEST_NORMAL = 0,
  OX_IMU_SELF_TEST_POSITIVE = 1,
  OX_IMU_SELF_TEST_NEGATIVE = 2,
  OX_IMU_SELF_TEST_NOT_ALLOWED = 3,
};

/// Output of the IMU's processing unit, exactly as the module returns it.
struct OxImuIspu {
  uint8_t data[28];
};

/// Kind of microcontroller on a QBS/ZEPS module.
enum OX_MCU_TYPE : int32_t {
  OX_MCU_TYPE_TI = 0,
  OX_MCU_TYPE_NXP = 1,
  OX_MCU_TYPE_UNSUPPORTED = 2,
  OX_MCU_TYPE_UNKNOWN = 3,
};

/// Section of a module microcontroller's flash.
enum OX_FLASH_FW_TYPE : int32_t {
  OX_FLASH_FW_TYPE_FIRMWARE = 0,      ///< control and boot-data sections
  OX_FLASH_FW_TYPE_CALIBRATION = 1,   ///< the calibration (intrinsics) block
  OX_FLASH_FW_TYPE_PRODUCT_INFO = 2,  ///< the product-information block
  OX_FLASH_FW_TYPE_FIRST_BLOCK = 3,   ///< the first 1 KiB of flash (NXP parts only)
};

/// Lens intrinsics kept in a module's calibration block.
struct OxIntrinsics {
  int32_t width;
  int32_t height;
  float focalLengthX;
  float focalLengthY;
  float principalPointX;
  float principalPointY;
  int32_t valid;  ///< 1 after a successful read
  float radialK1;
  float radialK2;
  float radialK3;
  float tangentialP1;
  float tangentialP2;
};

/// Flag of the profile stored on the module. The SDK itself writes only
/// OX_OSP_PROFILE_FLAG_RESET; other values pass to and from the module as is.
enum OX_OSP_PROFILE_FLAG : int32_t {
  OX_OSP_PROFILE_FLAG_RESET = 2,
};
