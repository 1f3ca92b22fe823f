// Public records, enumerations and result codes of OrvaneSDK.
#pragma once

#include <cstdint>

/// One video mode of a camera.
struct OxFormat {
  uint8_t index;       ///< always 0 in the lists the SDK builds; ignored by OxSetFormat
  uint16_t width;      ///< pixels
  uint16_t height;     ///< lines
  uint16_t framerate;  ///< whole frames per second
  int32_t format;      ///< an OX_IMAGE_FORMAT value
};

/// Pixel formats, with their V4L2 four-character codes.
enum OX_IMAGE_FORMAT : int32_t {
  OX_IMAGE_FORMAT_NONE = 0,   ///< any other code
  OX_IMAGE_FORMAT_YUY2 = 1,   ///< "YUYV"
  OX_IMAGE_FORMAT_UYVY = 2,   ///< "UYVY"
  OX_IMAGE_FORMAT_NV12 = 3,   ///< "NV12"
  OX_IMAGE_FORMAT_MJPG = 4,   ///< "MJPG"
  OX_IMAGE_FORMAT_BGRA = 5,   ///< "AR24"
  OX_IMAGE_FORMAT_BGRX = 6,   ///< "XR24"
  OX_IMAGE_FORMAT_BGR = 7,    ///< "BGR3"
  OX_IMAGE_FORMAT_RGB16 = 8,  ///< "RGBP"
  OX_IMAGE_FORMAT_RGB = 9,    ///< "RGB3"
};

/// How a camera is attached.
enum OX_CAMERA_INTERFACE_TYPE : int32_t {
  OX_CAMERA_INTERFACE_USB = 0,   ///< UVC camera
  OX_CAMERA_INTERFACE_MIPI = 1,  ///< MIPI CSI-2 camera module
};

/// Product family. The interface type tells the USB family (QBS, QBI, QBM)
/// from the MIPI family (ZEPS, ZEPI, ZEPM).
enum OX_CAMERA_PRODUCT_TYPE : int32_t {
  OX_CAMERA_PRODUCT_UNKNOWN = 0,  ///< a cleared record
  OX_CAMERA_PRODUCT_GENERIC = 1,  ///< not one of the maker's products
  OX_CAMERA_PRODUCT_S = 2,        ///< QBS / ZEPS
  OX_CAMERA_PRODUCT_I = 3,        ///< QBI / ZEPI
  OX_CAMERA_PRODUCT_M = 5,        ///< QBM / ZEPM
};

/// Log levels, lowest to highest; OFF silences the logger.
enum OX_LOG_LEVEL : int32_t {
  OX_LOG_LEVEL_TRACE = 0,
  OX_LOG_LEVEL_DEBUG = 1,
  OX_LOG_LEVEL_INFO = 2,
  OX_LOG_LEVEL_WARN = 3,
  OX_LOG_LEVEL_ERROR = 4,
  OX_LOG_LEVEL_CRITICAL = 5,
  OX_LOG_LEVEL_OFF = 6,
};

/// Negotiated USB bus speed of a USB camera.
enum OX_USB_DEVICE_SPEED : int32_t {
  OX_USB_SPEED_LOW = 0,         ///< 1.5 Mbit/s
  OX_USB_SPEED_FULL = 1,        ///< 12 Mbit/s
  OX_USB_SPEED_HIGH = 2,        ///< 480 Mbit/s
  OX_USB_SPEED_SUPER = 3,       ///< 5 Gbit/s
  OX_USB_SPEED_SUPER_PLUS = 4,  ///< 10 Gbit/s
  OX_USB_SPEED_UNKNOWN = 5,     ///< not determined
};

/// Standard UVC image properties, read and written through V4L2 controls.
/// Only white balance and exposure have an automatic mode.
enum OX_UVC_IMAGE_PROPERTIES : int32_t {
  OX_UVC_BRIGHTNESS = 0,
  OX_UVC_CONTRAST = 1,
  OX_UVC_HUE = 2,
  OX_UVC_SATURATION = 3,
  OX_UVC_SHARPNESS = 4,
  OX_UVC_GAMMA = 5,
  OX_UVC_COLOR_ENABLE = 6,
  OX_UVC_WHITE_BALANCE = 7,
  OX_UVC_BACKLIGHT_COMPENSATION = 8,
  OX_UVC_GAIN = 9,
  OX_UVC_PAN = 10,
  OX_UVC_TILT = 11,
  OX_UVC_ROLL = 12,
  OX_UVC_ZOOM = 13,
  OX_UVC_EXPOSURE = 14,
  OX_UVC_IRIS = 15,
  OX_UVC_FOCUS = 16,
};

/// Results of the frame-pulling calls (OxGetImage, OxGetImageFd). Every
/// other entry point returns 0 for success and -1 for failure.
enum OX_FRAME_RESULT : int {
  OX_FRAME_OK = 0,          ///< a frame was delivered
  OX_FRAME_TIMEOUT = -1,    ///< no frame in time, or the pipeline is changing state
  OX_FRAME_PAUSED = -2,     ///< the pipeline is paused
  OX_FRAME_ERROR = -3,      ///< no handle, no pipeline, or the frame could not be read
  OX_FRAME_CORRUPTED = -4,  ///< the frame was flagged as corrupted and dropped
  OX_FRAME_TOO_SMALL = -5,  ///< bounded OxGetImage only: the frame does not fit the
                            ///< buffer; nothing was copied and the frame is kept
};
