// Board files: strict reading with clear messages, and the boards they build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "support/DocumentedExample.h"
#include "support/TempDir.h"
#include "virtual/Board.h"

namespace ox::virt {
namespace {

// One refused board file: the whole text to load and a piece of the error it must produce. The
// piece is found with find, so it may be only the tail or middle of the full message, without the
// line prefix.
struct BadBoard {
  const char* text;
  const char* message;
};

// Named by the expected message, so that every case has a readable, stable name.
void PrintTo(const BadBoard& bad, std::ostream* out) {
  *out << bad.message;
}

// Each parameter is one BadBoard, and the test only loads its text with default BoardOptions and
// inspects the error.
class BoardFileErrorTest : public ::testing::TestWithParam<BadBoard> {};

TEST_P(BoardFileErrorTest, IsRefusedWithTheLineAndTheKey) {
  std::string error;
  // Refusal has two signs, a null board and the error string filled through the reference, and
  // both are required: a board returned alongside an error, or a null with the wrong message,
  // fails.
  EXPECT_EQ(LoadBoardText(GetParam().text, error, BoardOptions{}), nullptr);
  // The full error is printed on failure, since the expected text is only a substring of it.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "message: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BoardFileErrorTest,
    ::testing::Values(
        BadBoard{"", "the board file is empty"},
        BadBoard{"uvc-cameras:\n  - card: [unclosed\n", "YAML syntax error"},
        BadBoard{"camera:\n  - card: A\n", "line 1: unknown key 'camera'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    vendor: 0x1234\n",
                 "line 3: uvc-cameras[0]: unknown key 'vendor'"},
        BadBoard{"uvc-cameras:\n  - vendor-id: 0x1234\n",
                 "line 2: uvc-cameras[0]: missing key 'card'"},
        BadBoard{"board:\n  kernel-release: [6, 6]\n",
                 "line 2: board.kernel-release: expected a single value, found a list"},
        BadBoard{"uvc-cameras:\n  - card: A\n    vendor-id: 0x10000\n",
                 "line 3: uvc-cameras[0].vendor-id: 0x10000 is out of range 0..65535"},
        BadBoard{"uvc-cameras:\n  - card: A\n    product-id: twelve\n",
                 "uvc-cameras[0].product-id: expected an integer, found 'twelve'"},
        BadBoard{
            "uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: XXXX\n        frames: []\n",
            "line 4: uvc-cameras[0].formats[0].fourcc: unknown pixel format 'XXXX'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames:\n"
                 "          - {size: 640x480, fps: [fast]}\n",
                 "line 6: uvc-cameras[0].formats[0].frames[0].fps: expected a frame rate"},
        BadBoard{"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames:\n"
                 "          - {size: 640x480, fps: [1/2/3]}\n",
                 "expected a frame rate such as 30, 7.5 or 30000/1001, found '1/2/3'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames:\n"
                 "          - {size: 640x480, fps: [30/0]}\n",
                 "frames[0].fps: a frame rate cannot be divided by 0"},
        BadBoard{"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames:\n"
                 "          - {size: 640-480, fps: [30]}\n",
                 "expected a size such as 1280x720, found '640-480'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    controls:\n      brightnes: {}\n",
                 "line 4: uvc-cameras[0].controls: unknown control 'brightnes'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    controls:\n      brightness: {default: 100}\n",
                 "uvc-cameras[0].controls.brightness: default is outside minimum..maximum"},
        BadBoard{"uvc-cameras:\n  - card: A\n    controls:\n      exposure-auto: {menu: [5]}\n",
                 "no menu entry 5"},
        BadBoard{"uvc-cameras:\n  - card: A\n    controls:\n      brightness: {stride: 2}\n",
                 "uvc-cameras[0].controls.brightness: unknown key 'stride'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    usb: {speed: warp}\n", "unknown speed 'warp'"},
        BadBoard{"uvc-cameras:\n  - card: A\n    usb: {ports: [1]}\n  - card: B\n    usb: {bus: 1, "
                 "ports: [1]}\n",
                 "uvc-cameras[1] (line 4): port 1-1 is taken by uvc-cameras[0] (line 2)"},
        BadBoard{"uvc-cameras:\n  - card: A\n  - card: B\n    usb: {bus: 1, speed: super}\n",
                 "bus 1 mixes USB 2 and SuperSpeed devices"},
        BadBoard{"uvc-cameras:\n  - card: A\n    nodes: [3]\n  - card: B\n    nodes: [3]\n",
                 "/dev/video3 is named twice"},
        BadBoard{"paths:\n  - {path: /etc/x, file: a, link: b}\n",
                 "give exactly one of directory, file, link"},
        BadBoard{"paths:\n  - {path: etc/x, file: a}\n",
                 "line 2: paths[0].path: 'etc/x' is not an absolute path"},
        BadBoard{"paths:\n  - {path: /nothing/x, file: a}\n",
                 "paths[0] (line 2): cannot create /nothing/x: No such file or directory"},
        BadBoard{"faults:\n  failing-ioctls:\n    - {device: /dev/null0, count: 1, errno: EIO}\n",
                 "faults.failing-ioctls: /dev/null0"},
        BadBoard{
            "faults:\n  failing-ioctls:\n    - {device: /dev/video0, count: 1, errno: EWHAT}\n",
            "unknown errno 'EWHAT'"},
        BadBoard{"faults:\n  unopenable: [/dev/video9]\n", "faults.unopenable: /dev/video9"},
        BadBoard{"faults:\n  unopenable: [{path: /dev/null, mode: 0600}]\n",
                 "line 2: faults.unopenable: unknown key 'mode'"}));

// A board file whose aliases name aliases ("billion laughs") is small to
// read but would build millions of modes: what a board expands to is
// bounded, and a list longer than its UVC descriptor can hold is refused,
// each with the line and the limit.
std::string Repeated(const std::string& item, int count) {
  // Builds a YAML flow sequence: Repeated("1", 3) gives "[1, 1, 1]", with the separator skipped
  // before the first item. Callers drop the opening bracket with substr(1) to splice an anchored
  // item in front of the repeats.
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += (i ? ", " : "") + item;
  return list + "]";
}

TEST(BoardFileTest, WhatABoardExpandsToIsBounded) {
  // One anchored frame with 100 rates, then 199 aliases to it, all in one list of 200 frames;
  // every count stays under 255, so only an expansion bound can refuse it.
  const std::string frames =
      "[&f {size: 1x1, fps: " + Repeated("1", 100) + "}, " + Repeated("*f", 199).substr(1);
  // An anchored format plus 200 aliases gives 201 formats of 200 frames of 100 rates each, about
  // 4,000,000 nodes once aliases are expanded, from a text of a few kilobytes.
  const std::string manyModes =
      "uvc-cameras:\n  - card: A\n    formats: [&m {fourcc: YUYV, frames: " + frames + "}, " +
      Repeated("*m", 200).substr(1) + "\n";
  // A 65536-byte scalar anchored once and aliased 200 times: 201 × 65536 = 13,172,736 bytes of
  // values, over 8 MiB, while the node count stays small, so this case reaches the byte bound and
  // not the node bound.
  const std::string manyBytes = "paths: [{path: /a, file: &s " + std::string(65536, 'x') + "}, " +
                                Repeated("{path: /b, file: *s}", 200).substr(1) + "\n";
  // Unlike the substring suite, each message here must equal the whole error. The 256-entry lists
  // are one over the 255 a UVC descriptor holds, the anchor case refers to itself from inside its
  // own node, and a key given twice is refused rather than letting one value win.
  const std::pair<std::string, std::string> cases[] = {
      {manyModes,
       "line 3: the board expands to more than 100000 YAML nodes (an alias counts as "
       "what it names, at each use)"},
      {manyBytes,
       "line 1: the board's values expand to more than 8 MiB (an alias counts as what "
       "it names, at each use)"},
      {"uvc-cameras: &c [{card: A, nodes: *c}]\n", "line 1: an alias inside the node it names"},
      {"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames:\n"
       "          - {size: 1x1, fps: " +
           Repeated("1", 256) + "}\n",
       "line 6: uvc-cameras[0].formats[0].frames[0].fps: 256 entries, more than the 255 a UVC "
       "frame descriptor lists"},
      {"uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n        frames: " +
           Repeated("{size: 1x1, fps: [1]}", 256) + "\n",
       "line 5: uvc-cameras[0].formats[0].frames: 256 entries, more than the 255 frame "
       "descriptors a UVC format has"},
      {"uvc-cameras:\n  - card: A\n    formats: " +
           Repeated("{fourcc: GREY, frames: [{size: 1x1, fps: [1]}]}", 256) + "\n",
       "line 3: uvc-cameras[0].formats: 256 entries, more than the 255 format descriptors of a "
       "UVC streaming interface"},
      {"uvc-cameras:\n  - card: A\n    controls:\n      gain: {}\n      gain: {}\n",
       "line 5: uvc-cameras[0].controls: key 'gain' given twice"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    // The expected message is streamed so that a failing case can be told apart, since these cases
    // have no names.
    EXPECT_EQ(LoadBoardText(text, error, BoardOptions{}), nullptr) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(BoardFileTest, AMissingFileIsNamed) {
  std::string error;
  EXPECT_EQ(LoadBoardFile("/nonexistent/board.yaml", error, BoardOptions{}), nullptr);
  // The error is the path prefixed with "cannot open" and followed by the system's text for
  // ENOENT.
  EXPECT_EQ(error, "cannot open /nonexistent/board.yaml: No such file or directory");
}

// What is named as a board file but is none: each is refused by what it
// is, and nothing without an end is read to its end.
TEST(BoardFileTest, WhatCannotBeABoardFileIsRefusedForWhatItIs) {
  TempDir folder;
  // A comment line of 4 MiB of filler ahead of otherwise valid YAML, so the file is over 4 << 20 =
  // 4194304 bytes and its size is the only thing wrong with it.
  const std::string large =
      folder.Write("large.yaml", "# " + std::string(4 << 20, 'x') + "\nuvc-cameras: []\n");
  // A directory, /dev/zero, which reads zeros without end and so can only be judged by how much it
  // yields, and an ordinary file that is too large; each gets its own message.
  const std::pair<std::string, std::string> cases[] = {
      {folder.Path(), folder.Path() + " is a directory, not a board file"},
      {"/dev/zero", "/dev/zero is larger than 4 MiB, more than a board file holds"},
      {large, large + " is larger than 4 MiB, more than a board file holds"},
  };
  for (const auto& [path, message] : cases) {
    std::string error;
    EXPECT_EQ(LoadBoardFile(path, error, BoardOptions{}), nullptr) << path;
    EXPECT_EQ(error, message);
  }
}

// The built-in board is its data file, every byte of it, built in.
TEST(BoardFileTest, TheDefaultBoardIsItsDataFile) {
  // The data directory macro is a string literal pasted in front of the relative path at compile
  // time, and binary mode keeps every byte, line endings included, for the exact comparison.
  std::ifstream file(ORVANESDK_SOURCE_DATA_DIR "/boards/default.yaml", std::ios::binary);
  ASSERT_TRUE(file);
  std::ostringstream text;
  text << file.rdbuf();
  // The file is streamed whole through rdbuf, so the comparison covers every byte.
  EXPECT_EQ(DefaultBoardText(), text.str());
}

TEST(BoardFileTest, TheDefaultBoardShowsItsCamerasInSysfsAsTheKernelWrites) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  EXPECT_EQ(board->ReadFile("/proc/sys/kernel/osrelease"), "6.6.23\n");
  // The explicit length 26 keeps the NUL after each name, 14 + 1 + 10 + 1 bytes; built from a
  // plain C string, the text would stop at the first NUL.
  const std::string compatible("fsl,imx8mp-evk\0fsl,imx8mp\0", 26);
  EXPECT_EQ(board->ReadFile("/sys/firmware/devicetree/base/compatible"), compatible);
  // The same bytes must be served through both paths.
  EXPECT_EQ(board->ReadFile("/proc/device-tree/compatible"), compatible);
  // The listing is dereferenced unchecked, and only its first six names are compared, so the board
  // may list more nodes after them.
  const std::vector<std::string> nodes = *board->ListDirectory("/dev");
  ASSERT_GE(nodes.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(nodes.begin(), nodes.begin() + 6),
            (std::vector<std::string>{"video0", "video1", "video2", "video3", "video4", "video5"}));

  // Ending in device/../ leaves the interface directory the device link leads to and reads from
  // its parent, the USB device directory.
  const std::string qbs = "/sys/class/video4linux/video2/device/../";
  EXPECT_EQ(board->ReadFile(qbs + "serial"), "ABC123456\n");
  EXPECT_EQ(board->ReadFile(qbs + "idVendor"), "2b03\n");
  EXPECT_EQ(board->ReadFile(qbs + "idProduct"), "0c31\n");
  EXPECT_EQ(board->ReadFile(qbs + "busnum"), "2\n");
  EXPECT_EQ(board->ReadFile(qbs + "devpath"), "2\n");
  // Sysfs gives speed in Mbit/s: 5000 for this SuperSpeed camera and 480 for the high-speed one on
  // video0.
  EXPECT_EQ(board->ReadFile(qbs + "speed"), "5000\n");
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video2/device/interface"), "QBS camera\n");
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video3/name"), "QBS camera\n");
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video0/device/../speed"), "480\n");
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video0/device/../serial"), "200901010001\n");
  // The class link resolves to the full device path, where bus 2 and devpath 2 give the device
  // directory 2-2 and its interface 2-2:1.0.
  EXPECT_EQ(board->RealPath("/sys/class/video4linux/video2"),
            "/sys/devices/platform/soc@0/38200000.usb/xhci-hcd.1.auto/usb2/2-2/2-2:1.0/video4linux/"
            "video2");
  const platform::PathStatus node = board->Stat("/dev/video5");
  EXPECT_EQ(node.type, platform::PathType::CharDevice);
  // Major 81 is the video4linux major number, and the minor here equals the node's number.
  EXPECT_EQ(node.major, 81u);
  EXPECT_EQ(node.minor, 5u);
}

// For each node, the test reads its IDs from sysfs, asks the board's udevadm for its device path,
// and then requires exactly one USB device whose IDs match and whose bus-port text appears in that
// path.
TEST(BoardFileTest, EveryCaptureNodeMatchesItsUsbDeviceByPortText) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  std::vector<platform::UsbDeviceInfo> devices;
  ASSERT_EQ(board->Usb().ListDevices(devices), 0);
  // The two root hubs and at least the three cameras checked here.
  ASSERT_GE(devices.size(), 5u);
  // Each checked node is paired with the libusb speed its USB device must report.
  const std::pair<const char*, int> nodes[] = {{"video0", LIBUSB_SPEED_HIGH},
                                               {"video2", LIBUSB_SPEED_SUPER},
                                               {"video4", LIBUSB_SPEED_SUPER}};
  for (const auto& [node, speed] : nodes) {
    const std::string sys = "/sys/class/video4linux/" + std::string(node) + "/device/../";
    const uint16_t vendor =
        static_cast<uint16_t>(std::stoul(*board->ReadFile(sys + "idVendor"), nullptr, 16));
    const uint16_t product =
        static_cast<uint16_t>(std::stoul(*board->ReadFile(sys + "idProduct"), nullptr, 16));
    const std::string path =
        board->RunCommand("udevadm info -q path -n /dev/" + std::string(node)).output;
    int matches = 0;
    for (const platform::UsbDeviceInfo& device : devices) {
      // Builds the kernel's port name: bus 1 with ports {10, 1} gives "1-10.1".
      std::string port = std::to_string(device.bus) + "-";
      for (size_t i = 0; i < device.ports.size(); ++i)
        port += (i ? "." : "") + std::to_string(device.ports[i]);
      if (device.vendorId == vendor && device.productId == product &&
          path.find(port) != std::string::npos) {
        ++matches;
        EXPECT_EQ(device.speed, speed) << node;
      }
    }
    // Exactly one match is required, so two devices claiming the same IDs and port would fail as
    // well as none.
    EXPECT_EQ(matches, 1) << node << " at " << path;
  }
  int error = 0;
  // Opening a device of the virtual USB fails, and the libusb code is written through the out
  // parameter.
  EXPECT_EQ(board->Usb().Open(devices.front(), error), nullptr);
  EXPECT_EQ(error, LIBUSB_ERROR_NOT_SUPPORTED);
}

// Nodes the board file names are reserved, and the rest are numbered from the lowest free number
// in board order. First gets 0 and then 2, since 1 is taken. Named gets capture nodes 1 and 10
// with metadata nodes 3 and 4. No metadata gets only 5, so there is no video6.
TEST(BoardFileTest, NodesAreNumberedInBoardOrderAroundTheNamedOnes) {
  std::string error;
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: First
  - card: Named
    nodes: [1, 10]
  - card: No metadata
    metadata: false
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  const std::pair<const char*, const char*> names[] = {
      {"video0", "First\n"},      {"video2", "First\n"},  {"video1", "Named\n"},
      {"video3", "Named\n"},      {"video10", "Named\n"}, {"video4", "Named\n"},
      {"video5", "No metadata\n"}};
  for (const auto& [node, name] : names) {
    EXPECT_EQ(board->ReadFile("/sys/class/video4linux/" + std::string(node) + "/name"), name)
        << node;
  }
  EXPECT_EQ(board->Stat("/dev/video6").type, platform::PathType::Missing);
  // Both streaming interfaces of one camera share its bus information.
  v4l2_capability first{};
  v4l2_capability second{};
  // The ioctl results are unchecked, but a failed query would leave bus_info zeroed and fail the
  // string comparison.
  board->Ioctl(board->Open("/dev/video1", O_RDWR), VIDIOC_QUERYCAP, &first);
  board->Ioctl(board->Open("/dev/video10", O_RDWR), VIDIOC_QUERYCAP, &second);
  EXPECT_STREQ(reinterpret_cast<char*>(first.bus_info), "usb-0000:00:14.0-2");
  EXPECT_STREQ(reinterpret_cast<char*>(second.bus_info), "usb-0000:00:14.0-2");
}

// Rates as a whole number, a decimal or a fraction, each listed as its
// reduced frame period, as uvcvideo lists a camera's intervals.
TEST(BoardFileTest, FrameRatesAreListedAsExactPeriods) {
  std::string error;
  // Each rate becomes a reduced period: 30 gives 1/30, 7.5 gives 2/15, 30000/1001 gives
  // 1001/30000, 25/2 gives 2/25, 29.97 gives 100/2997, and 60/2 gives 1/30 again. The repeat stays
  // in the list and is not merged.
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: Rates
    formats:
      - fourcc: YUYV
        frames:
          - {size: 640x480, fps: [30, 7.5, 30000/1001, 25/2, 29.97, 60/2]}
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  const int fd = board->Open("/dev/video0", O_RDWR);
  v4l2_frmivalenum interval{};
  interval.pixel_format = V4L2_PIX_FMT_YUYV;
  interval.width = 640;
  interval.height = 480;
  std::vector<std::string> periods;
  // Enumeration starts at the zeroed index and stops at the first failing ioctl, which ends a V4L2
  // enumeration past its last entry.
  for (; board->Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
    periods.push_back(std::to_string(interval.discrete.numerator) + "/" +
                      std::to_string(interval.discrete.denominator));
  }
  EXPECT_EQ(periods,
            (std::vector<std::string>{"1/30", "2/15", "1001/30000", "2/25", "100/2997", "1/30"}));
}

TEST(BoardFileTest, ExtraPathsRemovalsAndFaultsShapeOddBoards) {
  std::string error;
  // Paths override generated files, remove deletes them, and faults change how calls answer. Each
  // line of the board file is checked below.
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: Odd
    serial: "1234"
paths:
  - {path: /sys/class/video4linux/video0/device/../idVendor, file: "zzzz\n"}
  - {path: /dev/i2c-3, char-device: "89:3"}
  - {path: /etc/orvane, directory: true}
  - {path: /etc/orvane/hook, file: "", writable: true}
  - {path: /dev/camera, link: video0}
remove:
  - /sys/class/video4linux/video0/device/../serial
faults:
  unlistable: [/etc]
  vanished: [/dev/video1]
  failing-ioctls:
    - {device: /dev/camera, count: 1, errno: EBUSY}
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video0/device/../idVendor"), "zzzz\n");
  EXPECT_FALSE(board->ReadFile("/sys/class/video4linux/video0/device/../serial"));
  EXPECT_EQ(errno, ENOENT);
  // The char-device entry "89:3" makes a node with no device behind it, so opening it fails with
  // ENXIO.
  EXPECT_EQ(board->Open("/dev/i2c-3", O_RDWR), -1);
  EXPECT_EQ(errno, ENXIO);
  // The file is writable only because the board file gives writable: true.
  EXPECT_EQ(board->WriteFile("/etc/orvane/hook", "run\n"), 0);
  EXPECT_FALSE(board->ListDirectory("/etc"));
  EXPECT_EQ(errno, EACCES);
  // A vanished node is still listed but cannot be opened. Camera nodes come first, then the added
  // paths in board-file order.
  EXPECT_EQ(board->ListDirectory("/dev"),
            (std::vector<std::string>{"video0", "video1", "i2c-3", "camera"}));
  EXPECT_EQ(board->Open("/dev/video1", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  // The fault names the link /dev/camera and applies through it to video0. With a count of 1, only
  // the first ioctl fails with EBUSY and the next succeeds.
  const int fd = board->Open("/dev/camera", O_RDWR);
  v4l2_capability capability{};
  EXPECT_EQ(board->Ioctl(fd, VIDIOC_QUERYCAP, &capability), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(board->Ioctl(fd, VIDIOC_QUERYCAP, &capability), 0);
}

// A node the user may not open is still listed and its status readable, as
// a video node of the video group is for a user outside it.
TEST(BoardFileTest, UnopenableNodesAreListedButRefuseToOpen) {
  std::string error;
  // An unopenable entry given as a bare path is refused with EACCES, and the mapping form sets its
  // own errno. Each camera still has a metadata node, hence four nodes.
  auto board = LoadBoardText(R"(
uvc-cameras:
  - card: Locked
  - card: Busy
faults:
  unopenable: [/dev/video0, {path: /dev/video2, errno: EBUSY}]
)",
                             error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  EXPECT_EQ(board->ListDirectory("/dev"),
            (std::vector<std::string>{"video0", "video1", "video2", "video3"}));
  EXPECT_EQ(board->Stat("/dev/video0").type, platform::PathType::CharDevice);
  const std::pair<const char*, int> refusals[] = {{"/dev/video0", EACCES}, {"/dev/video2", EBUSY}};
  for (const auto& [node, expected] : refusals) {
    // errno is cleared first, so a value left by an earlier call cannot pass the check.
    errno = 0;
    EXPECT_EQ(board->Open(node, O_RDONLY), -1) << node;
    EXPECT_EQ(errno, expected) << node;
  }
  // Only the listed nodes refuse: the metadata node video1 of the first camera still opens.
  const int metadata = board->Open("/dev/video1", O_RDWR);
  EXPECT_GE(metadata, 0);
  board->Close(metadata);
}

TEST(BoardFileTest, TheGeneratedBenchmarkBoardPutsCamerasBehindHubs) {
  std::string error;
  // 64 cameras with two nodes each give 128 nodes, and the USB tree has one root hub, ten hubs and
  // the cameras. With two nodes per camera in board order, video126 is the capture node of camera
  // 63, on port 1 of the hub at root port 10, hence devpath "10.1".
  auto board = LoadBoardText(GenericCamerasBoardText(64), error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  EXPECT_EQ(board->ListDirectory("/dev")->size(), 128u);
  std::vector<platform::UsbDeviceInfo> devices;
  ASSERT_EQ(board->Usb().ListDevices(devices), 0);
  EXPECT_EQ(devices.size(), 1u + 10u + 64u);  // root hub, hubs, cameras
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video126/device/../devpath"), "10.1\n");
  // The board's udevadm also takes a bare node name without /dev.
  EXPECT_EQ(board->RunCommand("udevadm info -q path -n video126").output,
            "/devices/pci0000:00/0000:00:14.0/usb1/1-10/1-10.1/1-10.1:1.0/video4linux/video126\n");
}

// `count` cameras that leave their port to the board.
std::string CamerasWithoutPorts(int count) {
  // Writes one flow mapping per camera, C0 to C(count-1), with no usb key, so the board picks each
  // root port.
  std::string text = "uvc-cameras:\n";
  for (int i = 0; i < count; ++i) text += "  - {card: C" + std::to_string(i) + "}\n";
  return text;
}

TEST(BoardFileTest, RootPortsRunOutAtTheLastPortOfTheRootHub) {
  std::string error;
  // 255 cameras fill root ports 1 to 255 of bus 1, and the last is found at 1-255.
  auto full = LoadBoardText(CamerasWithoutPorts(255), error, BoardOptions{});
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->ReadFile("/sys/bus/usb/devices/1-255/devpath"), "255\n");

  // One more has nowhere to go: refused, not wrapped round to port 0.
  EXPECT_FALSE(LoadBoardText(CamerasWithoutPorts(256), error, BoardOptions{}));
  // The error names the bus and the port count that ran out.
  EXPECT_NE(error.find("every root port of bus 1 is taken (255)"), std::string::npos) << error;
}

TEST(BoardFileTest, TheDocumentedExampleLoads) {
  const std::string example = DocumentedYamlExample("### A complete example");
  // The example text is checked before loading, so a missing example shows here rather than as a
  // board-file error.
  ASSERT_FALSE(example.empty());
  std::string error;
  auto board = LoadBoardText(example, error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video10/name"), "Second Camera\n");
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video0/device/../devpath"), "1.3\n");
}

// An unreadable path still yields a virtual platform: the error goes to stderr, /dev is empty, and
// base files such as osrelease remain. The name "default" selects the built-in board, whose video0
// is checked without a null check.
TEST(BoardFromEnvironmentTest, AnUnreadableBoardFileGivesABoardWithoutDevices) {
  ::testing::internal::CaptureStderr();
  auto platform = MakeBoardFromEnvironment("/nonexistent/board.yaml");
  const std::string messages = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(platform);
  EXPECT_TRUE(platform->IsVirtual());
  EXPECT_NE(messages.find("cannot open /nonexistent/board.yaml"), std::string::npos) << messages;
  EXPECT_EQ(platform->ListDirectory("/dev"), std::vector<std::string>{});
  EXPECT_EQ(platform->ReadFile("/proc/sys/kernel/osrelease"), "6.6.23\n");

  auto builtIn = MakeBoardFromEnvironment("default");
  EXPECT_EQ(builtIn->ReadFile("/sys/class/video4linux/video0/name"), "HD Webcam\n");
}

}  // namespace
}  // namespace ox::virt
