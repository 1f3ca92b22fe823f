// Register access of the maker's MIPI cameras over the board's I2C bus:
// what crosses the bus, the retry policy against a faulty bus, the checks
// made before anything is sent, and the boot-data header behind it.
#include "camera/OxOrvaneMIPICamera.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "camera/control/MIPICameraControl.h"
#include "support/ZepsModule.h"

namespace {

using MIPIRegisterTest = ZepsModuleFixture<OxOrvaneMIPICamera>;

// A read goes out as one transfer of two messages: first a write of the register address, then a
// read of the asked length, whose bytes land in the caller's buffer.
TEST_F(MIPIRegisterTest, ARegisterReadIsOneCombinedTransfer) {
  uint8_t mode[2] = {0xAA, 0xAA};
  ASSERT_EQ(camera->GenericI2CRead(0x48, 2, 0x3176, 2, mode), 0);
  const auto transfers = Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].address, 0x48);
  ASSERT_EQ(transfers[0].messages.size(), 2u);
  EXPECT_FALSE(transfers[0].messages[0].read);
  EXPECT_EQ(transfers[0].messages[0].data, (std::vector<uint8_t>{0x31, 0x76}));
  EXPECT_TRUE(transfers[0].messages[1].read);
  EXPECT_EQ(transfers[0].messages[1].data.size(), 2u);
  EXPECT_EQ(mode[0], transfers[0].messages[1].data[0]);
  EXPECT_EQ(mode[1], transfers[0].messages[1].data[1]);
}

TEST_F(MIPIRegisterTest, RegisterAddressesOfOneTwoAndFourBytesGoBigEndian) {
  uint8_t word[2] = {0x18, 0x00};
  ASSERT_EQ(camera->GenericI2CWrite(0x48, 2, 0x313E, 2, word), 0);
  uint8_t read[2] = {};
  ASSERT_EQ(camera->GenericI2CRead(0x48, 2, 0x313E, 2, read), 0);
  EXPECT_EQ(read[0], 0x18);
  EXPECT_EQ(read[1], 0x00);
  // The AP1302 behind the controller: its chip version at 0xF0000000.
  ASSERT_EQ(camera->GenericI2CRead(0x48, 4, 0xF0000000, 2, read), 0);
  EXPECT_EQ(read[0], 0x02);
  EXPECT_EQ(read[1], 0x65);
  const auto transfers = Transfers();
  ASSERT_EQ(transfers.size(), 3u);
  // A write puts the address and the data in one message: 0x313E goes out as 0x31 0x3E, followed
  // by 0x18 0x00.
  EXPECT_EQ(transfers[0].messages[0].data, (std::vector<uint8_t>{0x31, 0x3E, 0x18, 0x00}));
  EXPECT_EQ(transfers[2].messages[0].data, (std::vector<uint8_t>{0xF0, 0x00, 0x00, 0x00}));

  uint8_t buffer[4] = {};
  OxOrvaneMIPICamera::SetRegisterAddress(buffer, 1, 0xAB);
  EXPECT_EQ(buffer[0], 0xAB);
  // Address lengths 1, 2 and 4 are accepted. Length 3 throws instead of filling the buffer.
  EXPECT_THROW(OxOrvaneMIPICamera::SetRegisterAddress(buffer, 3, 0x1234), std::invalid_argument);
}

TEST_F(MIPIRegisterTest, InvalidRegisterLengthsAreRefusedOnStandardOutput) {
  uint8_t data[2] = {};
  testing::internal::CaptureStdout();
  // A length of 3 or 0 is refused before any transfer is built. The refusal is printed on standard
  // output with the ZEPS prefix and not written to the log.
  EXPECT_EQ(camera->GenericI2CRead(0x48, 3, 0x3176, 2, data), -1);
  EXPECT_EQ(camera->GenericI2CWrite(0x48, 0, 0x3176, 2, data), -1);
  // Flushed so that the buffered text is in the capture before it is taken.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZEPS: Generic I2C Read Fail - Invalid regLen\n"
            "ZEPS: Generic I2C Write Fail - Invalid regLen\n");
  EXPECT_TRUE(Transfers().empty());
  EXPECT_EQ(log.Text(), "");
}

TEST_F(MIPIRegisterTest, AWriteLargerThanTheTransferBufferIsRefusedUnsent) {
  // The data alone is one byte below kWriteBufferSize, so the refusal shows that the
  // register-address bytes count toward the same buffer.
  std::vector<uint8_t> data(OxOrvaneMIPICamera::kWriteBufferSize - 1, 0x5A);
  EXPECT_EQ(camera->GenericI2CWrite(0x48, 2, 0x4000, data.size(), data.data()), -1);
  EXPECT_TRUE(Transfers().empty());
  EXPECT_TRUE(log.Contains("exceeds the 512-byte buffer")) << log.Text();
}

TEST_F(MIPIRegisterTest, ABusFailingNineTimesStillCarriesTheTenthAttempt) {
  // Every failed attempt is a recorded transfer: nine failures and the successful tenth make ten.
  // Failures that are later overcome log nothing.
  adapter->Bus().Faults().Arm(9, ENXIO);
  uint8_t data[2] = {};
  EXPECT_EQ(camera->GenericI2CRead(0x48, 2, 0x3176, 2, data), 0);
  EXPECT_EQ(Transfers().size(), 10u);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(MIPIRegisterTest, TenFailuresGiveTheBusMessageWithTheSystemError) {
  // When all ten attempts fail, the read returns -1, the caller's bytes stay as they were, and the
  // logged error carries the system's text for the bus error.
  adapter->Bus().Faults().Arm(10, ENXIO);
  uint8_t data[2] = {0x11, 0x22};
  EXPECT_EQ(camera->GenericI2CRead(0x48, 2, 0x3176, 2, data), -1);
  EXPECT_EQ(data[0], 0x11);
  EXPECT_TRUE(log.Logged("error", "ReadWriteI2C",
                         "Failed to write to the i2c bus: No such device or address"))
      << log.Text();
}

TEST_F(MIPIRegisterTest, TheBusGetsItsRetriesAndTimeOutBeforeEachTransfer) {
  uint8_t data[2] = {};
  ASSERT_EQ(camera->GenericI2CRead(0x48, 2, 0x3176, 2, data), 0);
  // Checked after a single read: the adapter holds a retry count of 5 and a 1500 ms timeout.
  EXPECT_EQ(adapter->Retries(), 5);
  EXPECT_EQ(adapter->Timeout(), std::chrono::milliseconds(1500));
}

TEST_F(MIPIRegisterTest, RawReadsCarryNoRegisterAddress) {
  uint8_t data[2] = {};
  // The controller answers only behind a register address.
  EXPECT_EQ(camera->RawI2CRead(0x48, 2, data), -1);
  // The raw read is a single read message with no address write before it, and it still reaches
  // the bus.
  const auto transfers = Transfers();
  ASSERT_FALSE(transfers.empty());
  ASSERT_EQ(transfers[0].messages.size(), 1u);
  EXPECT_TRUE(transfers[0].messages[0].read);
  EXPECT_EQ(transfers[0].messages[0].data.size(), 2u);
}

TEST_F(MIPIRegisterTest, TheHeaderNamesTheProduct) {
  uint8_t version = 0;
  // A version-3 header carries the product name.
  ASSERT_EQ(camera->GetHeaderVersion(version), 0);
  EXPECT_EQ(version, 3);
  std::string name = "untouched";
  ASSERT_EQ(camera->GetHeaderProductName(name), 0);
  EXPECT_EQ(name, "ZEPS-AR0234");
  EXPECT_EQ(camera->GetSensorFormatDeviceAddr(), 0x48);
}

TEST_F(MIPIRegisterTest, WithoutAStreamerDescriptorFramesAnswerBaseCodes) {
  int fd = 77;
  // With no streamer descriptor, the frame call answers OX_FRAME_ERROR and leaves the caller's
  // descriptor as it was.
  EXPECT_EQ(camera->GetImageFd(&fd, 10), OX_FRAME_ERROR);
  EXPECT_EQ(fd, 77);
  EXPECT_EQ(camera->ReleaseImageFd(3), -1);
}

TEST(MIPIHeaderTest, AVersionTwoHeaderHasNoProductName) {
  cameraInfo record;
  ASSERT_TRUE(InstallLoneModule("{header: {version: 2}}", record));
  OxOrvaneMIPICamera camera(record);
  ASSERT_EQ(camera.Open(), 0);
  uint8_t version = 0;
  ASSERT_EQ(camera.GetHeaderVersion(version), 0);
  EXPECT_EQ(version, 2);
  std::string name = "untouched";
  // A version-2 header has no product name, so the getter fails and leaves the string untouched.
  EXPECT_EQ(camera.GetHeaderProductName(name), -1);
  EXPECT_EQ(name, "untouched");
}

TEST(MIPICameraControlTest, ExtensionUnitQueriesHaveNoPlaceOnTheI2cTransport) {
  MIPICameraControl control(cameraInfo{});
  uvc_xu_control_query query{};
  try {
    // Given an extension-unit query, I2CRead throws std::bad_variant_access with "Unexpected
    // index" instead of returning an error.
    control.I2CRead(&query);
    FAIL() << "no exception";
  } catch (const std::bad_variant_access& error) {
    EXPECT_STREQ(error.what(), "Unexpected index");
  }
}

TEST(MIPICameraControlTest, UnopenedNodesFailWithTheRetryMessage) {
  LogCapture log;
  MIPICameraControl control(cameraInfo{});
  i2c_msg message{0x48, I2C_M_RD, 1, nullptr};
  uint8_t byte = 0;
  message.buf = &byte;
  i2c_rdwr_ioctl_data transfer{&message, 1};
  // A control built from an empty record fails the transfer at setting the retry count and logs
  // that step.
  EXPECT_EQ(control.ReadWriteI2C(&transfer), -1);
  EXPECT_TRUE(log.Logged("error", "ReadWriteI2C", "Failed to set retry times.")) << log.Text();
  v4l2_control value{V4L2_CID_BRIGHTNESS, 0};
  EXPECT_LT(control.GetV4L2Control(&value), 0);
}

}  // namespace
