#include "camera/control/MIPICameraControl.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>

#include "log/OxLogger.h"

namespace {

// The core repeats a transfer that lost arbitration this often, within a
// time-out counted in 10 ms units (1.5 s).
constexpr unsigned long kBusRetries = 5;
constexpr unsigned long kBusTimeout = 150;

// A module busy with its own bus traffic refuses a transfer now and then:
// it is tried again after a short pause.
constexpr int kTransferAttempts = 10;
constexpr std::chrono::milliseconds kRetryPause{1};
// The controller needs a moment after each transfer before the next one.
constexpr std::chrono::milliseconds kSettle{1};

constexpr int kOpenFlags = O_RDWR | O_NONBLOCK;

// The I2C request of `request`: an extension-unit query has no place on
// this transport.
i2c_rdwr_ioctl_data* TransferOf(CameraControlRequest request) {
  if (!std::holds_alternative<i2c_rdwr_ioctl_data*>(request)) {
    struct UnexpectedIndex : std::bad_variant_access {
      const char* what() const noexcept override { return "Unexpected index"; }
    };
    throw UnexpectedIndex{};
  }
  return std::get<i2c_rdwr_ioctl_data*>(request);
}

void* ByValue(unsigned long value) {
  return reinterpret_cast<void*>(value);
}

}  // namespace

MIPICameraControl::MIPICameraControl(cameraInfo record)
    : CameraControl(record),
      i2cFd(ox::platform::Current().Open(info.i2cDevicePath, kOpenFlags)),
      subdevFd(ox::platform::Current().Open(info.sensorEntity, kOpenFlags)),
      videoFd(ox::platform::Current().Open(info.devicePath, kOpenFlags)) {}

int MIPICameraControl::SetV4L2Control(v4l2_control* control) {
  return ox::platform::Current().Ioctl(subdevFd.get(), VIDIOC_S_CTRL, control);
}

int MIPICameraControl::GetV4L2Control(v4l2_control* control) {
  return ox::platform::Current().Ioctl(subdevFd.get(), VIDIOC_G_CTRL, control);
}

int MIPICameraControl::I2CWrite(CameraControlRequest request) {
  return ReadWriteI2C(TransferOf(request));
}

int MIPICameraControl::I2CRead(CameraControlRequest request) {
  return ReadWriteI2C(TransferOf(request));
}

int MIPICameraControl::ReadWriteI2C(i2c_rdwr_ioctl_data* transactions) {
  auto& platform = ox::platform::Current();
  if (platform.Ioctl(i2cFd.get(), I2C_RETRIES, ByValue(kBusRetries)) < 0) {
    OX_ERROR("Failed to set retry times.");
    return -1;
  }
  if (platform.Ioctl(i2cFd.get(), I2C_TIMEOUT, ByValue(kBusTimeout)) < 0) {
    OX_ERROR("Failed to set timeout.");
    return -1;
  }
  int error = 0;
  for (int attempt = 1; attempt <= kTransferAttempts; ++attempt) {
    if (platform.Ioctl(i2cFd.get(), I2C_RDWR, transactions) >= 0) {
      platform.SleepFor(kSettle);
      return 0;
    }
    error = errno;
    if (attempt < kTransferAttempts) platform.SleepFor(kRetryPause);
  }
  OX_ERROR("Failed to write to the i2c bus: {}", std::strerror(error));
  return -1;
}
