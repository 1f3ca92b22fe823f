// The built-in board's video nodes answer V4L2 as uvcvideo does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "virtual/Board.h"

namespace ox::virt {
namespace {

// Each test loads the built-in board afresh. Each camera used here appears as a capture node
// followed by a metadata node.
class UvcVideoNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = LoadDefaultBoard(BoardOptions{});
    ASSERT_TRUE(board);
  }

  int OpenNode(const std::string& path) {
    // Opens read-write and non-blocking. A result below VirtualPlatform::kFirstDescriptor, such as
    // -1 from a failed open, is reported with the path, but the value is returned either way.
    const int fd = board->Open(path, O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd, VirtualPlatform::kFirstDescriptor) << path;
    return fd;
  }

  // 0 or the errno of the ioctl.
  template <typename T>
  int Request(int fd, unsigned long request, T& argument) {
    // errno is cleared first, so the result is 0 exactly when the ioctl returned 0, and otherwise
    // the code it set.
    errno = 0;
    return board->Ioctl(fd, request, &argument) == 0 ? 0 : errno;
  }

  std::unique_ptr<VirtualPlatform> board;
};

// Even and odd nodes pair up per camera with the same card and bus. `capabilities` has video
// capture on every node, while `device_caps` tells the capture node from the metadata node.
TEST_F(UvcVideoNodeTest, CaptureAndMetadataNodesReportTheirCapabilities) {
  struct Expected {
    const char* node;
    const char* card;
    const char* busInfo;
    bool capture;
  };
  const Expected nodes[] = {{"/dev/video0", "HD Webcam", "usb-xhci-hcd.1.auto-1", true},
                            {"/dev/video1", "HD Webcam", "usb-xhci-hcd.1.auto-1", false},
                            {"/dev/video2", "QBS camera", "usb-xhci-hcd.1.auto-2", true},
                            {"/dev/video3", "QBS camera", "usb-xhci-hcd.1.auto-2", false},
                            {"/dev/video4", "QBI camera", "usb-xhci-hcd.1.auto-3", true},
                            {"/dev/video5", "QBI camera", "usb-xhci-hcd.1.auto-3", false}};
  for (const Expected& expected : nodes) {
    const int fd = OpenNode(expected.node);
    v4l2_capability capability{};
    ASSERT_EQ(Request(fd, VIDIOC_QUERYCAP, capability), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(capability.driver), "uvcvideo");
    EXPECT_STREQ(reinterpret_cast<char*>(capability.card), expected.card);
    EXPECT_STREQ(reinterpret_cast<char*>(capability.bus_info), expected.busInfo);
    // The version packs three numbers one byte apart from bit 16 down, as the kernel encodes its
    // version: 6, 6 and 23.
    EXPECT_EQ(capability.version, (6u << 16) | (6u << 8) | 23u);
    EXPECT_TRUE(capability.capabilities & V4L2_CAP_DEVICE_CAPS);
    EXPECT_TRUE(capability.capabilities & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_EQ((capability.device_caps & V4L2_CAP_VIDEO_CAPTURE) != 0, expected.capture)
        << expected.node;
    EXPECT_EQ((capability.device_caps & V4L2_CAP_META_CAPTURE) != 0, !expected.capture)
        << expected.node;
    EXPECT_EQ(board->Close(fd), 0);
  }
}

// Three nested enumerations walk the formats, then each format's sizes, then each size's
// intervals, raising the index until the node answers. The errno check after each loop proves the
// walk ended on EINVAL and not on some other error.
TEST_F(UvcVideoNodeTest, EnumerationsListTheModesAndEndWithEinval) {
  const int fd = OpenNode("/dev/video0");
  std::vector<std::string> modes;
  v4l2_fmtdesc format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (; Request(fd, VIDIOC_ENUM_FMT, format) == 0; ++format.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = format.pixelformat;
    for (; Request(fd, VIDIOC_ENUM_FRAMESIZES, size) == 0; ++size.index) {
      ASSERT_EQ(size.type, V4L2_FRMSIZE_TYPE_DISCRETE);
      v4l2_frmivalenum interval{};
      interval.pixel_format = format.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      for (; Request(fd, VIDIOC_ENUM_FRAMEINTERVALS, interval) == 0; ++interval.index) {
        ASSERT_EQ(interval.type, V4L2_FRMIVAL_TYPE_DISCRETE);
        modes.push_back(std::string(reinterpret_cast<char*>(format.description)) + " " +
                        std::to_string(size.discrete.width) + "x" +
                        std::to_string(size.discrete.height) + " " +
                        std::to_string(interval.discrete.numerator) + "/" +
                        std::to_string(interval.discrete.denominator));
      }
      EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(errno, EINVAL);
  // There are two formats. YUYV offers only 1/5 at 1920x1080, and Motion-JPEG offers 1/30 and 1/15
  // at every size.
  EXPECT_EQ(format.index, 2u);
  EXPECT_EQ(
      modes,
      (std::vector<std::string>{
          "YUYV 4:2:2 640x480 1/30", "YUYV 4:2:2 640x480 1/15", "YUYV 4:2:2 1280x720 1/30",
          "YUYV 4:2:2 1280x720 1/15", "YUYV 4:2:2 1920x1080 1/5", "Motion-JPEG 640x480 1/30",
          "Motion-JPEG 640x480 1/15", "Motion-JPEG 1280x720 1/30", "Motion-JPEG 1280x720 1/15",
          "Motion-JPEG 1920x1080 1/30", "Motion-JPEG 1920x1080 1/15"}));
}

// EINVAL marks an argument the node does not offer: a buffer type it lacks, a format outside its
// list, or a size that format does not have.
TEST_F(UvcVideoNodeTest, RequestsForWhatTheNodeDoesNotOfferAnswerEinval) {
  const int capture = OpenNode("/dev/video0");
  const int metadata = OpenNode("/dev/video1");
  v4l2_fmtdesc output{};
  output.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  EXPECT_EQ(Request(capture, VIDIOC_ENUM_FMT, output), EINVAL);
  v4l2_fmtdesc videoOnMetadata{};
  videoOnMetadata.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  EXPECT_EQ(Request(metadata, VIDIOC_ENUM_FMT, videoOnMetadata), EINVAL);
  v4l2_frmsizeenum unknownFormat{};
  unknownFormat.pixel_format = V4L2_PIX_FMT_UYVY;
  EXPECT_EQ(Request(capture, VIDIOC_ENUM_FRAMESIZES, unknownFormat), EINVAL);
  v4l2_frmivalenum unknownSize{};
  unknownSize.pixel_format = V4L2_PIX_FMT_YUYV;
  unknownSize.width = 800;
  unknownSize.height = 600;
  EXPECT_EQ(Request(capture, VIDIOC_ENUM_FRAMEINTERVALS, unknownSize), EINVAL);
  v4l2_format metaOnCapture{};
  metaOnCapture.type = V4L2_BUF_TYPE_META_CAPTURE;
  EXPECT_EQ(Request(capture, VIDIOC_G_FMT, metaOnCapture), EINVAL);
  // The metadata node has no frame sizes and no controls at all.
  v4l2_frmsizeenum size{};
  size.pixel_format = V4L2_PIX_FMT_YUYV;
  // The answer is ENOTTY, not EINVAL, since the metadata node does not take these requests at all.
  EXPECT_EQ(Request(metadata, VIDIOC_ENUM_FRAMESIZES, size), ENOTTY);
  v4l2_queryctrl query{};
  query.id = V4L2_CID_BRIGHTNESS;
  EXPECT_EQ(Request(metadata, VIDIOC_QUERYCTRL, query), ENOTTY);
  v4l2_fmtdesc meta{};
  meta.type = V4L2_BUF_TYPE_META_CAPTURE;
  // Index 0 of the metadata node's meta-capture list is the UVC metadata format.
  EXPECT_EQ(Request(metadata, VIDIOC_ENUM_FMT, meta), 0);
  EXPECT_EQ(meta.pixelformat, V4L2_META_FMT_UVC);
}

TEST_F(UvcVideoNodeTest, FormatNegotiationPicksTheClosestMode) {
  const int fd = OpenNode("/dev/video0");
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  // 1300x700 lands on 1280x720, the nearest YUYV size. YUYV uses two bytes per pixel, so a line is
  // 2560 bytes and the image is 1280*720*2 = 1843200 bytes.
  format.fmt.pix.width = 1300;
  format.fmt.pix.height = 700;
  ASSERT_EQ(Request(fd, VIDIOC_TRY_FMT, format), 0);
  EXPECT_EQ(format.fmt.pix.width, 1280u);
  EXPECT_EQ(format.fmt.pix.height, 720u);
  EXPECT_EQ(format.fmt.pix.bytesperline, 2560u);
  EXPECT_EQ(format.fmt.pix.sizeimage, 1280u * 720u * 2u);

  // An unknown code falls back to the first format; TRY changes nothing.
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_NV12;
  ASSERT_EQ(Request(fd, VIDIOC_TRY_FMT, format), 0);
  EXPECT_EQ(format.fmt.pix.pixelformat, V4L2_PIX_FMT_YUYV);
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  ASSERT_EQ(Request(fd, VIDIOC_G_FMT, current), 0);
  EXPECT_EQ(current.fmt.pix.width, 640u);

  format.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
  format.fmt.pix.width = 1920;
  format.fmt.pix.height = 1080;
  ASSERT_EQ(Request(fd, VIDIOC_S_FMT, format), 0);
  ASSERT_EQ(Request(fd, VIDIOC_G_FMT, current), 0);
  EXPECT_EQ(current.fmt.pix.pixelformat, V4L2_PIX_FMT_MJPEG);
  EXPECT_EQ(current.fmt.pix.width, 1920u);
  // Motion-JPEG is compressed, so no line length is reported.
  EXPECT_EQ(current.fmt.pix.bytesperline, 0u);

  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // 1/20 is not offered at 1920x1080 Motion-JPEG, whose intervals are 1/30 and 1/15. The driver
  // answers with 1/15 and reports the TIMEPERFRAME capability.
  parameters.parm.capture.timeperframe = {1, 20};
  ASSERT_EQ(Request(fd, VIDIOC_S_PARM, parameters), 0);
  EXPECT_EQ(parameters.parm.capture.timeperframe.denominator, 15u);
  EXPECT_EQ(parameters.parm.capture.capability, static_cast<uint32_t>(V4L2_CAP_TIMEPERFRAME));
}

TEST_F(UvcVideoNodeTest, DescriptorsAndUnknownRequestsFailLikeTheKernel) {
  v4l2_capability capability{};
  errno = 0;
  // The board answers only for descriptors it opened itself, so 3, which nothing here opened,
  // gives EBADF.
  EXPECT_EQ(board->Ioctl(3, VIDIOC_QUERYCAP, &capability), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(board->Open("/dev/video42", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  const int fd = OpenNode("/dev/video0");
  int unknown = 0;
  // Request number 250 in the 'V' range is not one the node knows, so it gives ENOTTY.
  EXPECT_EQ(Request(fd, _IOR('V', 250, int), unknown), ENOTTY);
  // The webcam has no extension unit: the driver knows no unit 3.
  uint8_t data[4] = {};
  // The query asks for unit 3, selector 1, GET_CUR, into a four-byte buffer. The failure names the
  // missing unit with ENOENT.
  uvc_xu_control_query query{3, 1, UVC_GET_CUR, sizeof data, data};
  EXPECT_EQ(Request(fd, UVCIOC_CTRL_QUERY, query), ENOENT);
  char byte = 0;
  // read() on a video node fails with EINVAL.
  EXPECT_EQ(board->Read(fd, &byte, 1), -1);
  EXPECT_EQ(errno, EINVAL);
  platform::PathStatus status;
  ASSERT_EQ(board->FileStatus(fd, status), 0);
  EXPECT_EQ(status.type, platform::PathType::CharDevice);
  // 81 is the major number Linux gives video4linux devices, and the first node is minor 0.
  EXPECT_EQ(status.major, 81u);
  EXPECT_EQ(status.minor, 0u);
  EXPECT_EQ(board->Close(fd), 0);
  // A second close of the same descriptor fails with EBADF.
  EXPECT_EQ(board->Close(fd), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(UvcVideoNodeTest, ArmedIoctlFaultsFailTheNextRequestsOnly) {
  // The fault is armed on the device path before any descriptor exists. It fails exactly the next
  // two requests with EIO, and the third succeeds.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 2, EIO), 0);
  const int fd = OpenNode("/dev/video0");
  v4l2_capability capability{};
  EXPECT_EQ(Request(fd, VIDIOC_QUERYCAP, capability), EIO);
  EXPECT_EQ(Request(fd, VIDIOC_QUERYCAP, capability), EIO);
  EXPECT_EQ(Request(fd, VIDIOC_QUERYCAP, capability), 0);
  // The fault belongs to the device, not to the other cameras.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, EBUSY), 0);
  const int other = OpenNode("/dev/video2");
  EXPECT_EQ(Request(other, VIDIOC_QUERYCAP, capability), 0);
}

TEST_F(UvcVideoNodeTest, LockfNeedsAWritableDescriptor) {
  const int readOnly = board->Open("/dev/video0", O_RDONLY);
  const int readWrite = OpenNode("/dev/video0");
  // lockf needs write access. F_TLOCK on the read-only descriptor gives EBADF, and an unknown
  // command such as 99 gives EINVAL. F_ULOCK releases the lock taken on the read-write descriptor.
  EXPECT_EQ(board->Lockf(readWrite, F_TLOCK, 0), 0);
  EXPECT_EQ(board->Lockf(readOnly, F_TLOCK, 0), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(board->Lockf(readWrite, 99, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(board->Lockf(readWrite, F_ULOCK, 0), 0);
}

// Builds a REQBUFS request for `count` memory-mapped buffers; a count of 0 frees the file's
// buffers.
v4l2_requestbuffers Buffers(uint32_t count, uint32_t type = V4L2_BUF_TYPE_VIDEO_CAPTURE) {
  v4l2_requestbuffers request{};
  request.count = count;
  request.type = type;
  request.memory = V4L2_MEMORY_MMAP;
  return request;
}

// One open file of a capture node at a time may configure and stream it,
// as uvcvideo grants its privileges: the first that sets the format, the
// frame period or the input or asks for buffers holds them until it frees
// its buffers or is closed; every other file gets EBUSY for those requests
// and for starting or stopping the stream, but reads as it likes.
TEST_F(UvcVideoNodeTest, OneFileAtATimeConfiguresAndStreamsANode) {
  const int first = OpenNode("/dev/video0");
  const int second = OpenNode("/dev/video0");
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // G_FMT and G_PARM only read, so neither makes `first` the holder.
  ASSERT_EQ(Request(first, VIDIOC_G_FMT, format), 0);
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  ASSERT_EQ(Request(first, VIDIOC_G_PARM, parameters), 0);
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  int input = 0;

  // Streaming needs buffers; buffers of the video capture type.
  EXPECT_EQ(Request(first, VIDIOC_STREAMON, type), EBUSY);
  // The STREAMON before this was EBUSY because `first` held nothing yet. A request for output-type
  // buffers is refused with EINVAL.
  v4l2_requestbuffers output = Buffers(4, V4L2_BUF_TYPE_VIDEO_OUTPUT);
  EXPECT_EQ(Request(first, VIDIOC_REQBUFS, output), EINVAL);
  ASSERT_EQ(Request(first, VIDIOC_S_FMT, format), 0);
  // Now `first` holds the node, but streaming without buffers is EINVAL.
  EXPECT_EQ(Request(first, VIDIOC_STREAMON, type), EINVAL);

  // `second` is refused every request that would claim the node, yet may still get and try
  // formats.
  EXPECT_EQ(Request(second, VIDIOC_S_FMT, format), EBUSY);
  EXPECT_EQ(Request(second, VIDIOC_S_PARM, parameters), EBUSY);
  EXPECT_EQ(Request(second, VIDIOC_S_INPUT, input), EBUSY);
  v4l2_requestbuffers four = Buffers(4);
  EXPECT_EQ(Request(second, VIDIOC_REQBUFS, four), EBUSY);
  EXPECT_EQ(Request(second, VIDIOC_G_FMT, format), 0);
  EXPECT_EQ(Request(second, VIDIOC_TRY_FMT, format), 0);

  four = Buffers(4);
  // The holder gets all four buffers, memory-mapped.
  ASSERT_EQ(Request(first, VIDIOC_REQBUFS, four), 0);
  EXPECT_EQ(four.count, 4u);
  EXPECT_NE(four.capabilities & V4L2_BUF_CAP_SUPPORTS_MMAP, 0u);
  ASSERT_EQ(Request(first, VIDIOC_STREAMON, type), 0);
  EXPECT_EQ(Request(second, VIDIOC_STREAMON, type), EBUSY);
  EXPECT_EQ(Request(second, VIDIOC_STREAMOFF, type), EBUSY);
  // Not even the holder changes the mode under a running stream.
  EXPECT_EQ(Request(first, VIDIOC_S_FMT, format), EBUSY);
  EXPECT_EQ(Request(first, VIDIOC_S_PARM, parameters), EBUSY);
  v4l2_requestbuffers none = Buffers(0);
  EXPECT_EQ(Request(first, VIDIOC_REQBUFS, none), EBUSY);
  // The stream must stop before freeing with count 0 can give up the claim; freeing while
  // streaming was refused above.
  ASSERT_EQ(Request(first, VIDIOC_STREAMOFF, type), 0);
  ASSERT_EQ(Request(first, VIDIOC_REQBUFS, none), 0);

  // Freeing the buffers gave the node up; closing the file does too.
  ASSERT_EQ(Request(second, VIDIOC_S_FMT, format), 0);
  EXPECT_EQ(Request(first, VIDIOC_S_FMT, format), EBUSY);
  // Closing `second`, the new holder, frees the node for `first` again.
  board->Close(second);
  EXPECT_EQ(Request(first, VIDIOC_S_FMT, format), 0);
  board->Close(first);
}

// With a state folder the node is claimed across processes too: a file of
// another process that streams the camera holds it until it lets go.
TEST_F(UvcVideoNodeTest, ANodeStreamedByAnotherProcessIsBusy) {
  // The shared state folder is what lets boards in two processes see the same claim.
  TempDir state;
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The child builds its own board on the same folder and claims /dev/video0 with REQBUFS. It then
  // reports through `ready` and waits on `release` before closing.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto own = LoadDefaultBoard(BoardOptions{state.Path()});
    const int fd = own->Open("/dev/video0", O_RDWR);
    v4l2_requestbuffers four = Buffers(4);
    const bool claimed = own->Ioctl(fd, VIDIOC_REQBUFS, &four) == 0;
    char byte = claimed ? 'y' : 'n';
    bool ok = ::write(ready[1], &byte, 1) == 1 && ::read(release[0], &byte, 1) == 1;
    own->Close(fd);
    // _Exit skips exit handlers and destructors, so the forked copy of the test runner neither
    // reports results nor tears anything down.
    std::_Exit(ok ? 0 : 1);
  }
  auto own = LoadDefaultBoard(BoardOptions{state.Path()});
  char byte = 0;
  // Blocks until the child has tried its claim, so the EBUSY below cannot race it.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  const int fd = own->Open("/dev/video0", O_RDWR);
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  ASSERT_EQ(own->Ioctl(fd, VIDIOC_G_FMT, &format), 0);
  EXPECT_EQ(own->Ioctl(fd, VIDIOC_S_FMT, &format), -1);
  EXPECT_EQ(errno, EBUSY);
  // Another camera of the board is not held.
  const int other = own->Open("/dev/video2", O_RDWR);
  EXPECT_EQ(own->Ioctl(other, VIDIOC_S_FMT, &format), 0);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child closed its file before exiting, so the same descriptor can now set the format.
  EXPECT_EQ(own->Ioctl(fd, VIDIOC_S_FMT, &format), 0);
  for (int end : {ready[0], ready[1], release[0], release[1]}) ::close(end);
}

}  // namespace
}  // namespace ox::virt
