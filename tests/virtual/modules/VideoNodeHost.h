// Extension-unit requests and format changes through a board's video node,
// as a program on the board sends them, and the native ISP register access
// of a QBI bridge (selector 5) on any host that sends queries.
#pragma once

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "virtual/VirtualPlatform.h"

namespace ox::virt::testing {

class VideoNodeHost {
 public:
  VideoNodeHost(VirtualPlatform& board, const std::string& path)
      : board(board), fd(board.Open(path, O_RDWR)) {}
  ~VideoNodeHost() { board.Close(fd); }
  VideoNodeHost(const VideoNodeHost&) = delete;
  VideoNodeHost& operator=(const VideoNodeHost&) = delete;

  int Query(uint8_t selector, uint8_t code, std::vector<uint8_t>& data) {
    uvc_xu_control_query query{3, selector, code, static_cast<uint16_t>(data.size()), data.data()};
    return board.Ioctl(fd, UVCIOC_CTRL_QUERY, &query) == 0 ? 0 : -errno;
  }

  int SetFormat(uint32_t fourcc, uint32_t width, uint32_t height) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    return board.Ioctl(fd, VIDIOC_S_FMT, &format);
  }

 private:
  VirtualPlatform& board;
  int fd;
};

// Selector 5: a read is SET_CUR then GET_CUR of the 5-byte request, the
// value in bytes 3-4; a write is one SET_CUR.
template <typename Host>
int ReadNativeIsp(Host& host, uint16_t reg, uint16_t& value) {
  std::vector<uint8_t> request{1, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0, 0};
  if (int result = host.Query(5, UVC_SET_CUR, request)) return result;
  if (int result = host.Query(5, UVC_GET_CUR, request)) return result;
  value = static_cast<uint16_t>(request[3] << 8 | request[4]);
  return 0;
}

template <typename Host>
int WriteNativeIsp(Host& host, uint16_t reg, uint16_t value) {
  std::vector<uint8_t> request{0, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return host.Query(5, UVC_SET_CUR, request);
}

}  // namespace ox::virt::testing
