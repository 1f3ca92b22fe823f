// The V4L2 node scan on virtual boards.
#include "discovery/V4L2DeviceList.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <map>

#include "platform/Platform.h"
#include "support/ForwardingPlatform.h"
#include "virtual/Board.h"

namespace {

using Paths = std::vector<std::string>;

std::unique_ptr<ox::virt::VirtualPlatform> Board(const std::string& text) {
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error);
  EXPECT_TRUE(board) << error;
  return board;
}

// One camera with three streaming interfaces and a second one on another
// port; metadata nodes in between.
const char kBoard[] = R"yaml(
uvc-cameras:
  - card: Triple Camera
    usb: {bus: 1, ports: [2]}
    nodes: [10, 0, 2]
    metadata: false
  - card: Other Camera
    usb: {bus: 1, ports: [1]}
    nodes: [4]
)yaml";

TEST(V4L2DeviceListTest, GroupsNodesByBusInNaturalOrder) {
  ox::platform::Install(Board(kBoard));
  std::vector<v4l2::devices::DEVICE_INFO> devices;
  v4l2::devices::list(devices, {});
  ASSERT_EQ(devices.size(), 2u);
  // Devices come in the order of their bus text, whatever the node numbers.
  EXPECT_LT(devices[0].busInfo, devices[1].busInfo);
  const auto& triple = devices[0].card == "Triple Camera" ? devices[0] : devices[1];
  const auto& other = devices[0].card == "Triple Camera" ? devices[1] : devices[0];
  EXPECT_EQ(triple.devices, (Paths{"/dev/video0", "/dev/video2", "/dev/video10"}));
  EXPECT_EQ(triple.driver, "uvcvideo");
  EXPECT_EQ(other.devices, (Paths{"/dev/video4"}));  // its metadata node video5 is no capture node
}

TEST(V4L2DeviceListTest, CamerasOnTheTwoRootHubsOfOneControllerStayApart) {
  // Both report the bus information "usb-<controller>-1".
  ox::platform::Install(Board(R"yaml(
uvc-cameras:
  - card: HD Webcam
    usb: {bus: 1, ports: [1], speed: high}
  - card: QBS camera
    usb: {bus: 2, ports: [1], speed: super}
)yaml"));
  std::vector<v4l2::devices::DEVICE_INFO> devices;
  v4l2::devices::list(devices, {});
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].busInfo, devices[1].busInfo);
  std::map<std::string, Paths> nodesByCard;
  for (const auto& device : devices) nodesByCard[device.card] = device.devices;
  EXPECT_EQ(nodesByCard["HD Webcam"], (Paths{"/dev/video0"}));
  EXPECT_EQ(nodesByCard["QBS camera"], (Paths{"/dev/video2"}));
}

TEST(V4L2DeviceListTest, LeavesOutExcludedNodes) {
  ox::platform::Install(Board(kBoard));
  std::vector<v4l2::devices::DEVICE_INFO> devices;
  v4l2::devices::list(devices, {"/dev/video2", "/dev/video4"});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].devices, (Paths{"/dev/video0", "/dev/video10"}));
}

// Fails the capability query of one node from its second time on, as a
// node that goes away in the middle of the scan.
class SecondQueryFails : public ForwardingPlatform {
 public:
  SecondQueryFails(std::unique_ptr<ox::platform::Platform> board, std::string node)
      : ForwardingPlatform(std::move(board)), node(std::move(node)) {}
  int Open(const std::string& path, int flags) override {
    const int fd = ForwardingPlatform::Open(path, flags);
    if (path == node) watched = fd;
    return fd;
  }
  int Close(int fd) override {
    if (fd == watched) watched = -1;
    return ForwardingPlatform::Close(fd);
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (fd == watched && request == VIDIOC_QUERYCAP && ++queries > 1) {
      errno = ENODEV;
      return -1;
    }
    return ForwardingPlatform::Ioctl(fd, request, argument);
  }

 private:
  std::string node;
  int watched = -1;
  int queries = 0;
};

TEST(V4L2DeviceListTest, NodeLostBetweenTheTwoQueriesIsSkipped) {
  ox::platform::Install(std::make_unique<SecondQueryFails>(Board(kBoard), "/dev/video2"));
  std::vector<v4l2::devices::DEVICE_INFO> devices;
  v4l2::devices::list(devices, {});
  ASSERT_EQ(devices.size(), 2u);
  const auto& triple = devices[0].card == "Triple Camera" ? devices[0] : devices[1];
  EXPECT_EQ(triple.devices, (Paths{"/dev/video0", "/dev/video10"}));
}

}  // namespace
