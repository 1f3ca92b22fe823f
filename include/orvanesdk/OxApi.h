// Entry points of OrvaneSDK: discovery, camera objects, formats, streaming,
// frames, standard UVC controls and logging.
//
// Every entry point that takes a camera checks the handle first: an empty
// handle is reported as "<entry point>: Invalid Camera Pointer" and answered
// with -1 (-3 for the frame-pulling calls).
#pragma once

#include <orvanesdk/OxExport.h>
#include <orvanesdk/OxTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A camera object. Created by OxInitialCameraDevice and owned by the
/// application through its shared handle.
class OxCamera;

// --- logging -----------------------------------------------------------------

/// Sets the level below which messages are dropped.
ORVANESDK_API void OxSetLogLevel(OX_LOG_LEVEL level);
/// Adds a rotating log file "orlog.log" (5 MiB, 3 old files kept) in `folder`,
/// creating the folder if needed. 0, or -1 when the folder cannot be used.
ORVANESDK_API int OxSetLogFile(const std::string& folder);
/// Logs a greeting and the SDK version.
ORVANESDK_API void HelloOrvaneSDK();

// --- discovery and camera objects --------------------------------------------

/// Scans the board and replaces `names` with one display name per camera.
/// Returns the number of cameras.
ORVANESDK_API int OxDiscoverCameraDevices(std::vector<std::string>& names);
/// Why a device node is not among the cameras, or cannot stream: 0 when the
/// node at `path` opens as the scan opens it (for reading and writing) and
/// nobody streams from it, otherwise the system's errno value: ENOENT for no
/// such path, EACCES for a node the user may not open (on most systems one
/// must be in the node's group, video), EBUSY while another program holds
/// its stream, ELIBACC when the virtual board was asked for but is not
/// installed.
ORVANESDK_API int OxCheckDeviceAccess(const std::string& path);
/// Creates the camera object for list position `index` of a fresh scan;
/// an empty handle when the index is out of range.
ORVANESDK_API std::shared_ptr<OxCamera> OxInitialCameraDevice(int index);
/// 0 when the camera is one of the maker's products, -1 otherwise.
ORVANESDK_API int OxIsOrvaneCamera(std::shared_ptr<OxCamera> camera);
ORVANESDK_API int OxGetDevicePath(std::shared_ptr<OxCamera> camera, std::string& path);
ORVANESDK_API int OxGetDeviceName(std::shared_ptr<OxCamera> camera, std::string& name);
ORVANESDK_API int OxGetDeviceInterfaceType(std::shared_ptr<OxCamera> camera,
                                           OX_CAMERA_INTERFACE_TYPE& type);
ORVANESDK_API int OxGetDeviceProductType(std::shared_ptr<OxCamera> camera,
                                         OX_CAMERA_PRODUCT_TYPE& type);

/// Where a MIPI camera sits on its board, as discovery found it.
struct OxMIPIConnection {
  uint8_t i2cBus = 0;           ///< the I2C bus of the sensor (module controller)
  std::string i2cDevicePath;    ///< "/dev/i2c-" and the bus number
  uint8_t i2cAddress = 0;       ///< 7-bit address on that bus
  std::string sensorEntity;     ///< the sensor's sub-device
  std::string mediaDevicePath;  ///< the media device of the capture graph
};
/// -1 (connection untouched) for a camera that is not on MIPI.
ORVANESDK_API int OxGetMIPIConnection(std::shared_ptr<OxCamera> camera,
                                      OxMIPIConnection& connection);

// --- open, formats, streaming, frames ------------------------------------------

/// Opens the camera's device node and its control channel.
ORVANESDK_API int OxOpen(std::shared_ptr<OxCamera> camera);
/// Releases what OxOpen acquired; the handle stays valid. Always 0.
ORVANESDK_API int OxClose(std::shared_ptr<OxCamera> camera);
/// Lists every video mode (format, size, frame rate) of an open camera.
ORVANESDK_API int OxGetFormatList(std::shared_ptr<OxCamera> camera, std::vector<OxFormat>& formats);
/// Builds the capture pipeline for `format`; does not start it.
ORVANESDK_API int OxSetFormat(std::shared_ptr<OxCamera> camera, OxFormat format);
ORVANESDK_API int OxStartStreaming(std::shared_ptr<OxCamera> camera);
ORVANESDK_API int OxStopStreaming(std::shared_ptr<OxCamera> camera);
/// Waits up to `timeoutMs` for a frame newer than the last one delivered and
/// copies it to `buffer`, storing its length in `size`. The buffer must hold
/// the largest frame of the selected format (width x height x bytes per pixel
/// for raw formats; an MJPG frame's size varies): its size is not known here,
/// so prefer the bounded overload below. Returns an OX_FRAME_RESULT:
/// OX_FRAME_OK, OX_FRAME_TIMEOUT (also at once with a time-out of 0 when no
/// new frame is there), OX_FRAME_PAUSED, OX_FRAME_ERROR (also for an empty
/// handle, a camera not open or not streaming, a null buffer or size) or
/// OX_FRAME_CORRUPTED (the frame is dropped; the next call waits for a new
/// one). `size` is only written with OX_FRAME_OK.
ORVANESDK_API int OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size,
                             uint16_t timeoutMs);
/// The same with the buffer's size: `capacity` bytes at `buffer`. A frame
/// longer than that is refused with OX_FRAME_TOO_SMALL: nothing is written to
/// the buffer, `size` receives the frame's length so that the caller can make
/// room, and the frame is kept, so that the next call (even with a time-out
/// of 0) delivers it, or a newer frame that has come since, into a buffer
/// that holds it.
ORVANESDK_API int OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, size_t capacity,
                             int* size, uint16_t timeoutMs);
/// Hands out one frame as a DMA-buf descriptor (MIPI maker cameras only).
ORVANESDK_API int OxGetImageFd(std::shared_ptr<OxCamera> camera, int* fd, uint16_t timeoutMs);
/// Gives back a descriptor from OxGetImageFd.
ORVANESDK_API int OxReleaseImageFd(std::shared_ptr<OxCamera> camera, int fd);

// --- standard UVC controls and USB identity (USB cameras) ----------------------

/// Reads a UVC property; `flag` is the automatic mode of white balance and
/// exposure (1 automatic) and 0 for the others.
ORVANESDK_API int OxGetUVCImageProcessing(std::shared_ptr<OxCamera> camera,
                                          OX_UVC_IMAGE_PROPERTIES property, long& value, int& flag);
/// Sets a UVC property. For white balance and exposure, flag 1 switches the
/// automatic mode on and leaves the manual value untouched.
ORVANESDK_API int OxSetUVCImageProcessing(std::shared_ptr<OxCamera> camera,
                                          OX_UVC_IMAGE_PROPERTIES property, long value, int flag);
ORVANESDK_API int OxGetUVCImageProcessingRange(std::shared_ptr<OxCamera> camera,
                                               OX_UVC_IMAGE_PROPERTIES property, long& min,
                                               long& max, long& step, long& def);
ORVANESDK_API int OxGetUSBDeviceSpeed(std::shared_ptr<OxCamera> camera, OX_USB_DEVICE_SPEED& speed);
/// "vid_xxxx&pid_xxxx"; -1 with an empty text when an id is unknown.
ORVANESDK_API int OxGetHardwareID(std::shared_ptr<OxCamera> camera, std::string& id);
