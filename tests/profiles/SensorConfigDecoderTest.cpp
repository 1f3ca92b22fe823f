// The sensor-configuration decoder on images made here: every field of the
// maps cut out and converted as the cameras read their registers, the
// document's fixed members and order, and the images it refuses.
#include <gtest/gtest.h>
#include <orvanesdk/OxProfiles.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using Registers = std::vector<std::pair<uint16_t, uint16_t>>;

// The 35-byte head naming `device`, then one record per register.
std::string Image(const std::string& device, const Registers& registers) {
  // The 35-byte head is zero-filled. The device name starts at offset 0 and the fixed version text
  // at offset 20.
  std::string image(35, '\0');
  image.replace(0, device.size(), device);
  image.replace(20, 6, "26.3.1");
  for (const auto& [address, value] : registers) {
    // Each record takes 4 bytes: the address low byte first, then the value high byte first.
    // {0x3124, 0x0010} becomes 24 31 00 10.
    image += static_cast<char>(address & 0xFF);
    image += static_cast<char>(address >> 8);
    image += static_cast<char>(value >> 8);
    image += static_cast<char>(value & 0xFF);
  }
  return image;
}

class SensorConfigDecoderTest : public ::testing::Test {
 protected:
  // The decoder reads its register maps from the source data directory. The 1 overwrites any value
  // already set in the environment.
  void SetUp() override { setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1); }

  // Decodes `image`; the document, or a null one when the decoder refused.
  rapidjson::Document Decode(const std::string& image) {
    rapidjson::Document document;
    const std::string json = folder.Path() + "/out.json";
    // A refused decode returns a default Document, which is not an object. Callers check IsObject
    // to tell a refusal from an empty result.
    if (OxDecodeSensorConfig(folder.Write("image.bin", image), json) != 0) return document;
    document.Parse(folder.Read("out.json").c_str());
    EXPECT_FALSE(document.HasParseError()) << folder.Read("out.json");
    return document;
  }

  // Member names separated by spaces, with a trailing one, so that order differences show in a
  // single string comparison.
  static std::string Names(const rapidjson::Value& object) {
    std::string names;
    for (const auto& member : object.GetObject())
      names += std::string(member.name.GetString()) + " ";
    return names;
  }

  TempDir folder;
  LogCapture log;
};

struct Field {
  const char* device;
  uint16_t address;
  uint16_t value;
  const char* group;
  const char* property;
  int expected;
};

TEST_F(SensorConfigDecoderTest, FieldsReadAsTheCamerasReadTheirRegisters) {
  // The same register can decode differently per device. 0x1000 reads as Brightness 0 on one
  // device and 10 on another. Word 0x180C splits into Year 0x18 = 24 and Month 0x0C = 12.
  // Throughput keeps the low 10 bits, so 0xFFFF gives 0x3FF.
  const Field fields[] = {
      {"QBS-AR0234", 0x3000, 0x180C, "CameraInfo", "Year", 24},
      {"QBS-AR0234", 0x3000, 0x180C, "CameraInfo", "Month", 12},
      {"QBS-AR0234", 0x313E, 0x1000, "ISPProfiles", "Brightness", 0},
      {"QBI-AR1335", 0x7000, 0x1000, "ISPProfiles", "Brightness", 10},
      {"QBI-AR1335", 0x7000, 0x8000, "ISPProfiles", "Brightness", -80},
      {"QBS-AR0234", 0x3130, 0x0F80, "ISPProfiles", "BacklightCompensation", 5},
      {"QBS-AR0234", 0x3130, 0x8000, "ISPProfiles", "BacklightCompensation", 1130},
      {"QBS-AR0234", 0x3130, 0x8100, "ISPProfiles", "BacklightCompensation", -1420},
      // The AP1302's signed 8.8: -1.5 is 0xFE80.
      {"QBI-AR1335", 0x501A, 0xFE80, "ISPProfiles", "BacklightCompensation", -15},
      {"QBI-AR1335", 0x501A, 0x0F00, "ISPProfiles", "BacklightCompensation", 150},
      {"QBS-AR0234", 0x3168, 0x0180, "ISPProfiles", "Zoom", 15},
      {"QBS-AR0234", 0x3150, 0x2333, "ISPProfiles", "Gamma", 22},
      // Contrast 4.0 with the controller's offset 5 fills the word's top bit.
      {"QBS-AR0234", 0x3144, 0x9000, "ISPProfiles", "Contrast", 40},
      {"QBS-AR0234", 0x3144, 0x0000, "ISPProfiles", "Contrast", -50},
      {"QBS-AR0234", 0x3116, 12, "ISPProfiles", "ExposureMode", 1},
      {"QBS-AR0234", 0x3116, 5, "ISPProfiles", "ExposureMode", 5},
      // The flicker word is read whole.
      {"QBS-AR0234", 0x317C, 0x3C01, "ISPProfiles", "FlickMode", 2},
      {"QBS-AR0234", 0x317C, 0x3201, "ISPProfiles", "FlickMode", 1},
      {"QBS-AR0234", 0x3164, 0x000F, "ISPProfiles", "SpecialEffectMode", 4},
      {"QBS-AR0234", 0x3124, 0x0010, "ISPProfiles", "ExposureGain", 16},
      {"QBI-AR1335", 0x5006, 0x1000, "ISPProfiles", "ExposureGain", 16},
      {"QBI-AR1335", 0x6132, 0xFFFF, "CameraProfile", "Throughput", 0x3FF},
      {"QBI-AR1335", 0x100C, 0x0006, "ISPProfiles", "FlipMode", 6},
  };
  for (const Field& f : fields) {
    // Each field is decoded from an image holding only its own register, so no other register can
    // shape the result.
    const auto document = Decode(Image(f.device, {{f.address, f.value}}));
    ASSERT_TRUE(document.IsObject()) << log.Text();
    ASSERT_TRUE(document.HasMember(f.group)) << f.property;
    const auto& group = document[f.group];
    ASSERT_TRUE(group.HasMember(f.property)) << f.property << " of " << f.device;
    EXPECT_EQ(group[f.property].GetInt(), f.expected)
        << f.property << " 0x" << std::hex << f.value << " of " << f.device;
  }
}

TEST_F(SensorConfigDecoderTest, TextsOfTheModesAndTheHeader) {
  // Header values come out as text with their own formatting, while the pixel format is a name. A
  // code with no known name decodes as "NONE".
  const auto document = Decode(Image("ZEPS-AR0234", {{0x3104, 80},
                                                     {0x4000, 0x0380},
                                                     {0x4002, 0x0000},
                                                     {0x4064, 0x0034},
                                                     {0x4066, 0x1201},
                                                     {0x4068, 0x0500},
                                                     {0x406C, 0x0018},
                                                     {0x406E, 0x0509},
                                                     {0x4070, 0x0D07},
                                                     {0x4072, 0x0000},
                                                     {0x4100, 0x0255}}));
  ASSERT_TRUE(document.IsObject()) << log.Text();
  EXPECT_STREQ(document["CameraProfile"]["PixelFormat"].GetString(), "UYVY");
  const auto& header = document["ISPHeader"];
  EXPECT_EQ(header["HeaderVersion"].GetInt(), 3);
  EXPECT_EQ(header["ContentOffset"].GetInt(), 0x80);
  EXPECT_STREQ(header["FixChecksum"].GetString(), "0x1234");
  EXPECT_STREQ(header["HQFWVersion"].GetString(), "1.5");
  EXPECT_STREQ(header["BuildDate"].GetString(), "24-05-09 13:07:00");
  EXPECT_STREQ(header["ProfileCheck"].GetString(), "0x02");
  EXPECT_STREQ(Decode(Image("QBS", {{0x3104, 2}}))["CameraProfile"]["PixelFormat"].GetString(),
               "NONE");
}

TEST_F(SensorConfigDecoderTest, LaterRecordOfARegisterWins) {
  // Two records for the same register: the later value, 0x20, replaces the earlier 0x10.
  const auto document = Decode(Image("QBS-AR0234", {{0x3124, 0x0010}, {0x3124, 0x0020}}));
  EXPECT_EQ(document["ISPProfiles"]["ExposureGain"].GetInt(), 0x20);
}

TEST_F(SensorConfigDecoderTest, FieldWithoutAllItsRegistersIsLeftOut) {
  // ExposureTime needs both 0x3118 and 0x311A, and only the first is given, so the member is
  // dropped. ExposureMaxTime has both halves, 0 and 5, and reads 5.
  const auto document = Decode(Image("QBS-AR0234", {{0x3118, 0x0001}, {0x3110, 0}, {0x3112, 5}}));
  const auto& isp = document["ISPProfiles"];
  EXPECT_FALSE(isp.HasMember("ExposureTime")) << "0x311A is missing";
  EXPECT_EQ(isp["ExposureMaxTime"].GetInt(), 5);
  EXPECT_EQ(Names(isp), "ExposureMaxTime ");
}

TEST_F(SensorConfigDecoderTest, MembersFollowTheRegisterAddresses) {
  Registers all;
  // A zero is placed at every even address of the three mapped ranges, so every field whose
  // registers lie in them is emitted.
  for (uint16_t address = 0x3000; address <= 0x300A; address += 2) all.push_back({address, 0});
  for (uint16_t address = 0x3100; address <= 0x318E; address += 2) all.push_back({address, 0});
  for (uint16_t address = 0x4000; address <= 0x414E; address += 2) all.push_back({address, 0});
  const auto document = Decode(Image("QBM-AR0821", all));
  EXPECT_EQ(Names(document),
            "CameraInfo CameraProfile ISPProfiles MIPIFreq ISPHeader UVCProfiles ProfileName "
            "ProductName GenerateDate ControlMode ProfileVersion ");
  EXPECT_EQ(Names(document["ISPProfiles"]),
            "ExposureMinTime ExposureMaxTime ExposureMode ExposureTime ExposureGain "
            "BacklightCompensation WhiteBalanceMode WhiteBalanceTemperature Brightness Contrast "
            "Saturation Gamma Denoise Sharpness FlipMode SpecialEffectMode Zoom Pan Tilt "
            "FlickMode JpegQual ");
  EXPECT_EQ(Names(document["UVCProfiles"]),
            "ExposureTime ExposureGain ExposureMode WhiteBalanceMode WhiteBalanceTemperature "
            "Brightness Contrast Hue Gamma Saturation Sharpness Zoom Pan Tilt "
            "BacklightCompensation ");
  EXPECT_STREQ(document["ProductName"].GetString(), "QBM-AR0821");
  EXPECT_STREQ(document["ProfileName"].GetString(), "SensorConfig");
}

TEST_F(SensorConfigDecoderTest, ImagesOfNoKnownProductHoldTheFixedMembers) {
  // An unknown device name, an empty name, and a 20-character name with three stray bytes all give
  // only the fixed members. The stray bytes are too few for a 4-byte record and are dropped with a
  // warning.
  for (const std::string& image :
       {Image("webcam", {{0x3000, 0x180C}}), Image("", {}),
        Image(std::string(20, 'Q'), {}) + std::string("\x01\x30\x00", 3)}) {
    const auto document = Decode(image);
    ASSERT_TRUE(document.IsObject()) << log.Text();
    EXPECT_EQ(Names(document),
              "UVCProfiles ProfileName ProductName GenerateDate ControlMode ProfileVersion ");
  }
  EXPECT_TRUE(log.Contains("ends inside a register record: its last 3 bytes are left out"));
}

TEST_F(SensorConfigDecoderTest, RefusalsSayWhy) {
  // A missing input file is refused, but the output file is still created, empty.
  EXPECT_EQ(OxDecodeSensorConfig(folder.Path() + "/missing.bin", folder.Path() + "/out.json"), -1);
  EXPECT_TRUE(log.Contains("Fail to read the sensor binary config file."));
  EXPECT_EQ(folder.Read("out.json"), "") << "the JSON file is created all the same";

  const std::string image = folder.Write("image.bin", Image("QBS", {}));
  // An empty output path cannot be written, so the decode is refused even though the image is
  // fine.
  EXPECT_EQ(OxDecodeSensorConfig(image, ""), -1);
  EXPECT_TRUE(log.Contains("Fail to write the json file."));

  // 30 bytes is shorter than the 35-byte head, so the image is refused and the log gives both
  // sizes.
  const std::string shortImage = folder.Write("short.bin", Image("QBS", {}).substr(0, 30));
  EXPECT_EQ(OxDecodeSensorConfig(shortImage, folder.Path() + "/out.json"), -1);
  EXPECT_TRUE(log.Contains("is too short: 30 bytes, its head alone takes 35")) << log.Text();
}

}  // namespace
