// The device list on a board with UVC cameras and a platform capture node,
// with enumerators that record when they run.
#include "discovery/PlatformCameraListLinux.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/PlatformCaptureNode.h"
#include "virtual/Board.h"

namespace {

// Stands in for a MIPI enumerator: notes each run with the number of
// records it was handed, and appends one MIPI camera when asked to.
class RecordingEnumerator : public OxMIPIDeviceEnumerator {
 public:
  // The journal is owned by the fixture and must outlive the enumerator. When appends is false,
  // the enumerator only records that it ran.
  RecordingEnumerator(std::string name, std::vector<std::string>& journal, bool appends)
      : name(std::move(name)), journal(journal), appends(appends) {}

  int Enumerate(std::vector<cameraInfo>& list) override {
    // The list size when the enumerator runs shows which steps ran before it and what they added.
    // For example, "v4l2 after 5" means it was handed the five USB records.
    journal.push_back(name + " after " + std::to_string(list.size()));
    if (appends) {
      cameraInfo record;
      record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
      record.productType = OX_CAMERA_PRODUCT_S;
      record.deviceName = "ZEPS camera";
      record.devicePath = "/dev/video20";
      list.push_back(record);
    }
    return 0;
  }

 private:
  std::string name;
  std::vector<std::string>& journal;
  bool appends;
};

// Each test runs against a platform made of the default board's USB cameras plus a switchable MIPI
// capture node.
class PlatformCameraListTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clearing the variable starts every test from the unset case, in which libcamera runs
    // whenever it is available.
    unsetenv("ORVANESDK_ENABLE_LIBCAMERASRC_AUTO_LINK");
    // The built-in board's USB cameras without its MIPI capture nodes: the
    // wrapper adds a MIPI node of its own when asked.
    std::string error;
    auto usbOnly = ox::virt::LoadBoardText(
        ox::virt::DefaultBoardText() + "\nremove: [/dev/video8, /dev/video9, /dev/video10]\n",
        error, ox::virt::BoardOptions{});
    ASSERT_NE(usbOnly, nullptr) << error;
    // The wrapper adds the MIPI node. SetPresent toggles that node, and SetLibcameraAvailable
    // decides whether the libcamera step runs at all.
    auto wrapped = std::make_unique<PlatformCaptureNode>(std::move(usbOnly));
    // Non-owning pointer: the platform owns the wrapper after Install, and the tests use board
    // only to flip its switches.
    board = wrapped.get();
    ox::platform::Install(std::move(wrapped));
  }

  // The first factory takes the config and builds the "v4l2" enumerator, which appends
  // /dev/video20. The second builds the "libcamera" one, which adds nothing.
  MIPIEnumeratorFactories Recording() {
    return {[this](const OxConfigMap&) {
              return std::make_unique<RecordingEnumerator>("v4l2", journal, true);
            },
            [this] { return std::make_unique<RecordingEnumerator>("libcamera", journal, false); }};
  }

  static std::vector<std::string> PathsOf(const std::vector<cameraInfo>& records) {
    std::vector<std::string> paths;
    for (const auto& record : records) paths.push_back(record.devicePath);
    return paths;
  }

  PlatformCaptureNode* board = nullptr;
  std::vector<std::string> journal;
  // Only QBS and QBI are configured, so a QBM camera keeps the generic product type.
  const OxConfigMap config{{"QBS", {{"products", {"QBS"}}}}, {"QBI", {{"products", {"QBI"}}}}};
};

using Paths = std::vector<std::string>;

TEST_F(PlatformCameraListTest, MipiCamerasAreFoundOnceAndThenListedFirst) {
  board->SetPresent(false);
  PlatformCameraListLinux list(config, Recording());
  std::vector<cameraInfo> records;
  // The first pass, with no MIPI node, lists the five USB nodes in node order.
  list.EnumPlatformCameraDevices(records);
  EXPECT_EQ(PathsOf(records),
            (Paths{"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6", "/dev/video11"}));
  EXPECT_TRUE(journal.empty()) << "UVC cameras alone never run the MIPI enumerators";

  board->SetPresent(true);
  // With the node present, the MIPI step runs, sees the five USB records and appends its camera at
  // the end.
  list.EnumPlatformCameraDevices(records);
  EXPECT_EQ(PathsOf(records), (Paths{"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6",
                                     "/dev/video11", "/dev/video20"}));
  // The same vector is reused and still holds six records, so each call replaces its contents.
  // From this call on, the stored MIPI record is placed first.
  list.EnumPlatformCameraDevices(records);
  EXPECT_EQ(PathsOf(records), (Paths{"/dev/video20", "/dev/video0", "/dev/video2", "/dev/video4",
                                     "/dev/video6", "/dev/video11"}));

  board->SetPresent(false);  // MIPI records are kept for the life of the list
  list.EnumPlatformCameraDevices(records);
  EXPECT_EQ(PathsOf(records), (Paths{"/dev/video20", "/dev/video0", "/dev/video2", "/dev/video4",
                                     "/dev/video6", "/dev/video11"}));
  // Only one journal entry across four calls: the MIPI step ran once, and later calls reused its
  // record.
  EXPECT_EQ(journal, (Paths{"v4l2 after 5"}));
}

struct LibcameraCase {
  // When autoLink is null, the test unsets the variable instead of setting it.
  const char* autoLink;  // null: not set
  bool available;
  std::vector<std::string> journal;
};

TEST_F(PlatformCameraListTest, LibcameraLinksFirstUnlessDisabledOrMissing) {
  // Only the exact text "0" disables libcamera; "", "00" and "1" all leave it on. When libcamera
  // runs, it runs before v4l2, and both see the same five records.
  const LibcameraCase cases[] = {
      {nullptr, true, {"libcamera after 5", "v4l2 after 5"}},
      {"1", true, {"libcamera after 5", "v4l2 after 5"}},
      {"", true, {"libcamera after 5", "v4l2 after 5"}},
      {"00", true, {"libcamera after 5", "v4l2 after 5"}},
      {"0", true, {"v4l2 after 5"}},
      {nullptr, false, {"v4l2 after 5"}},
  };
  for (const auto& c : cases) {
    if (c.autoLink) {
      setenv("ORVANESDK_ENABLE_LIBCAMERASRC_AUTO_LINK", c.autoLink, 1);
    } else {
      unsetenv("ORVANESDK_ENABLE_LIBCAMERASRC_AUTO_LINK");
    }
    board->SetLibcameraAvailable(c.available);
    journal.clear();
    // Building a list is enough to run the enumerators, so each row gets a fresh list and a
    // cleared journal.
    PlatformCameraListLinux list(config, Recording());
    EXPECT_EQ(journal, c.journal) << (c.autoLink ? c.autoLink : "(unset)") << ", libcamerasrc "
                                  << c.available;
  }
}

// A libcamera step that fails the way a file-system error does.
class FailingEnumerator : public OxMIPIDeviceEnumerator {
 public:
  explicit FailingEnumerator(std::vector<std::string>& journal) : journal(journal) {}
  int Enumerate(std::vector<cameraInfo>&) override {
    journal.push_back("libcamera failed");
    // A filesystem_error is thrown out of Enumerate, so the list's own error handling is what
    // keeps the USB records.
    throw std::filesystem::filesystem_error("cannot read the device tree",
                                            std::make_error_code(std::errc::io_error));
  }

 private:
  std::vector<std::string>& journal;
};

TEST_F(PlatformCameraListTest, FailedMipiStepKeepsUsbRecordsAndIsTriedAgain) {
  board->SetLibcameraAvailable(true);
  auto factories = Recording();
  int failures = 1;
  auto recording = factories.libcamera;
  // The first call returns the failing enumerator and later calls delegate to the saved factory.
  // The post-decrement makes this exactly one failure: 1 > 0 is true, then 0 > 0 is false. The
  // captured locals live until the end of the test, as long as the list does.
  factories.libcamera = [&]() -> std::unique_ptr<OxMIPIDeviceEnumerator> {
    if (failures-- > 0) return std::make_unique<FailingEnumerator>(journal);
    return recording();
  };
  LogCapture log;
  // The constructor catches the throw and logs it. The journal then shows that v4l2 did not run in
  // that pass.
  PlatformCameraListLinux list(config, factories);
  EXPECT_TRUE(
      log.Contains("[error] GetVideoDevices error: filesystem error: cannot read the device tree"))
      << log.Text();
  EXPECT_EQ(journal, (Paths{"libcamera failed"}));

  std::vector<cameraInfo> records;
  // The next call returns 0 and retries the MIPI steps. libcamera now succeeds, and v4l2 appends
  // /dev/video20 after the five USB records.
  EXPECT_EQ(list.EnumPlatformCameraDevices(records), 0);
  EXPECT_EQ(PathsOf(records), (Paths{"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6",
                                     "/dev/video11", "/dev/video20"}));
  EXPECT_EQ(journal, (Paths{"libcamera failed", "libcamera after 5", "v4l2 after 5"}));
}

TEST_F(PlatformCameraListTest, UsbRecordsCarryIdentityAndFamily) {
  board->SetPresent(false);
  PlatformCameraListLinux list(config, Recording());
  std::vector<cameraInfo> records;
  list.EnumPlatformCameraDevices(records);
  ASSERT_EQ(records.size(), 5u);
  // Records follow node order, so index 1 is /dev/video2, the QBS camera.
  const cameraInfo& qbs = records[1];
  EXPECT_EQ(qbs.interfaceType, OX_CAMERA_INTERFACE_USB);
  EXPECT_EQ(qbs.videoIndex, 2);
  EXPECT_EQ(qbs.cardName, "QBS camera");
  EXPECT_EQ(qbs.deviceName, "QBS camera");
  EXPECT_EQ(qbs.serialNumber, "ABC123456");
  EXPECT_EQ(qbs.vendorId, 0x2b03);
  EXPECT_EQ(qbs.productId, 0x0c31);
  EXPECT_EQ(qbs.productType, OX_CAMERA_PRODUCT_S);
  EXPECT_EQ(records[0].productType, OX_CAMERA_PRODUCT_GENERIC);
  EXPECT_EQ(records[2].productType, OX_CAMERA_PRODUCT_I);
  EXPECT_EQ(records[3].productType, OX_CAMERA_PRODUCT_GENERIC);  // QBM is not configured here
  EXPECT_EQ(records[4].productType, OX_CAMERA_PRODUCT_S);
  // USB records leave the MIPI-only fields empty or zero.
  EXPECT_TRUE(qbs.mediaDevicePath.empty());
  EXPECT_EQ(qbs.i2cAddress, 0);
}

}  // namespace
