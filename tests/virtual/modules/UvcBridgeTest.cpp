/*
 * Drives the simulated bridge of a QbsModule through TunnelHost and checks each extension-unit
 * query's return code, along with what it leaves in the bridge log, the I2C bus log and the
 * controller's registers. A tunnel read takes two queries on selector 6: SET_CUR of the request
 * buffer, then GET_CUR to fetch the reply. The reply is used up, so a second GET_CUR returns
 * -EILSEQ. Each TEST_F builds a fresh fixture, so logs, faults and registers start over in every
 * test.
 */
#include "virtual/modules/UvcBridge.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "virtual/modules/TunnelHost.h"

namespace ox::virt {
namespace {

using testing::ManualClock;
using testing::TunnelHost;

class BridgeTest : public ::testing::Test {
 protected:
  ModuleSettings Settings() {
    ModuleSettings settings;
    settings.bridgeFirmware = {24, 3, 5, 1};  // 256-byte tunnel
    return settings;
  }
  // Members are built in declaration order: clock must exist before module captures it through
  // Function(), and module must exist before host binds a reference to it.
  ManualClock clock;
  QbsModule module{Settings(), clock.Function()};
  TunnelHost host{module};
};

TEST(BridgeTunnelSize, FollowsTheFirmwareVersion) {
  struct Case {
    std::array<uint8_t, 4> firmware;
    uint16_t size;
  };
  for (const Case& c : {Case{{24, 3, 5, 1}, 256}, Case{{23, 12, 1, 0}, 256},
                        Case{{23, 11, 9, 9}, 512}, Case{{22, 1, 0, 0}, 512}}) {
    ModuleSettings settings;
    settings.bridgeFirmware = c.firmware;
    ManualClock clock;
    QbsModule module(settings, clock.Function());
    EXPECT_EQ(module.Bridge().TunnelSize(), c.size)
        << int{c.firmware[0]} << "." << int{c.firmware[1]};
    // The driver learns the size from GET_LEN, little-endian.
    std::vector<uint8_t> length(2);
    EXPECT_EQ(TunnelHost(module).Query(6, UVC_GET_LEN, length), 0);
    // GET_LEN puts the low byte first, so 256 arrives as {0x00, 0x01} and 512 as {0x00, 0x02}.
    EXPECT_EQ(length[0] | length[1] << 8, c.size);
  }
}

TEST_F(BridgeTest, RefusesRequestsAsTheDriverAndDeviceDo) {
  struct Case {
    const char* what;
    uint8_t unit, selector, code;
    size_t size;
    int result;
  };
  // Each case is refused on the request alone, so none of them may produce I2C traffic; the
  // version read succeeds elsewhere with 4 bytes and GET_LEN with 2.
  const Case cases[] = {
      {"other unit", 4, 6, UVC_SET_CUR, 256, -ENOENT},
      {"unknown selector", 3, 5, UVC_GET_CUR, 5, -ENOENT},
      {"unknown query code", 3, 1, 0x10, 4, -EINVAL},
      {"512-byte tunnel on a 256-byte bridge", 3, 6, UVC_SET_CUR, 512, -ENOBUFS},
      {"version read of 2 bytes", 3, 1, UVC_GET_CUR, 2, -ENOBUFS},
      {"SET_CUR on the version", 3, 1, UVC_SET_CUR, 4, -EBADRQC},
      {"GET_CUR on the reset", 3, 3, UVC_GET_CUR, 1, -EBADRQC},
      {"GET_CUR on the profile flag", 3, 7, UVC_GET_CUR, 1, -EBADRQC},
      {"GET_MIN on the tunnel", 3, 6, UVC_GET_MIN, 256, -EPIPE},
      {"GET_LEN of 1 byte", 3, 6, UVC_GET_LEN, 1, -ENOBUFS},
      {"GET_CUR on the tunnel without a read", 3, 6, UVC_GET_CUR, 256, -EILSEQ},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.size, 0);
    EXPECT_EQ(host.Query(c.selector, c.code, data, c.unit), c.result) << c.what;
  }
  EXPECT_EQ(module.Bus().Log().size(), 0u) << "nothing reached the I2C bus";
}

TEST_F(BridgeTest, AnswersVersionAndCapabilities) {
  std::vector<uint8_t> version(4);
  ASSERT_EQ(host.Query(1, UVC_GET_CUR, version), 0);
  EXPECT_EQ(version, (std::vector<uint8_t>{24, 3, 5, 1}));
  // GET_INFO bit 0 marks GET support and bit 1 marks SET support: the version is read-only,
  // selector 2 is set-only, and the tunnel and selector 12 take both.
  for (auto [selector, info] : {std::pair{1, 0x01}, {2, 0x02}, {6, 0x03}, {12, 0x03}}) {
    std::vector<uint8_t> data(1);
    ASSERT_EQ(host.Query(static_cast<uint8_t>(selector), UVC_GET_INFO, data), 0);
    EXPECT_EQ(data[0], info) << "selector " << selector;
  }
}

TEST_F(BridgeTest, ReadOfOneHeaderByteTravelsAsTheTunnelDescribes) {
  // Byte 0 is 0x48 << 1 = 0x90, and the read bit makes it 0x91; then come address length 2,
  // register bytes 0x40 0x00 and count bytes 0x00 0x01.
  std::vector<uint8_t> buffer = host.Buffer(0x48, true, 2, 0x4000, 1);
  ASSERT_EQ((std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6)),
            (std::vector<uint8_t>{0x91, 0x02, 0x40, 0x00, 0x00, 0x01}));
  ASSERT_EQ(host.Query(6, UVC_SET_CUR, buffer), 0);
  // Filled with 0xEE so any byte the bridge did not write stands out; the data starts at 4 + 2 =
  // 6.
  std::vector<uint8_t> reply(256, 0xEE);
  ASSERT_EQ(host.Query(6, UVC_GET_CUR, reply), 0);
  EXPECT_EQ(reply[6], 3) << "header version";
  EXPECT_EQ(reply[0], 0x91);

  // The read becomes one I2C transfer: a write of the two register-address bytes, then a one-byte
  // read that returned 3.
  const std::vector<I2cTransferRecord> transfers = module.Bus().Log();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].address, 0x48);
  ASSERT_EQ(transfers[0].messages.size(), 2u);
  EXPECT_EQ(transfers[0].messages[0].data, (std::vector<uint8_t>{0x40, 0x00}));
  EXPECT_TRUE(transfers[0].messages[1].read);
  EXPECT_EQ(transfers[0].messages[1].data, (std::vector<uint8_t>{3}));

  // One reply per read.
  EXPECT_EQ(host.Query(6, UVC_GET_CUR, reply), -EILSEQ);
}

TEST_F(BridgeTest, WriteReachesTheControllerAndIsLogged) {
  ASSERT_EQ(host.WriteWord(0x313E, 0x1800), 0);
  EXPECT_EQ(module.Controller().Word(0x313E), 0x1800);
  const std::vector<BridgeRequest> requests = module.Bridge().Log();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].selector, 6);
  EXPECT_EQ(requests[0].query, UVC_SET_CUR);
  // This is the same layout with the read bit clear: 0x90, length 2, register 0x313E, count 2,
  // then the data 0x18 0x00. On the bus it is a single message of address and data.
  EXPECT_EQ((std::vector<uint8_t>(requests[0].data.begin(), requests[0].data.begin() + 8)),
            (std::vector<uint8_t>{0x90, 0x02, 0x31, 0x3E, 0x00, 0x02, 0x18, 0x00}));
  EXPECT_EQ(module.Bus().Log().at(0).messages.at(0).data,
            (std::vector<uint8_t>{0x31, 0x3E, 0x18, 0x00}));
  // A write leaves nothing to fetch.
  std::vector<uint8_t> reply(256);
  EXPECT_EQ(host.Query(6, UVC_GET_CUR, reply), -EILSEQ);
}

TEST_F(BridgeTest, StallsTunnelBuffersThatBreakItsRules) {
  struct Case {
    const char* what;
    std::vector<uint8_t> buffer;
  };
  std::vector<uint8_t> badLength = host.Buffer(0x48, true, 3, 0x004000, 2);
  std::vector<uint8_t> tooLong = host.Buffer(0x48, false, 2, 0x3100, 0);
  // The count is patched by hand because Buffer, given a 251-byte payload, would copy it past the
  // end of the 256-byte buffer.
  tooLong[4] = 0x00;
  tooLong[5] = 251;  // 4 + 2 + 251 bytes do not fit in 256
  std::vector<uint8_t> emptyRead = host.Buffer(0x48, true, 2, 0x3100, 0);
  std::vector<uint8_t> nobody = host.Buffer(0x50, true, 2, 0x0000, 2);
  std::vector<uint8_t> unmapped = host.Buffer(0x48, true, 2, 0x2000, 2);
  for (const Case& c : {Case{"address length 3", badLength}, Case{"count past the buffer", tooLong},
                        Case{"read of nothing", emptyRead}}) {
    std::vector<uint8_t> buffer = c.buffer;
    EXPECT_EQ(host.Query(6, UVC_SET_CUR, buffer), -ERANGE) << c.what;
  }
  // These buffers are well formed but fail on the bus with -EPIPE, and a failed read leaves no
  // reply, so the GET_CUR after it gets -EILSEQ.
  for (const Case& c : {Case{"no device at 0x50", nobody}, Case{"unmapped register", unmapped}}) {
    std::vector<uint8_t> buffer = c.buffer;
    EXPECT_EQ(host.Query(6, UVC_SET_CUR, buffer), -EPIPE) << c.what;
    EXPECT_EQ(host.Query(6, UVC_GET_CUR, buffer), -EILSEQ) << c.what;
  }
  // 4 + 2 + 250 = 256 bytes fill the buffer exactly, so this refusal comes from the controller
  // side, not from the size check.
  std::vector<uint8_t> fits = host.Buffer(0x48, false, 2, 0x3130, 250, std::vector<uint8_t>(250));
  EXPECT_EQ(host.Query(6, UVC_SET_CUR, fits), -EPIPE) << "fits the buffer, runs past the block";
}

TEST_F(BridgeTest, InjectedFaultsFailAndTouchNothing) {
  // The first two SET_CURs fail and the third goes through, so an armed fault is spent after its
  // count.
  module.Bridge().SetCurFaults().Arm(2, EPIPE);
  EXPECT_EQ(host.WriteWord(0x313E, 0x1800), -EPIPE);
  EXPECT_EQ(host.WriteWord(0x313E, 0x1800), -EPIPE);
  // 0x1000 is the register's power-up value, which the reset test also reads back after a restart.
  EXPECT_EQ(module.Controller().Word(0x313E), 0x1000) << "the failed writes changed nothing";
  EXPECT_EQ(host.WriteWord(0x313E, 0x1800), 0);

  std::vector<uint8_t> out;
  module.Bridge().GetCurFaults().Arm(1, EPIPE);
  EXPECT_EQ(host.Read(0x48, 2, 0x313E, 2, out), -EPIPE);

  // The shortened reply makes GET_CUR fail with -EIO and leaves the caller's buffer as it was. The
  // ReadWord after it shows that the fault is used up and that the third write stuck.
  module.Bridge().ShortenReplies(1, 5);
  std::vector<uint8_t> buffer = host.Buffer(0x48, true, 2, 0x313E, 2);
  ASSERT_EQ(host.Query(6, UVC_SET_CUR, buffer), 0);
  std::vector<uint8_t> reply(256, 0xEE);
  EXPECT_EQ(host.Query(6, UVC_GET_CUR, reply), -EIO);
  EXPECT_EQ(reply, std::vector<uint8_t>(256, 0xEE)) << "nothing copied back";
  EXPECT_EQ(host.ReadWord(0x313E), 0x1800);
}

TEST_F(BridgeTest, CameraResetRestartsTheModule) {
  ASSERT_EQ(host.WriteWord(0x313E, 0x1800), 0);
  // The clock moves to 5 s first, so the timestamp at 0x3188 reads 0 only if the reset restarted
  // it.
  clock.now = std::chrono::seconds(5);
  // Of the values tried, selector 3 refuses 2 with -ERANGE and accepts 1.
  EXPECT_EQ(host.SetByte(3, 0x02), -ERANGE);
  ASSERT_EQ(host.SetByte(3, 0x01), 0);
  EXPECT_EQ(module.Bridge().CameraResets(), 1);
  EXPECT_EQ(host.ReadWord(0x313E), 0x1000);
  EXPECT_EQ(host.ReadWord(0x3188), 0) << "timestamp starts again";
}

TEST_F(BridgeTest, BootloaderRequestTakesTheCameraOffTheBus) {
  // Of the values tried, only 1 enters the bootloader; after that even the version query gets
  // -ENODEV.
  EXPECT_EQ(host.SetByte(2, 0x00), -ERANGE);
  ASSERT_EQ(host.SetByte(2, 0x01), 0);
  EXPECT_TRUE(module.Bridge().InBootloader());
  std::vector<uint8_t> version(4);
  EXPECT_EQ(host.Query(1, UVC_GET_CUR, version), -ENODEV);
}

TEST_F(BridgeTest, BslModeHandsTheAddressToTheLoader) {
  // Selector 12 reads 0 until it is set. While it is 1, the tunnel read at 0x3000 fails; setting
  // it back to 0 restores the read, and 7 is out of range.
  std::vector<uint8_t> mode(1, 0xEE);
  ASSERT_EQ(host.Query(12, UVC_GET_CUR, mode), 0);
  EXPECT_EQ(mode[0], 0);
  ASSERT_EQ(host.SetByte(12, 1), 0);
  ASSERT_EQ(host.Query(12, UVC_GET_CUR, mode), 0);
  EXPECT_EQ(mode[0], 1);
  std::vector<uint8_t> out;
  EXPECT_EQ(host.Read(0x48, 2, 0x3000, 4, out), -EPIPE) << "the application is not running";
  ASSERT_EQ(host.SetByte(12, 0), 0);
  EXPECT_EQ(host.Read(0x48, 2, 0x3000, 4, out), 0);
  EXPECT_EQ(host.SetByte(12, 7), -ERANGE);
}

TEST_F(BridgeTest, IspResetLineHoldsTheIsp) {
  // Selector 9 works as the ISP's reset line: 0 holds the ISP and 1 releases it. ISP registers
  // take the 4-byte address 0xF0000000 | reg. The 0x1400 written first is gone after the release,
  // which reads 0x0C00.
  ASSERT_EQ(host.WriteIsp(0x71EC, 0x1400), 0);
  ASSERT_EQ(host.SetByte(9, 0), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(host.Read(0x48, 4, 0xF00071EC, 2, out), -EPIPE);
  EXPECT_EQ(host.ReadWord(0x3000), 0x1807) << "the controller still answers";
  ASSERT_EQ(host.SetByte(9, 1), 0);
  EXPECT_EQ(host.ReadIsp(0x71EC), 0x0C00) << "released: power-up value";
  EXPECT_EQ(host.SetByte(9, 2), -ERANGE);
}

}  // namespace
}  // namespace ox::virt
