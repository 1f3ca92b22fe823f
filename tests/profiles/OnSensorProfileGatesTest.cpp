// What a ZEPS camera checks before it touches its module's stored profile:
// the module firmware, then the boot-data header; and the stored record an
// older firmware left behind.
#include <string>

#include "families/zeps/OxZEPSCamera.h"
#include "support/ZepsModule.h"

namespace {

// One row of the gate table: the keys that shape the lone module, and the refusal text expected in
// the log, where an empty text means the three profile calls must succeed.
struct Gate {
  const char* moduleKeys;
  const char* refusal;  // empty: allowed
};

TEST(OnSensorProfileGatesTest, FirmwareThenHeaderDecide) {
  // The first row sits exactly at the boundary version and passes. The second is one step below
  // it. The third has a newer firmware but a version 2 header, so it shows that the header check
  // is a separate gate.
  const Gate gates[] = {
      {"{firmware: 24.07.01.00}", ""},
      {"{firmware: 24.07.00.09}",
       "OSP profile only support ZEPS firmware version higher than 24.07.01.00."},
      {"{firmware: 24.07.01.01, header: {version: 2}}",
       "OSP profile only support header v3 or higher."},
  };
  for (const Gate& gate : gates) {
    cameraInfo record;
    // The module is rebuilt for every row, so no row sees the state or the bus log of the one
    // before.
    auto adapter = InstallLoneModule(gate.moduleKeys, record);
    ASSERT_TRUE(adapter);
    auto camera = std::make_shared<OxZEPSCamera>(record);
    ASSERT_EQ(camera->Open(), 0);
    // The capture starts after Open, so the refusal it must contain comes from the profile calls,
    // not from opening.
    LogCapture log;
    // The bus log is cleared here, so the loop at the end only sees transfers made by the three
    // profile calls.
    adapter->Bus().ClearLog();
    std::string text;
    OX_OSP_PROFILE_FLAG flag{};
    // The row allows the calls exactly when its refusal text is empty.
    const bool allowed = *gate.refusal == '\0';
    EXPECT_EQ(camera->GetOSPProfileConfig(text), allowed ? 0 : -1) << gate.moduleKeys;
    EXPECT_EQ(camera->GetOSPProfileFlag(flag), allowed ? 0 : -1) << gate.moduleKeys;
    EXPECT_EQ(camera->SetOSPProfileFlag(flag), allowed ? 0 : -1) << gate.moduleKeys;
    if (allowed) continue;
    EXPECT_TRUE(log.Contains(gate.refusal)) << gate.moduleKeys << ": " << log.Text();
    // A refused gate must stop before the store is touched. Any transfer whose first message
    // begins with the bytes 0x41, 0x00 counts as a profile read and fails the row.
    for (const auto& transfer : adapter->Bus().Log()) {
      const auto& first = transfer.messages.front().data;
      EXPECT_FALSE(first.size() >= 2 && first[0] == 0x41 && first[1] == 0x00)
          << gate.moduleKeys << ": the profile was read";
    }
  }
}

// A module whose stored record was written by an older firmware is still read. The checksum
// mismatch is only logged, and the returned text still carries an eHDRMode member.
TEST(OnSensorProfileGatesTest, RecordOfAnOlderFirmwareReadsWithItsMismatch) {
  cameraInfo record;
  auto adapter = InstallLoneModule("{profile-record: older-firmware}", record);
  ASSERT_TRUE(adapter);
  auto camera = std::make_shared<OxZEPSCamera>(record);
  ASSERT_EQ(camera->Open(), 0);
  LogCapture log;
  std::string text;
  ASSERT_EQ(camera->GetOSPProfileConfig(text), 0);
  EXPECT_TRUE(log.Contains("Profile checksum mismatch")) << log.Text();
  EXPECT_NE(text.find(R"("eHDRMode":0,)"), std::string::npos) << text;
}

}  // namespace
