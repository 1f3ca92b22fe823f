// Board, kernel generation and capture media device of virtual boards.
#include <gtest/gtest.h>
#include <orvanesdk/OxMedia.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/LogCapture.h"
#include "virtual/VirtualPlatform.h"

namespace {

using ox::virt::VirtualPlatform;

// The device-tree compatible property, a run of NUL-terminated strings, and the running kernel's
// release text.
const char kCompatible[] = "/sys/firmware/devicetree/base/compatible";
const char kOsRelease[] = "/proc/sys/kernel/osrelease";

// A board with nothing but `path` holding `content`.
void InstallBoardWithFile(const char* path, const std::string& content) {
  auto board = std::make_unique<VirtualPlatform>();
  const std::string file = path;
  // AddFile needs the parent directory, which substr takes as everything before the last slash; an
  // ASSERT in a void helper returns only from the helper, not from the test.
  ASSERT_EQ(board->AddDirectory(file.substr(0, file.rfind('/'))), 0);
  ASSERT_EQ(board->AddFile(path, content), 0);
  // Install takes ownership of the board, and calls such as GetPlatform read through it
  // afterwards.
  ox::platform::Install(std::move(board));
}

struct CompatibleCase {
  const char* what;
  std::string property;
  int platform;
};

// Googletest prints a parameter with this PrintTo, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const CompatibleCase& c, std::ostream* out) {
  *out << c.what;
}

class GetPlatformTest : public testing::TestWithParam<CompatibleCase> {};

TEST_P(GetPlatformTest, SearchesEveryStringOfTheProperty) {
  InstallBoardWithFile(kCompatible, GetParam().property);
  EXPECT_EQ(GetPlatform(), GetParam().platform);
}

using namespace std::string_literals;

// The s suffix makes std::string literals, so the embedded NULs stay part of the property instead
// of ending it; the name generator uses each what as the test name, so those must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Properties, GetPlatformTest,
    testing::Values(
        CompatibleCase{"Imx8mmEvk", "fsl,imx8mm-evk\0fsl,imx8mm\0"s, PLATFORM_IMX8MM},
        // imx8mm is tested before imx8mp.
        CompatibleCase{"Imx8mpAndImx8mm", "fsl,imx8mp-evk\0fsl,imx8mm\0"s, PLATFORM_IMX8MM},
        CompatibleCase{"Imx8mpInSecondString", "vendor,board\0fsl,imx8mp\0"s, PLATFORM_IMX8MP},
        CompatibleCase{"Imx8mq", "fsl,imx8mq-evk\0fsl,imx8mq\0"s, PLATFORM_IMX8MQ},
        CompatibleCase{"Imx93", "fsl,imx93-11x11-evk\0fsl,imx93\0"s, PLATFORM_IMX93},
        CompatibleCase{"Imx95WithoutNul", "fsl,imx95-19x19-evk"s, PLATFORM_IMX95},
        CompatibleCase{"Rpi5", "raspberrypi,5-model-b\0brcm,bcm2712\0"s, PLATFORM_RPI5},
        CompatibleCase{"Rpi4", "raspberrypi,4-model-b\0brcm,bcm2711\0"s, PLATFORM_RPI4},
        CompatibleCase{"RpiComputeModule", "raspberrypi,4-compute-module\0brcm,bcm2711\0"s,
                       PLATFORM_OTHER},
        CompatibleCase{"Jetson", "nvidia,p3768-0000+p3767-0005\0nvidia,tegra234\0"s,
                       PLATFORM_OTHER},
        // A newline is no end of the property: the string after it counts.
        CompatibleCase{"EmbeddedNewline", "vendor,board\nrev-b\0fsl,imx93\0"s, PLATFORM_IMX93},
        CompatibleCase{"Empty", ""s, PLATFORM_OTHER}),
    [](const testing::TestParamInfo<CompatibleCase>& info) { return info.param.what; });

// A board with no compatible file at all is PLATFORM_OTHER, the same as the empty property.
TEST(GetPlatformTest, BoardWithoutDeviceTreeIsOther) {
  ox::platform::Install(std::make_unique<VirtualPlatform>());
  EXPECT_EQ(GetPlatform(), PLATFORM_OTHER);
}

struct ReleaseCase {
  const char* what;
  std::string release;
  bool from66;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) {
  *out << c.what;
}

class KernelGenerationTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelGenerationTest, ComparesMajorAndMinor) {
  InstallBoardWithFile(kOsRelease, GetParam().release);
  // A release counts from 6.6 when the major is above 6, or is 6 with a minor of at least 6:
  // 6.5.99 is below, 7.1 and 10.0 are above, and the minor of 6.12-rc3 reads as 12.
  EXPECT_EQ(IsKernel66OrLater(), GetParam().from66);
}

// A release that does not yield both numbers, including a major too large for an integer, answers
// false.
INSTANTIATE_TEST_SUITE_P(
    Releases, KernelGenerationTest,
    testing::Values(ReleaseCase{"Six6", "6.6.0\n", true}, ReleaseCase{"Six5", "6.5.99\n", false},
                    ReleaseCase{"Seven1", "7.1\n", true}, ReleaseCase{"Ten0", "10.0\n", true},
                    ReleaseCase{"Tegra", "5.15.148-tegra\n", false},
                    ReleaseCase{"Imx", "6.6.23-lts-next-g1d5c8a6a7c2e\n", true},
                    ReleaseCase{"MinorWithSuffix", "6.12-rc3\n", true},
                    // Not settled by the release: a safe no, never an exception.
                    ReleaseCase{"Empty", "", false}, ReleaseCase{"MajorOnly", "6\n", false},
                    ReleaseCase{"NotNumbers", "linux.next\n", false},
                    ReleaseCase{"Overflowing", "99999999999999999999.1\n", false}),
    [](const testing::TestParamInfo<ReleaseCase>& info) { return info.param.what; });

TEST(GetKernelVersionTest, FirstLineOfTheRelease) {
  // The release is read up to its first newline; the second line and the newline are dropped.
  InstallBoardWithFile(kOsRelease, "6.6.52-tegra\nsecond line\n");
  EXPECT_EQ(GetKernelVersion(), "6.6.52-tegra");
}

TEST(GetKernelVersionTest, MissingOrEmptyReleaseIsLoggedAndEmpty) {
  ox::platform::Install(std::make_unique<VirtualPlatform>());
  {
    // With no release file the call returns an empty string and logs an open failure, which Logged
    // checks by level, function and message.
    LogCapture log;
    EXPECT_EQ(GetKernelVersion(), "");
    EXPECT_TRUE(log.Logged("error", "GetKernelVersion", "Failed to open kernel version file"))
        << log.Text();
  }
}

TEST(GetKernelVersionTest, EmptyReleaseFileIsAReadFailure) {
  // A file that exists but is empty logs a read failure, not the missing file's open failure, and
  // still gives an empty string.
  InstallBoardWithFile(kOsRelease, "");
  LogCapture log;
  EXPECT_EQ(GetKernelVersion(), "");
  EXPECT_TRUE(log.Logged("error", "GetKernelVersion", "Failed to read kernel version"))
      << log.Text();
}

}  // namespace
