// Discovery and camera creation through the public API on virtual boards.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InstalledData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "virtual/Board.h"

namespace {

using Names = std::vector<std::string>;

// The MIPI cameras come first: they are kept from the list's first scan,
// the USB cameras are scanned again each time. The ZEPS and ZEPM modules
// are named by their boot-data headers; the ZEPI module by the card of the
// ISI's capture device.
const Names kMipiCameras{"ZEPS-AR0234-C (/dev/video8)", "ZEPM-AR0234-C (/dev/video9)",
                         "mxc_isi.0.capture (/dev/video10)"};
// Names the USB cameras in list order. The suffix after each QB name appears only with the source
// tree's configuration: WithoutConfigurationEveryCameraIsGeneric expects the same cards without
// it.
const Names kUsbCameras{"HD Webcam (/dev/video0)", "QBS camera-23456 (/dev/video2)",
                        "QBI camera-00117 (/dev/video4)", "QBM camera-00042 (/dev/video6)",
                        "QBS FX20 camera-00020 (/dev/video11)"};
// List position of the first USB camera, 3 here. A test adds i to it to reach the i-th entry of
// kUsbCameras through OxInitialCameraDevice. kCameras is then 3 + 5 = 8.
const int kFirstUsb = static_cast<int>(kMipiCameras.size());
const int kCameras = kFirstUsb + static_cast<int>(kUsbCameras.size());

// Builds a whole expected list from its USB part. The MIPI names always lead in their fixed order,
// so tests that change only USB cameras state just that part.
Names WithMipi(const Names& usb) {
  Names names = kMipiCameras;
  names.insert(names.end(), usb.begin(), usb.end());
  return names;
}

// The eight names a scan of the unchanged default board gives.
const Names kDefaultBoard = WithMipi(kUsbCameras);

// Installs `board` (the default board unless given) and the product
// configuration of the source tree; returns the board for fault injection.
ox::virt::VirtualPlatform* UseBoard(std::unique_ptr<ox::virt::VirtualPlatform> board = nullptr) {
  // Overwrite is 1, so a path left in the process environment by an earlier test is replaced. Each
  // test starts from the source tree's configuration this way.
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  if (!board) board = ox::virt::LoadDefaultBoard();
  // The raw pointer is taken before the move, because `board` is empty once ownership passes to
  // the platform.
  auto* raw = board.get();
  ox::platform::Install(std::move(board));
  return raw;
}

// On a parse failure the error text is reported through the expectation. A null board is still
// returned, and UseBoard then falls back to the default board.
std::unique_ptr<ox::virt::VirtualPlatform> BoardText(const std::string& text) {
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error);
  EXPECT_TRUE(board) << error;
  return board;
}

// The status of OxGetDevicePath is ignored. `path` starts empty, so a call that writes nothing
// yields "".
std::string PathOf(const std::shared_ptr<OxCamera>& camera) {
  std::string path;
  OxGetDevicePath(camera, path);
  return path;
}

// The list starts with a stray entry to show that discovery replaces the caller's vector rather
// than appending to it. The return value equals the list size, 8.
TEST(DiscoveryTest, ListsTheCamerasOfTheDefaultBoard) {
  UseBoard();
  Names names{"left over"};
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras);
  EXPECT_EQ(names, kDefaultBoard);
  // A second scan gives the whole list again and nothing of the first.
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras);
  EXPECT_EQ(names, kDefaultBoard);
}

// Points the configuration path at an empty folder.
TEST(DiscoveryTest, WithoutConfigurationEveryCameraIsGeneric) {
  UseBoard();
  TempDir empty;
  setenv("ORVANESDK_CONFIG_PATH", empty.Path().c_str(), 1);
  // Changing into the empty folder makes the two relative fallbacks (config/OxConfig.conf and
  // OxConfig.conf) miss as well.
  ASSERT_EQ(chdir(empty.Path().c_str()), 0);
  LogCapture log;
  Names names;
  ASSERT_EQ(OxDiscoverCameraDevices(names), kCameras);
  // Without configuration the QB cards lose their suffixes, while the MIPI names are unchanged.
  EXPECT_EQ(names, WithMipi({"HD Webcam (/dev/video0)", "QBS camera (/dev/video2)",
                             "QBI camera (/dev/video4)", "QBM camera (/dev/video6)",
                             "QBS FX20 camera (/dev/video11)"}));
  // The error lists every place searched, in order: the environment path, the two relative paths,
  // then the installed data folder.
  EXPECT_TRUE(log.Contains("[error] Config file not found at: " + empty.Path() +
                           "/OxConfig.conf, config/OxConfig.conf, OxConfig.conf, " +
                           ox::platform::InstalledDataFolder() + "/OxConfig.conf\n"))
      << log.Text();
  // Position kFirstUsb + 1 is the QBS camera. With configuration it reports 0 from
  // OxIsOrvaneCamera; here it reports -1.
  auto camera = OxInitialCameraDevice(kFirstUsb + 1);
  EXPECT_EQ(OxIsOrvaneCamera(camera), -1);
}

TEST(DiscoveryTest, ProductFamiliesComeFromTheConfiguration) {
  UseBoard();
  // This test configuration gives the webcam a suffix and places it in the M family.
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_TEST_DATA_DIR "/webcam-family", 1);
  Names names;
  ASSERT_EQ(OxDiscoverCameraDevices(names), kCameras);
  // names[3] is the first USB entry, the webcam.
  EXPECT_EQ(names[kFirstUsb], "HD Webcam-10001 (/dev/video0)");
  OX_CAMERA_PRODUCT_TYPE type = OX_CAMERA_PRODUCT_UNKNOWN;
  EXPECT_EQ(OxGetDeviceProductType(OxInitialCameraDevice(kFirstUsb), type), 0);
  EXPECT_EQ(type, OX_CAMERA_PRODUCT_M);
}

TEST(DiscoveryTest, CreatesCamerasForListPositions) {
  UseBoard();
  Names names;
  OxDiscoverCameraDevices(names);
  struct Expected {
    std::string path, name;
    OX_CAMERA_PRODUCT_TYPE type;
    int orvane;
  };
  // Rows follow kUsbCameras order. The name is the card alone, without suffix or path. Only the
  // webcam is generic and non-Orvane (-1).
  const Expected expected[] = {{"/dev/video0", "HD Webcam", OX_CAMERA_PRODUCT_GENERIC, -1},
                               {"/dev/video2", "QBS camera", OX_CAMERA_PRODUCT_S, 0},
                               {"/dev/video4", "QBI camera", OX_CAMERA_PRODUCT_I, 0},
                               {"/dev/video6", "QBM camera", OX_CAMERA_PRODUCT_M, 0},
                               {"/dev/video11", "QBS FX20 camera", OX_CAMERA_PRODUCT_S, 0}};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    auto camera = OxInitialCameraDevice(kFirstUsb + i);
    ASSERT_TRUE(camera) << i;
    std::string name;
    // The starting values differ from every expected one, so a getter that writes nothing fails
    // the check.
    OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_MIPI;
    OX_CAMERA_PRODUCT_TYPE type = OX_CAMERA_PRODUCT_UNKNOWN;
    OxGetDeviceName(camera, name);
    OxGetDeviceInterfaceType(camera, interface);
    OxGetDeviceProductType(camera, type);
    EXPECT_EQ(PathOf(camera), expected[i].path);
    EXPECT_EQ(name, expected[i].name);
    EXPECT_EQ(interface, OX_CAMERA_INTERFACE_USB);
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(OxIsOrvaneCamera(camera), expected[i].orvane);
  }
}

TEST(DiscoveryTest, IndexOutsideTheListGivesNoCamera) {
  UseBoard();
  // -1 and kCameras (8, one past the last position) are both out of range.
  for (int index : {-1, kCameras}) {
    LogCapture log;
    EXPECT_EQ(OxInitialCameraDevice(index), nullptr) << index;
    // The log line is checked in two pieces, and the text between them is not compared.
    EXPECT_TRUE(log.Contains("[error] [InitialCameraDevice]["));
    EXPECT_TRUE(log.Contains("] Device index out of range: " + std::to_string(index) +
                             ", size: " + std::to_string(kCameras) + "\n"))
        << log.Text();
  }
}

TEST(DiscoveryTest, CameraCreationRescansTheBoard) {
  auto* board = UseBoard();
  Names names;
  ASSERT_EQ(OxDiscoverCameraDevices(names), kCameras);
  // The QBS camera is unplugged after the caller saw the list.
  ASSERT_EQ(board->RemovePath("/dev/video2"), 0);
  ASSERT_EQ(board->RemovePath("/dev/video3"), 0);
  // Creation scans again, so position kFirstUsb + 1 now resolves to the QBI camera at /dev/video4.
  EXPECT_EQ(PathOf(OxInitialCameraDevice(kFirstUsb + 1)), "/dev/video4");
  // Position 7 is past the end of the new seven-camera list.
  EXPECT_EQ(OxInitialCameraDevice(kFirstUsb + 4), nullptr);
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras - 1);
}

TEST(DiscoveryTest, UnlistableDevFolderFindsNothing) {
  auto* board = UseBoard();
  // With /dev unlistable, not even the MIPI cameras are found, and the stray entry is cleared.
  ASSERT_EQ(board->DenyListing("/dev"), 0);
  LogCapture log;
  Names names{"left over"};
  EXPECT_EQ(OxDiscoverCameraDevices(names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(log.Contains("[error] v4l2 device list error: Cannot list /dev/ contents!\n"))
      << log.Text();
}

TEST(DiscoveryTest, NodeThatVanishesIsLeftOut) {
  auto* board = UseBoard();
  // Only the QBS entry drops out; the order of the others is kept.
  ASSERT_EQ(board->MakeVanish("/dev/video2"), 0);
  Names names;
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras - 1);
  EXPECT_EQ(names, WithMipi({kUsbCameras[0], kUsbCameras[2], kUsbCameras[3], kUsbCameras[4]}));
}

// A node the user may not open is left out of the list; the reason can be
// asked for by its path.
TEST(DiscoveryTest, NodeThatCannotBeOpenedIsLeftOutAndSaysWhy) {
  auto* board = UseBoard();
  // Without an errno argument the denial reports EACCES, as the table below expects.
  ASSERT_EQ(board->DenyOpening("/dev/video2"), 0);
  ASSERT_EQ(board->DenyOpening("/dev/video4", EBUSY), 0);
  Names names;
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras - 2);
  EXPECT_EQ(names, WithMipi({kUsbCameras[0], kUsbCameras[3], kUsbCameras[4]}));
  // OxCheckDeviceAccess gives the errno of opening a node, or 0 when it opens. /dev/video1 opens
  // though it is not listed, and a missing node gives ENOENT.
  const std::pair<const char*, int> nodes[] = {{"/dev/video0", 0},
                                               {"/dev/video1", 0},
                                               {"/dev/video2", EACCES},
                                               {"/dev/video4", EBUSY},
                                               {"/dev/video42", ENOENT}};
  for (const auto& [path, error] : nodes) EXPECT_EQ(OxCheckDeviceAccess(path), error) << path;
}

TEST(DiscoveryTest, NodeThatFailsItsCapabilityQueryIsLeftOutOfThatScanOnly) {
  auto* board = UseBoard();
  Names names;
  // The first scan runs before the fault is armed, so the failing scan is a rescan.
  OxDiscoverCameraDevices(names);
  // Exactly one ioctl fails, so only the next scan loses the webcam and the scan after it finds
  // all eight cameras.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, EIO), 0);
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras - 1);
  EXPECT_EQ(names, WithMipi({kUsbCameras[1], kUsbCameras[2], kUsbCameras[3], kUsbCameras[4]}));
  EXPECT_EQ(OxDiscoverCameraDevices(names), kCameras);
}

TEST(DiscoveryTest, CameraCreationWorksBeforeAnyDiscovery) {
  UseBoard();
  // Position kFirstUsb + 2 is the QBI camera. It resolves with no earlier OxDiscoverCameraDevices
  // call.
  EXPECT_EQ(PathOf(OxInitialCameraDevice(kFirstUsb + 2)), "/dev/video4");
}

// A bridge whose product id names the camera in its interface string.
TEST(DiscoveryTest, InterfaceStringNamesBridgeCameras) {
  UseBoard(BoardText(R"yaml(
uvc-cameras:
  - card: Bridge
    vendor-id: 0x2b03
    product-id: 0x9708
    serial: SERIAL1234
    interface: QBS camera A
  - card: QBS Bridge
    vendor-id: 0x2b03
    product-id: 0x00e1
    serial: SERIAL5678
    interface: ""
)yaml"));
  Names names;
  // This board has no MIPI cameras, so positions start at 0.
  ASSERT_EQ(OxDiscoverCameraDevices(names), 2);
  // The first entry takes its interface string. The second has an empty interface string and falls
  // back to its card.
  EXPECT_EQ(names, (Names{"QBS camera A (/dev/video0)", "QBS Bridge (/dev/video2)"}));
  // The family still comes from the card name.
  OX_CAMERA_PRODUCT_TYPE type = OX_CAMERA_PRODUCT_UNKNOWN;
  OxGetDeviceProductType(OxInitialCameraDevice(0), type);
  // The card "Bridge" names no family, even though its interface string begins with QBS.
  EXPECT_EQ(type, OX_CAMERA_PRODUCT_GENERIC);
  OxGetDeviceProductType(OxInitialCameraDevice(1), type);
  EXPECT_EQ(type, OX_CAMERA_PRODUCT_S);
}

TEST(DiscoveryTest, CamerasOnTheTwoRootHubsOfOneControllerKeepTheirOwnNames) {
  // Same controller, same port number: the kernel gives both the same bus
  // information.
  UseBoard(BoardText(R"yaml(
uvc-cameras:
  - card: HD Webcam
    usb: {bus: 1, ports: [1], speed: high}
  - card: QBS camera
    serial: ABC123456
    usb: {bus: 2, ports: [1], speed: super}
)yaml"));
  Names names;
  ASSERT_EQ(OxDiscoverCameraDevices(names), 2);
  // The cameras share a port number on different buses, yet each keeps its own name. The webcam
  // gets no suffix and the QBS camera keeps its own.
  EXPECT_EQ(names, (Names{"HD Webcam (/dev/video0)", "QBS camera-23456 (/dev/video2)"}));
  // The webcam does not take on the QBS camera's identity.
  EXPECT_EQ(OxIsOrvaneCamera(OxInitialCameraDevice(0)), -1);
}

}  // namespace
