/*
 * Drives the library's logging end to end through its public entry points. HelloOrvaneSDK produces
 * info lines and OxOpen(nullptr) produces an error line. LogCapture collects what the console
 * sees, and orlog.log in a temporary folder is read back after an explicit flush. The tests cover
 * level filtering, an ignored unknown level, and OxSetLogFile rebuilding OxLogger::m_logger with
 * its level kept. They also check that the file is appended to, that it moves to another folder,
 * and that an unusable folder returns -1 and keeps the old logger. m_logger is a static member, so
 * every test shares it.
 */
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// A file that cannot be opened inserts nothing, so the result is an empty string rather than an
// error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Each search restarts one past the last match, so overlapping matches count: "aa" in "aaa"
  // gives 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A message at info level and one at error level, through the public API.
void LogInfoAndError() {
  HelloOrvaneSDK();
  // The null camera is refused with "[error] OxOpen: Invalid Camera Pointer".
  OxOpen(nullptr);
}

TEST(LoggingTest, GreetsWithTheVersionAtInfoLevel) {
  LogCapture log;
  HelloOrvaneSDK();
  EXPECT_EQ(log.Text(), "[info] Hello OrvaneSDK!\n[info] Version: 26.3.1\n");
}

TEST(LoggingTest, LevelFiltersMessages) {
  LogCapture log;
  // At error level the two info lines from HelloOrvaneSDK are dropped and only OxOpen's error is
  // kept.
  OxSetLogLevel(OX_LOG_LEVEL_ERROR);
  LogInfoAndError();
  EXPECT_EQ(log.Text(), "[error] OxOpen: Invalid Camera Pointer\n");

  // Cleared so the next expectation sees only what is logged after the level is switched off.
  log.Clear();
  OxSetLogLevel(OX_LOG_LEVEL_OFF);
  LogInfoAndError();
  EXPECT_EQ(log.Text(), "");
}

TEST(LoggingTest, UnknownLevelChangesNothingNowNorAfterRecreation) {
  TempDir dir;
  LogCapture log;
  OxSetLogLevel(OX_LOG_LEVEL_ERROR);
  // 7 is cast in past the enum's named values; the error level set just before must still hold
  // afterwards.
  OxSetLogLevel(static_cast<OX_LOG_LEVEL>(7));
  LogInfoAndError();
  EXPECT_EQ(log.Text(), "[error] OxOpen: Invalid Camera Pointer\n");

  // The new logger starts at info and 7 again changes nothing.
  ASSERT_EQ(OxSetLogFile(dir.Path()), 0);
  HelloOrvaneSDK();
  // The file sink may buffer, so the file is read only after a flush.
  OxLogger::m_logger->flush();
  // Exactly one greeting shows the new logger writes at info, so 7 did not change its level
  // either.
  EXPECT_EQ(Count(ReadFile(dir.Path() + "/orlog.log"), "Hello OrvaneSDK!"), 1u);
}

TEST(LoggingTest, LevelSurvivesTheLoggersRecreation) {
  TempDir dir;
  OxSetLogLevel(OX_LOG_LEVEL_TRACE);
  ASSERT_EQ(OxSetLogFile(dir.Path()), 0);
  // The trace level set before the logger was rebuilt carries over to the new one.
  EXPECT_EQ(OxLogger::m_logger->level(), spdlog::level::trace);
  OxLogger::m_logger->trace("a trace line");
  OxLogger::m_logger->flush();
  EXPECT_NE(ReadFile(dir.Path() + "/orlog.log").find("[trace] a trace line"), std::string::npos);
}

TEST(LoggingTest, LogFileInANewFolderAndConsoleGoOn) {
  TempDir dir;
  const std::string folder = dir.Path() + "/logs/today";
  // Neither "logs" nor "today" exists yet, so OxSetLogFile must create the nested folders.
  ASSERT_EQ(OxSetLogFile(folder), 0);
  LogCapture console;  // stands beside the console sink of the new logger
  LogInfoAndError();
  OxLogger::m_logger->flush();

  const std::string file = ReadFile(folder + "/orlog.log");
  // File lines carry a bracketed prefix before the level, hence the search starting at "] ".
  EXPECT_NE(file.find("] [info] Hello OrvaneSDK!\n"), std::string::npos) << file;
  EXPECT_NE(file.find("] [error] OxOpen: Invalid Camera Pointer\n"), std::string::npos) << file;
  EXPECT_TRUE(console.Contains("Hello OrvaneSDK!"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/test.tmp"));
  // Three sinks: the file, the console, and the capture attached after the rebuild.
  EXPECT_EQ(OxLogger::m_logger->sinks().size(), 3u);  // file, console, capture
}

TEST(LoggingTest, SecondCallWithTheSameFolderAppends) {
  TempDir dir;
  dir.Write("orlog.log", "earlier line\n");
  ASSERT_EQ(OxSetLogFile(dir.Path()), 0);
  HelloOrvaneSDK();
  ASSERT_EQ(OxSetLogFile(dir.Path()), 0);
  HelloOrvaneSDK();
  OxLogger::m_logger->flush();
  const std::string file = ReadFile(dir.Path() + "/orlog.log");
  // rfind at position 0 checks that the file still starts with the earlier content, so nothing was
  // truncated.
  EXPECT_EQ(file.rfind("earlier line\n", 0), 0u) << file;
  EXPECT_EQ(Count(file, "Hello OrvaneSDK!"), 2u) << file;
}

TEST(LoggingTest, AnotherFolderTakesOverTheFile) {
  TempDir first, second;
  ASSERT_EQ(OxSetLogFile(first.Path()), 0);
  HelloOrvaneSDK();
  ASSERT_EQ(OxSetLogFile(second.Path()), 0);
  OxOpen(nullptr);
  OxLogger::m_logger->flush();
  // After the switch the error reaches only the second folder's file.
  EXPECT_EQ(Count(ReadFile(first.Path() + "/orlog.log"), "Invalid Camera Pointer"), 0u);
  EXPECT_EQ(Count(ReadFile(second.Path() + "/orlog.log"), "Invalid Camera Pointer"), 1u);
}

struct BadFolderCase {
  const char* why;
  std::string folder;
  std::string reason;
};

TEST(LoggingTest, UnusableFolderFailsAndTheOldLoggerStays) {
  TempDir dir;
  const std::string file = dir.Write("plain-file", "x");
  // /proc refuses new files whoever asks, which a permission bit would not
  // do for a privileged test run.
  const BadFolderCase cases[] = {
      {"cannot be created", file + "/logs", "Failed to create log folder: " + file + "/logs"},
      {"cannot be written", "/proc/self", "Log folder is not writable: /proc/self"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // A failing call returns -1, and OxOpen afterwards shows the old logger still writes to the
    // capture, in order after the failure line.
    EXPECT_EQ(OxSetLogFile(c.folder), -1) << c.why;
    OxOpen(nullptr);
    EXPECT_EQ(log.Text(), "[error] Failed to set log file: " + c.reason +
                              "\n[error] OxOpen: Invalid Camera Pointer\n")
        << c.why;
  }
}

}  // namespace
