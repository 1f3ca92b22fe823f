/*
 * Checks ImageSensor's register model. The chip id at 0x3000 and customer id at 0x31FE answer the
 * settings and ignore writes; other registers read back what was written, read 0 when never
 * written, and clear at PowerUp. Fuse words appear only when 0x304C selects the record with 0x0100
 * and then 0x304A receives 0x0210, in that order. Where they appear, at 0x34C0 or 0x3800, depends
 * on the configured chip id, not on the id the sensor answers.
 */
#include "virtual/modules/ImageSensor.h"

#include <gtest/gtest.h>

#include <string>

namespace ox::virt {
namespace {

// Baseline settings shared by every test; the fuse bytes come in equal pairs, so each 16-bit word
// reads as 0x1111, 0x2222 and so on.
SensorSettings Ar0821() {
  SensorSettings settings;
  settings.sid = 0x6C;
  settings.chipId = 0x2557;
  settings.customerId = 0x0432;
  settings.fuseId = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44,
                     0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88};
  return settings;
}

// The eight fuse words from `base` as a host turns them into the ID's
// text: the highest word first.
std::string FuseText(const ImageSensor& sensor, uint16_t base) {
  std::string text;
  char word[8];
  // Going from i = 7 down reads base + 14 first; with these settings that word is 0x1111 and base
  // itself holds 0x8888.
  for (int i = 7; i >= 0; --i) {
    // The buffer fits four hex digits and the terminator; the uint16_t result is promoted to int
    // for %04X.
    std::snprintf(word, sizeof word, "%04X", sensor.Read(static_cast<uint16_t>(base + 2 * i)));
    text += word;
  }
  return text;
}

TEST(ImageSensor, AnswersItsIdsAndKeepsThemReadOnly) {
  ImageSensor sensor(Ar0821());
  EXPECT_EQ(sensor.Read(0x3000), 0x2557);
  EXPECT_EQ(sensor.Read(0x31FE), 0x0432);
  sensor.Write(0x3000, 0x1234);
  sensor.Write(0x31FE, 0x1234);
  EXPECT_EQ(sensor.Read(0x3000), 0x2557);
  EXPECT_EQ(sensor.Read(0x31FE), 0x0432);

  sensor.Write(0x3040, 0x4000);
  EXPECT_EQ(sensor.Read(0x3040), 0x4000);
  EXPECT_EQ(sensor.Read(0x3042), 0x0000) << "never written";
  sensor.PowerUp();
  EXPECT_EQ(sensor.Read(0x3040), 0x0000) << "registers start again at power-up";
}

struct FuseCase {
  const char* name;
  uint16_t chipId;
  uint16_t base;       // where the part keeps its fuse words
  uint16_t elsewhere;  // the other family's base, which holds nothing
};

class FuseReadOut : public testing::TestWithParam<FuseCase> {};

TEST_P(FuseReadOut, OnlyAfterTheIdRecordIsSelectedAndThenRead) {
  SensorSettings settings = Ar0821();
  settings.chipId = GetParam().chipId;
  ImageSensor sensor(settings);
  const uint16_t base = GetParam().base;
  // Before any read command, all eight words read zero.
  EXPECT_EQ(FuseText(sensor, base), std::string(32, '0')) << "nothing read out yet";

  // The read command before the record is selected reads nothing, and
  // selecting the record afterwards does not read it either.
  sensor.Write(0x304A, 0x0210);
  // Selecting after the read command does not trigger a read, so only a later 0x0210 write fetches
  // the words.
  sensor.Write(0x304C, 0x0100);
  // In the expectations, 0x0020 marks the read as done and 0x0040 as successful.
  EXPECT_EQ(sensor.Read(0x304A) & 0x0060, 0x0020) << "done, not successful";
  EXPECT_EQ(FuseText(sensor, base), std::string(32, '0'));

  sensor.Write(0x304A, 0x0210);
  EXPECT_EQ(sensor.Read(0x304A) & 0x0060, 0x0060) << "done and successful";
  EXPECT_EQ(FuseText(sensor, base), "11112222333344445555666677778888");
  EXPECT_EQ(sensor.Read(base), 0x8888) << "the lowest word holds the ID's last two bytes";
  // The other family's block stays empty, so the chip id picks exactly one base.
  EXPECT_EQ(FuseText(sensor, GetParam().elsewhere), std::string(32, '0'));

  sensor.PowerUp();
  // PowerUp drops the read-out along with the other writable registers.
  EXPECT_EQ(FuseText(sensor, base), std::string(32, '0')) << "read out again after power-up";
}

INSTANTIATE_TEST_SUITE_P(Sensors, FuseReadOut,
                         testing::Values(FuseCase{"AR0821", 0x2557, 0x34C0, 0x3800},
                                         FuseCase{"AR0822", 0x0F56, 0x34C0, 0x3800},
                                         FuseCase{"AR0234", 0x0A56, 0x3800, 0x34C0},
                                         FuseCase{"AR1335", 0x0153, 0x3800, 0x34C0}),
                         [](const testing::TestParamInfo<FuseCase>& info) {
                           // The part name becomes the test name, so each case shows as, for
                           // example, Sensors/FuseReadOut.OnlyAfter.../AR0821.
                           return std::string(info.param.name);
                         });

TEST(ImageSensor, WrongChipIdFaultKeepsTheFuseWordsOfTheRealPart) {
  SensorSettings settings = Ar0821();
  // answeredChipId changes only what 0x3000 reports; chipId still decides the fuse layout.
  settings.answeredChipId = 0x0A56;
  ImageSensor sensor(settings);
  EXPECT_EQ(sensor.Read(0x3000), 0x0A56);
  sensor.Write(0x304C, 0x0100);
  sensor.Write(0x304A, 0x0210);
  // The words land at 0x34C0, the base of the configured 0x2557 part, while 0x0A56 belongs to a
  // 0x3800 part in the table above.
  EXPECT_EQ(FuseText(sensor, 0x34C0), "11112222333344445555666677778888");
  EXPECT_EQ(FuseText(sensor, 0x3800), std::string(32, '0'))
      << "a host that trusts the chip id reads the wrong block";
}

}  // namespace
}  // namespace ox::virt
