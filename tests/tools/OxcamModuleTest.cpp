// oxcam's module commands on the built-in board with a state folder, so that
// what one run writes to the module's flash is what the next run reads:
// upgrade-sensor's progress (plain lines, JSON lines), firmware, intrinsics
// set and write, and the files and arguments they refuse.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cHost.h"

namespace {

// Exercises oxcam's module commands as separate processes that share one state folder per test, so
// flash contents written by one run are read by the next. Tests upgrade firmware through a video
// node, a subdevice or a bare bus address, then read the firmware and boot data back, set and
// write intrinsics, and check refusals with their exit statuses and messages. One test reopens a
// board file in process through the virtual board library and reads the module's registers over
// its I2C host directly. kSample is the firmware image that most tests upgrade with.
const std::string kSample =
    std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/qbs-ti-firmware-24.12.01.02.bin";

// Fixture whose Run puts the state folder in front, so every call within one test sees what
// earlier calls left on the virtual devices.
class OxcamModule : public testing::Test {
 protected:
  OxcamRun Run(std::vector<std::string> arguments) {
    // The state option is placed first, ahead of the subcommand and its arguments, before the
    // whole list passes through OnVirtualBoard.
    arguments.insert(arguments.begin(), {"--state", state.Path()});
    return RunOxcam(OnVirtualBoard(arguments));
  }

  // Splits output into lines without their newlines. A trailing newline adds no empty last line,
  // and empty text gives an empty vector.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  // gtest builds a new fixture for each test, so runs within one test share device state but tests
  // do not share it with each other.
  TempDir state;
};

TEST_F(OxcamModule, UpgradeShowsItsProgressAndTheNextRunSeesTheNewVersion) {
  const OxcamRun upgrade = Run({"upgrade-sensor", "/dev/video2", kSample});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  const auto lines = Lines(upgrade.out);
  // At least two progress lines are needed, plus the summary line that follows them.
  ASSERT_GE(lines.size(), 3U);
  // Not a terminal: one percentage a line, rising to 100.
  int last = -1;
  // Every line except the last is a progress line. std::stoi reads the leading digits and stops at
  // '%', so "42%" gives 42, and each value must exceed the one before.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(lines[i].back(), '%') << lines[i];
    const int percentage = std::stoi(lines[i]);
    EXPECT_GT(percentage, last);
    last = percentage;
  }
  // last stays at -1 if no progress line was read, so this also fails when the output has no
  // progress at all.
  EXPECT_EQ(last, 100);
  EXPECT_EQ(lines.back(), "Upgraded /dev/video2: module firmware 24.12.01.02");

  const OxcamRun firmware = Run({"firmware", "/dev/video2"});
  EXPECT_EQ(firmware.status, 0) << firmware.err;
  EXPECT_EQ(firmware.out,
            "Module firmware: 24.12.01.02\n"
            "Microcontroller: TI\n"
            "Bridge firmware: 24.07.03.01\n"
            "Header version:  3\n");
  // The version now allows the automatic-gain exposure mode.
  EXPECT_EQ(Run({"set", "/dev/video2", "isp-exposure-mode", "2"}).status, 0);
}

// A QBI camera's upgrade writes the ISP's boot data: the next run reads the
// new header from the EEPROM, and the ISP boots from it.
TEST_F(OxcamModule, QbiUpgradeRewritesTheBootDataThatTheNextRunReads) {
  const std::string sample = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/bootdata-v3.bin";
  const OxcamRun before = Run({"info", "/dev/video4"});
  ASSERT_EQ(before.status, 0) << before.err;
  // The sample's product name must be absent before the upgrade, so finding it afterwards shows
  // that the write reached the EEPROM.
  EXPECT_EQ(before.out.find("QBS-AR0234 sample"), std::string::npos);

  const OxcamRun upgrade = Run({"upgrade-sensor", "/dev/video4", sample});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  // A boot-data upgrade reports a single 100% line rather than a rising series.
  EXPECT_EQ(
      Lines(upgrade.out),
      (std::vector<std::string>{"100%", "Upgraded /dev/video4: boot-data firmware 01.07.33.00"}));

  const OxcamRun after = Run({"info", "/dev/video4"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find("QBS-AR0234 sample"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("1.7"), std::string::npos) << after.out;
  const OxcamRun check = Run({"check-product", "/dev/video4"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "Product:    ZEPI-AR1335\nColor type: C\n");

  // Larger than the EEPROM: refused before anything is erased.
  TempDir files;
  // 0x20001 bytes, that is 131073, all 0x03. Write returns the path of the new file.
  const std::string huge = files.Write("huge.bin", std::string(0x20001, '\x03'));
  const OxcamRun refused = Run({"upgrade-sensor", "/dev/video4", huge});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot upgrade the boot data of /dev/video4 (error -2)"),
            std::string::npos)
      << refused.err;
  // The sample's product name is still shown, so the refused upgrade left the earlier boot data in
  // place.
  EXPECT_NE(Run({"info", "/dev/video4"}).out.find("QBS-AR0234 sample"), std::string::npos);
}

TEST_F(OxcamModule, AModuleOnlyOnItsBusIsUpgradedThroughItsSubdeviceOrItsAddress) {
  // A module reachable only on bus 3 can be named in two ways: by its subdevice, or by its address
  // together with a hook command.
  const std::vector<std::vector<std::string>> targets = {
      {"--subdev", "/dev/v4l-subdev0"}, {"--address", "0x48", "--hook", "gpioset gpiochip0 12=1"}};
  for (const auto& target : targets) {
    // target[1] is the subdevice path or the address, so it names the failing variant in the
    // trace.
    SCOPED_TRACE(target[1]);
    std::vector<std::string> arguments = {"upgrade-sensor", "--i2c", "3"};
    arguments.insert(arguments.end(), target.begin(), target.end());
    arguments.push_back(kSample);
    const OxcamRun upgrade = Run(arguments);
    ASSERT_EQ(upgrade.status, 0) << upgrade.err;
    const auto lines = Lines(upgrade.out);
    ASSERT_GE(lines.size(), 2U);
    // The line before the last is the final progress line, and the last line is the summary.
    EXPECT_EQ(lines[lines.size() - 2], "100%");
    EXPECT_EQ(lines.back().rfind("Upgraded the module on /dev/i2c-3", 0), 0u) << lines.back();
  }
  struct Refused {
    std::vector<std::string> arguments;
    int status;
  };
  // The first five cases each break an argument rule and end with 64: no target, a target plus a
  // video node, 0x480 (too large for an I2C address), both targets at once, and an address without
  // a bus. The last case is well formed but pairs bus 4 with bus 3's subdevice, and it fails with
  // 1.
  const Refused refused[] = {
      {{"upgrade-sensor", "--i2c", "3", kSample}, 64},  // neither
      {{"upgrade-sensor", "--i2c", "3", "--address", "0x48", "/dev/video2", kSample}, 64},
      {{"upgrade-sensor", "--i2c", "3", "--address", "0x480", kSample}, 64},
      {{"upgrade-sensor", "--i2c", "3", "--address", "0x48", "--subdev", "/dev/v4l-subdev0",
        kSample},
       64},
      {{"upgrade-sensor", "--address", "0x48", kSample}, 64},  // no bus
      {{"upgrade-sensor", "--i2c", "4", "--subdev", "/dev/v4l-subdev0", kSample}, 1},
  };
  for (const Refused& r : refused) {
    // Every case has a fourth argument, so index 3 labels the failing case.
    EXPECT_EQ(Run(r.arguments).status, r.status) << r.arguments[3];
  }
}

TEST_F(OxcamModule, UpgradeWithJsonPrintsOneObjectALine) {
  const OxcamRun upgrade = Run({"--json", "upgrade-sensor", "/dev/video2", kSample});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  const auto lines = Lines(upgrade.out);
  ASSERT_GE(lines.size(), 2U);
  // Each line must parse as JSON on its own. Every line before the last carries an integer
  // progress, and the last line is the result object.
  for (size_t i = 0; i < lines.size(); ++i) {
    rapidjson::Document line;
    ASSERT_FALSE(line.Parse(lines[i].c_str()).HasParseError()) << lines[i];
    if (i + 1 < lines.size()) {
      EXPECT_TRUE(line["progress"].IsInt()) << lines[i];
    } else {
      EXPECT_STREQ(line["path"].GetString(), "/dev/video2");
      EXPECT_STREQ(line["module_firmware"].GetString(), "24.12.01.02");
    }
  }
}

TEST_F(OxcamModule, IntrinsicsSetAndWriteAreWhatTheNextRunReads) {
  // Only width and focal_length_x change. The other fields keep what the module already stored.
  ASSERT_EQ(Run({"intrinsics", "/dev/video2", "set", "width=1280", "focal_length_x=900.5"}).status,
            0);
  const OxcamRun get = Run({"--json", "intrinsics", "/dev/video2"});
  ASSERT_EQ(get.status, 0) << get.err;
  rapidjson::Document read;
  ASSERT_FALSE(read.Parse(get.out.c_str()).HasParseError()) << get.out;
  EXPECT_EQ(read["width"].GetInt(), 1280);
  EXPECT_EQ(read["height"].GetInt(), 1200);  // untouched
  EXPECT_DOUBLE_EQ(read["focal_length_x"].GetDouble(), 900.5);

  // The sample image carries the factory calibration.
  const OxcamRun write = Run({"--json", "intrinsics", "/dev/video2", "write", kSample});
  ASSERT_EQ(write.status, 0) << write.err;
  ASSERT_FALSE(read.Parse(write.out.c_str()).HasParseError()) << write.out;
  // write replaces the intrinsics with those in the image, so the width set above to 1280 now
  // reads 1920.
  EXPECT_EQ(read["width"].GetInt(), 1920);
}

// The template of a board whose module nothing but its bus knows: the hook
// raises the loader line, the module's NXP loader takes the image, and the
// next process finds the new firmware running at the module's address.
TEST_F(OxcamModule, BareModuleIsUpgradedOverItsBusAlone) {
  // This board is not the one OnVirtualBoard picks, so the run passes --virtual= and the state
  // folder itself.
  const std::string board = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/bare-i2c.yaml";
  const std::string image =
      std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/qbm-nxp-firmware-24.12.01.02.bin";
  const OxcamRun upgrade =
      RunOxcam({"--virtual=" + board, "--state", state.Path(), "upgrade-sensor", "--i2c", "2",
                "--address", "0x48", "--hook", "gpioset gpiochip1 3=1", image});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  const auto lines = Lines(upgrade.out);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "100%");
  EXPECT_EQ(lines.back().rfind("Upgraded the module on /dev/i2c-2", 0), 0u) << lines.back();

  std::string error;
  // A board loaded anew from the same file and state folder stands in for the next process; it
  // sees only what the upgrade stored.
  auto next = ox::virt::LoadBoardFile(board, error, ox::virt::BoardOptions{state.Path()});
  ASSERT_TRUE(next) << error;
  ox::virt::I2cHost host(*next, "/dev/i2c-2");
  std::vector<uint8_t> version(4);
  // Reads four bytes at register 0x3000 of address 0x48. The version bytes 24, 12, 1, 2 match the
  // image's 24.12.01.02.
  ASSERT_EQ(host.Read(0x48, 0x3000, version), 2);
  EXPECT_EQ(version, (std::vector<uint8_t>{24, 12, 1, 2}));
}

TEST_F(OxcamModule, RefusedArgumentsAndFiles) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  // In these cases 64 goes with malformed arguments, 3 with a file that cannot be opened, and 1
  // with a file or camera the command rejects.
  const Case cases[] = {
      {{"intrinsics", "/dev/video2", "set", "focal=1"}, 64, "unknown intrinsics field 'focal'"},
      {{"intrinsics", "/dev/video2", "set", "width=70000"}, 64, "width takes a whole number"},
      {{"intrinsics", "/dev/video2", "set"}, 64, "intrinsics set takes KEY=VALUE pairs"},
      {{"intrinsics", "/dev/video2", "get", "x"}, 64, "intrinsics get takes no arguments"},
      {{"upgrade-sensor", "/dev/video2", "/nonexistent/image.bin"}, 3, "cannot open"},
      {{"upgrade-sensor", "/dev/video2", ORVANESDK_SOURCE_DATA_DIR "/OxConfig.conf"},
       1,
       "cannot upgrade the module firmware of /dev/video2 (error -2)"},
      {{"product-info", "/dev/video0", kSample}, 1, "is not one of the maker's cameras"},
  };
  for (const Case& c : cases) {
    const OxcamRun run = Run(c.arguments);
    // The first and last arguments name the subcommand and the value or file under test.
    EXPECT_EQ(run.status, c.status) << c.arguments[0] << " " << c.arguments.back() << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
