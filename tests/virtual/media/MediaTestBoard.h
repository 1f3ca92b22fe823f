// A small media graph for the media-controller and sub-device tests: a
// sensor behind a routing bridge with two capture paths and a lens, and a
// helper that opens its nodes on the board.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/SubdevApi.h"
#include "virtual/Board.h"

namespace ox::virt {

inline const char* const kMediaTestBoard = R"(
board: {kernel-release: 6.6.23}
media-devices:
  - driver: test-md
    model: Test Media Device
    bus-info: platform:test-md
    topology-changes: 2
    entities:
      - name: sensor 1-0010
        function: camera-sensor
        pads:
          - direction: source
            formats:
              - {code: UYVY8_1X16, sizes: [1920x1080, 640x480], fps: [30, 60]}
              - {code: SRGGB10_1X10, sizes: [1920x1080], fps: [30]}
            format: {code: UYVY8_1X16, size: 1920x1080, colorspace: srgb}
      - name: bridge
        function: video-interface-bridge
        pads:
          - direction: sink
            formats: [{codes: [UYVY8_1X16, SRGGB10_1X10], sizes: [16x16-4096x4096]}]
            format: {code: UYVY8_1X16, size: 1920x1080, colorspace: srgb}
          - {direction: source, format: {code: UYVY8_1X16, size: 1920x1080, colorspace: srgb}}
          - {direction: source, format: {code: UYVY8_1X16, size: 1920x1080, colorspace: srgb}}
        routes: [{sink: 0/0, source: 1/0}]
      - {name: capture, function: io-v4l, interface: video, pads: [sink]}
      - {name: lens, function: lens}
    links:
      - {source: "sensor 1-0010:0", sink: "bridge:0", enabled: true, immutable: true}
      - {source: "bridge:1", sink: "capture:0", enabled: true}
      - {source: "bridge:2", sink: "capture:0"}
      - {source: sensor 1-0010, sink: lens, ancillary: true}
)";

// Loads `text` (the test board by default) and opens nodes on it.
class MediaBoard {
 public:
  explicit MediaBoard(const std::string& text = kMediaTestBoard,
                      const std::string& stateFolder = "") {
    std::string error;
    board = LoadBoardText(text, error, BoardOptions{stateFolder});
    EXPECT_NE(board, nullptr) << error;
  }
  // A descriptor of `path`, or -1.
  int Open(const std::string& path) { return board ? board->Open(path, O_RDWR) : -1; }
  // 0, or the errno of the request.
  template <typename Argument>
  int Request(int fd, unsigned long request, Argument& argument) {
    return board->Ioctl(fd, request, &argument) == 0 ? 0 : errno;
  }
  // Sets the ACTIVE format of a sub-device pad (stream 0), as a pipeline's
  // set-up does: 0, or the errno.
  int SetActiveFormat(const std::string& node, uint32_t pad, uint32_t code, uint32_t width,
                      uint32_t height) {
    const int fd = Open(node);
    uapi::SubdevFormat format{};
    format.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    format.pad = pad;
    format.format.code = code;
    format.format.width = width;
    format.format.height = height;
    format.format.field = V4L2_FIELD_NONE;
    const int result = Request(fd, VIDIOC_SUBDEV_S_FMT, format);
    board->Close(fd);
    return result;
  }
  VirtualPlatform& Board() { return *board; }

 private:
  std::unique_ptr<VirtualPlatform> board;
};

}  // namespace ox::virt
