// A board with one more capture node, of a platform capture driver (not
// UVC), as a MIPI board has: wraps any board and answers for that node
// itself. The node can come and go at run time, and the wrapper can also
// offer the "libcamerasrc" element, so that tests reach the MIPI side of
// discovery on any board.
#pragma once

#include <gst/gst.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "support/ForwardingPlatform.h"

class PlatformCaptureNode : public ForwardingPlatform {
 public:
  static constexpr int kNodeFd = 0x7ff00000;

  explicit PlatformCaptureNode(std::unique_ptr<ox::platform::Platform> board,
                               std::string name = "video20")
      : ForwardingPlatform(std::move(board)), name(std::move(name)) {}

  void SetPresent(bool present) { this->present = present; }
  void SetLibcameraAvailable(bool available) { libcamera = available; }
  std::string Path() const { return "/dev/" + name; }

  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    auto entries = ForwardingPlatform::ListDirectory(path);
    if (entries && present && (path == "/dev" || path == "/dev/")) entries->push_back(name);
    return entries;
  }
  int Open(const std::string& path, int flags) override {
    if (present && path == Path()) return kNodeFd;
    return ForwardingPlatform::Open(path, flags);
  }
  int Close(int fd) override { return fd == kNodeFd ? 0 : ForwardingPlatform::Close(fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (fd != kNodeFd) return ForwardingPlatform::Ioctl(fd, request, argument);
    if (request != VIDIOC_QUERYCAP) {
      errno = ENOTTY;
      return -1;
    }
    auto* capability = static_cast<v4l2_capability*>(argument);
    *capability = {};
    std::strcpy(reinterpret_cast<char*>(capability->driver), "mxc-isi");
    std::strcpy(reinterpret_cast<char*>(capability->card), "mxc-isi-cap");
    std::strcpy(reinterpret_cast<char*>(capability->bus_info), "platform:32e00000.isi");
    capability->device_caps = V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING;
    capability->capabilities = capability->device_caps | V4L2_CAP_DEVICE_CAPS;
    return 0;
  }
  int FileStatus(int fd, PathStatus& status) override {
    if (fd != kNodeFd) return ForwardingPlatform::FileStatus(fd, status);
    status = {ox::platform::PathType::CharDevice, 81, 20, 0};
    return 0;
  }

  // libcamera's source stands in as a plain test source when offered.
  GstElement* MakeElement(const std::string& factory, const std::string& element) override {
    if (factory == "libcamerasrc") {
      return libcamera ? ForwardingPlatform::MakeElement("fakesrc", element) : nullptr;
    }
    return ForwardingPlatform::MakeElement(factory, element);
  }

 private:
  std::string name;
  bool present = true;
  bool libcamera = false;
};
