// The frame of the camera entry points, on camera objects made by hand (MIPI
// records, which touch no device until opened).
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <functional>

#include "api/EntryFrame.h"
#include "camera/OxGenericCamera.h"
#include "support/LogCapture.h"

namespace {

// Builds a camera from a hand-filled record alone. The device name "ZEPS camera" is the prefix
// that the "Cannot Support" log lines below expect, and /dev/video3 is the path that the device
// queries read back.
std::shared_ptr<OxCamera> MipiCamera(OX_CAMERA_PRODUCT_TYPE type = OX_CAMERA_PRODUCT_S) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.productType = type;
  record.deviceName = "ZEPS camera";
  record.cardName = "ZEPS camera";
  record.devicePath = "/dev/video3";
  return std::make_shared<OxGenericCamera>(record);
}

// One entry point under test: the name it must log under, a call that takes the camera, and the
// code it must return on a null camera. The code defaults to -1, so only the two image getters in
// the first table set -3.
struct EntryCase {
  const char* name;
  std::function<int(std::shared_ptr<OxCamera>)> call;
  int emptyResult = -1;
};

// Each entry point gets nullptr and must return its emptyResult and log exactly one line that
// names itself. The out variables are captured by reference only so that the calls have somewhere
// to write.
TEST(EntryFrameTest, EmptyHandleIsReportedUnderTheEntryPointsName) {
  long value = 0, min = 0, max = 0, step = 0, def = 0;
  int flag = 0, size = 0, fd = 0;
  uint8_t buffer[4];
  std::vector<OxFormat> formats;
  OX_USB_DEVICE_SPEED speed;
  std::string id;
  const EntryCase cases[] = {
      {"OxOpen", [](auto c) { return OxOpen(c); }, -1},
      {"OxClose", [](auto c) { return OxClose(c); }, -1},
      {"OxGetFormatList", [&](auto c) { return OxGetFormatList(c, formats); }, -1},
      {"OxSetFormat", [](auto c) { return OxSetFormat(c, OxFormat{}); }, -1},
      {"OxStartStreaming", [](auto c) { return OxStartStreaming(c); }, -1},
      {"OxStopStreaming", [](auto c) { return OxStopStreaming(c); }, -1},
      {"OxGetImage", [&](auto c) { return OxGetImage(c, buffer, &size, 10); }, -3},
      {"OxGetImageFd", [&](auto c) { return OxGetImageFd(c, &fd, 10); }, -3},
      {"OxReleaseImageFd", [](auto c) { return OxReleaseImageFd(c, 5); }, -1},
      {"OxGetUVCImageProcessing",
       [&](auto c) { return OxGetUVCImageProcessing(c, OX_UVC_GAIN, value, flag); }, -1},
      {"OxSetUVCImageProcessing",
       [](auto c) { return OxSetUVCImageProcessing(c, OX_UVC_GAIN, 1, 0); }, -1},
      {"OxGetUVCImageProcessingRange",
       [&](auto c) { return OxGetUVCImageProcessingRange(c, OX_UVC_GAIN, min, max, step, def); },
       -1},
      {"OxGetUSBDeviceSpeed", [&](auto c) { return OxGetUSBDeviceSpeed(c, speed); }, -1},
      {"OxGetHardwareID", [&](auto c) { return OxGetHardwareID(c, id); }, -1},
  };
  for (const auto& c : cases) {
    // A fresh LogCapture per case, so the exact comparison below sees only this call's line and
    // not the lines of the cases before it.
    LogCapture log;
    EXPECT_EQ(c.call(nullptr), c.emptyResult) << c.name;
    EXPECT_EQ(log.Text(), std::string("[error] ") + c.name + ": Invalid Camera Pointer\n");
  }
}

// Unlike the entry points above, these five queries answer a null camera with -1, log nothing and
// leave their out-parameters alone. Each out value starts at a marked value so that any write
// would show.
TEST(EntryFrameTest, DeviceQueriesOnEmptyHandleAreSilent) {
  std::string text = "untouched";
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_MIPI;
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_M;
  LogCapture log;
  EXPECT_EQ(OxGetDevicePath(nullptr, text), -1);
  EXPECT_EQ(OxGetDeviceName(nullptr, text), -1);
  EXPECT_EQ(OxGetDeviceInterfaceType(nullptr, interface), -1);
  EXPECT_EQ(OxGetDeviceProductType(nullptr, product), -1);
  EXPECT_EQ(OxIsOrvaneCamera(nullptr), -1);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(interface, OX_CAMERA_INTERFACE_MIPI);
  EXPECT_EQ(product, OX_CAMERA_PRODUCT_M);
}

// The out values start away from the record (USB, UNKNOWN). A query that returned 0 without
// writing would fail the checks below.
TEST(EntryFrameTest, DeviceQueriesReadTheRecord) {
  auto camera = MipiCamera(OX_CAMERA_PRODUCT_M);
  std::string path, name;
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  EXPECT_EQ(OxGetDevicePath(camera, path), 0);
  EXPECT_EQ(OxGetDeviceName(camera, name), 0);
  EXPECT_EQ(OxGetDeviceInterfaceType(camera, interface), 0);
  EXPECT_EQ(OxGetDeviceProductType(camera, product), 0);
  EXPECT_EQ(path, "/dev/video3");
  EXPECT_EQ(name, "ZEPS camera");
  EXPECT_EQ(interface, OX_CAMERA_INTERFACE_MIPI);
  EXPECT_EQ(product, OX_CAMERA_PRODUCT_M);
}

TEST(EntryFrameTest, OrvaneCameraIsDecidedByProductTypeAlone) {
  const std::pair<OX_CAMERA_PRODUCT_TYPE, int> cases[] = {
      {OX_CAMERA_PRODUCT_UNKNOWN, -1}, {OX_CAMERA_PRODUCT_GENERIC, -1}, {OX_CAMERA_PRODUCT_S, 0},
      {OX_CAMERA_PRODUCT_I, 0},        {OX_CAMERA_PRODUCT_M, 0},
  };
  for (const auto& [type, result] : cases) {
    EXPECT_EQ(OxIsOrvaneCamera(MipiCamera(type)), result) << "product type " << type;
  }
}

// On a MIPI camera the UVC and USB entry points return -1 and log "<device name>: Cannot Support
// this Function: <entry point>". Every out-parameter starts at 7 or a marked value, so the checks
// after the loop prove that none was written.
TEST(EntryFrameTest, UsbGenericEntryPointsRefuseAMipiCamera) {
  auto camera = MipiCamera();
  long value = 7, min = 7, max = 7, step = 7, def = 7;
  int flag = 7;
  OX_USB_DEVICE_SPEED speed = OX_USB_SPEED_FULL;
  std::string id = "untouched";
  const EntryCase cases[] = {
      {"OxGetUVCImageProcessing",
       [&](auto c) { return OxGetUVCImageProcessing(c, OX_UVC_BRIGHTNESS, value, flag); }},
      {"OxSetUVCImageProcessing",
       [](auto c) { return OxSetUVCImageProcessing(c, OX_UVC_BRIGHTNESS, 1, 0); }},
      {"OxGetUVCImageProcessingRange",
       [&](auto c) {
         return OxGetUVCImageProcessingRange(c, OX_UVC_BRIGHTNESS, min, max, step, def);
       }},
      {"OxGetUSBDeviceSpeed", [&](auto c) { return OxGetUSBDeviceSpeed(c, speed); }},
      {"OxGetHardwareID", [&](auto c) { return OxGetHardwareID(c, id); }},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.call(camera), -1) << c.name;
    EXPECT_EQ(log.Text(),
              std::string("[error] ZEPS camera: Cannot Support this Function: ") + c.name + "\n");
  }
  // Six variables all left at 7 sum to 6 * 7 = 42, so overwriting any one of them with a value
  // other than 7 changes the sum.
  EXPECT_EQ(value + min + max + step + def + flag, 6 * 7);
  EXPECT_EQ(speed, OX_USB_SPEED_FULL);
  EXPECT_EQ(id, "untouched");
}

// A camera class below the generic one, standing in for the maker's cameras.
class MakerCamera : public OxGenericCamera {
 public:
  using OxGenericCamera::OxGenericCamera;
  // A fixed 42 lets the test tell that the lambda really reached a MakerCamera.
  int ThroughPut() { return 42; }
};

// WithCameraOfKind runs the lambda only on a MakerCamera. A plain OxGenericCamera gets "Cannot
// Support" under its device name, nullptr gets "Invalid Camera Pointer", and both return -1. The
// log is never cleared, so the last check shows that the successful call logged nothing and that
// the two failures logged in call order.
TEST(EntryFrameTest, ClassCheckedEntryPointsReachOnlyTheirClass) {
  auto call = [](std::shared_ptr<OxCamera> camera) {
    return ox::api::WithCameraOfKind<ox::api::CameraKind<MakerCamera>>(
        "OxGetThroughPut", camera, [](MakerCamera& c) { return c.ThroughPut(); });
  };
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.deviceName = "Maker camera";
  LogCapture log;
  EXPECT_EQ(call(std::make_shared<MakerCamera>(record)), 42);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(call(MipiCamera()), -1);
  EXPECT_EQ(call(nullptr), -1);
  EXPECT_EQ(log.Text(),
            "[error] ZEPS camera: Cannot Support this Function: OxGetThroughPut\n"
            "[error] OxGetThroughPut: Invalid Camera Pointer\n");
}

// Opening a MIPI record succeeds, but streaming before any OxSetFormat returns -1 with the
// pipeline message. Close still returns 0 afterwards.
TEST(EntryFrameTest, MipiCameraStartsOnlyAfterAFormat) {
  auto camera = MipiCamera();
  LogCapture log;
  EXPECT_EQ(OxOpen(camera), 0);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Logged("error", "StartStreaming",
                         "Pipeline not initialized, please call OxSetFormat first"))
      << log.Text();
  EXPECT_EQ(OxClose(camera), 0);
}

// OxGetMIPIConnection copies the five I2C and media fields of a MIPI record.
TEST(EntryFrameTest, OnlyMipiCamerasTellTheirConnection) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.i2cBus = 3;
  record.i2cDevicePath = "/dev/i2c-3";
  record.i2cAddress = 0x48;
  record.sensorEntity = "/dev/v4l-subdev0";
  record.mediaDevicePath = "/dev/media0";
  OxMIPIConnection connection;
  ASSERT_EQ(OxGetMIPIConnection(std::make_shared<OxGenericCamera>(record), connection), 0);
  EXPECT_EQ(connection.i2cBus, 3);
  EXPECT_EQ(connection.i2cDevicePath, "/dev/i2c-3");
  EXPECT_EQ(connection.i2cAddress, 0x48);
  EXPECT_EQ(connection.sensorEntity, "/dev/v4l-subdev0");
  EXPECT_EQ(connection.mediaDevicePath, "/dev/media0");

  // The second camera is built from the record now marked USB. It returns -1 and leaves i2cBus at
  // its marker 9, and nullptr also returns -1.
  record.interfaceType = OX_CAMERA_INTERFACE_USB;
  OxMIPIConnection untouched;
  untouched.i2cBus = 9;
  EXPECT_EQ(OxGetMIPIConnection(std::make_shared<OxGenericCamera>(record), untouched), -1);
  EXPECT_EQ(untouched.i2cBus, 9);
  EXPECT_EQ(OxGetMIPIConnection(nullptr, untouched), -1);
}

// A generic MIPI camera answers OxGetImageFd with -3 and leaves fd at its marker 12345, and it
// answers OxReleaseImageFd with -1.
TEST(EntryFrameTest, CamerasWithoutDescriptorFramesAnswerWithBaseCodes) {
  auto camera = MipiCamera();
  int fd = 12345;
  EXPECT_EQ(OxGetImageFd(camera, &fd, 5), -3);
  EXPECT_EQ(fd, 12345);
  EXPECT_EQ(OxReleaseImageFd(camera, 3), -1);
}

}  // namespace
