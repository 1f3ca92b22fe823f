// oxcam header: the boot-data header of an image file, and why there is none.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/RunOxcam.h"

namespace {

struct Unreadable {
  std::string file;
  int status;
  std::string error;  // all of standard error
};

void PrintTo(const Unreadable& file, std::ostream* out) {
  *out << file.file;
}

class OxcamHeaderRefusal : public ::testing::TestWithParam<Unreadable> {};

TEST_P(OxcamHeaderRefusal, SaysWhyInOneLine) {
  const OxcamRun run = RunOxcam({"header", GetParam().file});
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OxcamHeaderRefusal,
    ::testing::Values(
        Unreadable{"/nonexistent", 3,
                   "oxcam: cannot open /nonexistent: No such file or directory\n"},
        Unreadable{"/", 1, "oxcam: cannot read /: Is a directory\n"},
        Unreadable{ORVANESDK_SOURCE_DATA_DIR "/OxConfig.conf", 1,
                   "oxcam: no boot-data header of version 3 or 2 in " ORVANESDK_SOURCE_DATA_DIR
                   "/OxConfig.conf\n"}));

}  // namespace
