// Replacing a caller's file: all of the new content or the old file, never
// a cut one, and nothing left beside it.
#include "platform/FileReplacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

using ox::platform::FileReplacement;
using ox::platform::ReplaceFile;

// directory_iterator leaves out "." and "..", so the count is only the real entries; a temporary
// file left beside the target shows up as an extra one.
size_t EntriesOf(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

TEST(FileReplacementTest, WritesANewFileAndReplacesAnOldOne) {
  TempDir dir;
  const std::string path = dir.Path() + "/out.bin";
  ASSERT_EQ(ReplaceFile(path, "first", 5), FileReplacement::Done);
  EXPECT_EQ(dir.Read("out.bin"), "first");
  ASSERT_EQ(ReplaceFile(path, "2nd", 3), FileReplacement::Done);
  EXPECT_EQ(dir.Read("out.bin"), "2nd");
  // A single entry after two replacements means nothing was left beside the target.
  EXPECT_EQ(EntriesOf(dir.Path()), 1u);
}

TEST(FileReplacementTest, AWriteThatFailsLeavesTheOldFileAndNoPartialOne) {
  TempDir dir;
  const std::string path = dir.Path() + "/out.bin";
  ASSERT_EQ(ReplaceFile(path, "good content", 12), FileReplacement::Done);
  const std::string large(64 * 1024, 'x');
  {
    // Inside this scope the 64 KiB write is expected to fail with CannotWrite. The block ends the
    // limit before the old file is read back.
    FileSizeLimit limit(4096);
    EXPECT_EQ(ReplaceFile(path, large.data(), large.size()), FileReplacement::CannotWrite);
  }
  EXPECT_EQ(dir.Read("out.bin"), "good content");
  EXPECT_EQ(EntriesOf(dir.Path()), 1u);
}

TEST(FileReplacementTest, AMissingFolderIsNothingCreated) {
  TempDir dir;
  // A missing parent folder gives CannotCreate with errno set to ENOENT, and nothing appears in
  // the temporary folder.
  EXPECT_EQ(ReplaceFile(dir.Path() + "/missing/out.bin", "x", 1), FileReplacement::CannotCreate);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(EntriesOf(dir.Path()), 0u);
}

TEST(FileReplacementTest, ATargetThatIsAFolderStaysAndNothingIsLeftBeside) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() + "/out.bin");
  // A folder at the target path gives CannotWrite; the folder is still there, with nothing beside
  // it.
  EXPECT_EQ(ReplaceFile(dir.Path() + "/out.bin", "x", 1), FileReplacement::CannotWrite);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/out.bin"));
  EXPECT_EQ(EntriesOf(dir.Path()), 1u);
}

}  // namespace
