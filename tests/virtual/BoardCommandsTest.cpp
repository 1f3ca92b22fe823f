// The shell commands the virtual board answers, without a shell.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "virtual/Board.h"
#include "virtual/BoardCommands.h"

namespace ox::virt {
namespace {

class BoardCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = LoadDefaultBoard(BoardOptions{});
    ASSERT_TRUE(board);
  }
  std::unique_ptr<VirtualPlatform> board;
};

TEST_F(BoardCommandsTest, UdevadmAnswersTheSysfsPathOfANode) {
  // The QBS camera's node sits under a USB controller of the default board. Every spelling below
  // must give this same path with its newline.
  const char* const kQbs =
      "/devices/platform/soc@0/38200000.usb/xhci-hcd.1.auto/usb2/2-2/2-2:1.0/video4linux/video2\n";
  // Short and long options in either order, a bare node name, a full path to udevadm, and an
  // option value attached or quoted are all accepted.
  for (const char* command :
       {"udevadm info -q path -n /dev/video2", "udevadm info --query=path --name=/dev/video2",
        "/usr/bin/udevadm info -n video2 -q path", "udevadm info -qpath -n'/dev/video2'"}) {
    const platform::CommandResult result = board->RunCommand(command);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.waitStatus, 0) << command;
    EXPECT_EQ(result.output, kQbs) << command;
  }
  // A name query gives the node without its /dev/ prefix.
  EXPECT_EQ(board->RunCommand("udevadm info -q name -n /dev/video4").output, "video4\n");
}

TEST_F(BoardCommandsTest, UdevadmFailsForWhatIsNotADevice) {
  ::testing::internal::CaptureStderr();
  const platform::CommandResult missing = board->RunCommand("udevadm info -q path -n /dev/video42");
  // Only path and name queries are answered; a property query exits 1.
  const platform::CommandResult other =
      board->RunCommand("udevadm info -q property -n /dev/video0");
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing.waitStatus, 1 << 8);
  EXPECT_EQ(missing.output, "");
  EXPECT_NE(messages.find("Unknown device \"/dev/video42\""), std::string::npos) << messages;
  EXPECT_EQ(other.waitStatus, 1 << 8);
}

TEST_F(BoardCommandsTest, CatPrintsFilesAndReportsTheMissingOnes) {
  const platform::CommandResult result = board->RunCommand("cat /proc/sys/kernel/osrelease");
  EXPECT_EQ(result.waitStatus, 0);
  EXPECT_EQ(result.output, "6.6.23\n");
  ::testing::internal::CaptureStderr();
  // cat goes on past a missing file. Both names are printed in order, and only the status 1 tells
  // of /nothing. The double-quoted path has its quotes removed before it is read.
  const platform::CommandResult partial = board->RunCommand(
      "cat /sys/class/video4linux/video0/name /nothing \"/sys/class/video4linux/video2/name\"");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(partial.waitStatus, 1 << 8);
  EXPECT_EQ(partial.output, "HD Webcam\nQBS camera\n");
}

TEST_F(BoardCommandsTest, AnythingElseIsACommandNotFound) {
  // Unknown commands, pipes, both forms of command substitution, a command list, a leading
  // assignment and an unclosed quote all end in 127 with no output.
  for (const char* command : {"dmesg", "cat /proc/sys/kernel/osrelease | head", "cat $(id)",
                              "udevadm info -q path -n /dev/video0; rm -rf /", "X=1 cat /etc",
                              "cat `id`", "echo 'unclosed"}) {
    const platform::CommandResult result = board->RunCommand(command);
    EXPECT_TRUE(result.started) << command;
    EXPECT_EQ(result.waitStatus, 127 << 8) << command;
    EXPECT_EQ(result.output, "") << command;
  }
}

TEST_F(BoardCommandsTest, ShellBuiltinsAndGpioLinesAnswerTheirStatus) {
  const struct {
    const char* command;
    int status;
  } cases[] = {
      {"true", 0},
      {"false", 1},
      {"exit", 0},
      {"exit 124", 124},
      {"exit 300", 44},
      {"exit x", 2},
      // The ZEPS module's loader line.
      {"gpioset gpiochip0 12=1", 0},
      {"gpioset gpiochip0 12=0", 0},
      {"gpioset gpiochip0 13=1", 1},
      {"gpioset gpiochip1 12=1", 1},
      {"gpioset gpiochip0 12=2", 1},
      {"gpioset gpiochip0", 1},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    // c.status << 8 puts the exit code where a wait status carries it.
    EXPECT_EQ(board->RunCommand(c.command).waitStatus, c.status << 8) << c.command;
  }
  ::testing::internal::GetCapturedStderr();
}

// The names of the i.MX 6 sensor's sub-device, as its product reader asks
// for them: a '*' in an absolute path expands to the sorted paths it
// matches; a pattern that matches nothing stays as written.
TEST(BoardCommandsGlobTest, StarsInAbsolutePathsExpandAsTheShells) {
  std::string error;
  // Joining this to the next string literal needs ORVANESDK_SOURCE_DATA_DIR to expand to a string
  // literal.
  auto board =
      LoadBoardFile(ORVANESDK_SOURCE_DATA_DIR "/boards/default.yaml", error, BoardOptions{});
  ASSERT_NE(board, nullptr) << error;
  const auto names = board->RunCommand("cat /sys/class/video4linux/v4l-subdev*/name");
  EXPECT_EQ(names.waitStatus, 0);
  // One name is printed per match, in the order of the sorted sub-device paths.
  EXPECT_EQ(names.output,
            "zeps 3-0048\ncsis-32e40000.csi\ncrossbar\nmxc_isi.0\nmxc_isi.1\nzeps 2-0048\n"
            "csis-32e50000.csi\nzepi-ap1302 4-003c\ncsis-32e60000.csi\nmxc_isi.2\n");
  ::testing::internal::CaptureStderr();
  const auto none = board->RunCommand("cat /sys/class/video4linux/none*/name");
  // A pattern that matches nothing is passed on as written, so cat reports that literal path.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("none*/name"), std::string::npos);
  EXPECT_EQ(none.waitStatus, 1 << 8);
  EXPECT_EQ(board->RunCommand("cat '/sys/class/video4linux/v4l-subdev*/name'").waitStatus, 1 << 8)
      << "a quoted star is a star";
}

TEST(SplitCommandTest, FollowsTheShellsQuotingRules) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitCommand("  cat   /a\t/b "), (Words{"cat", "/a", "/b"}));
  // Single quotes keep everything as written, and a backslash escapes inside double quotes and
  // outside them. Quoted parts next to each other join into one word, so g''h is gh.
  EXPECT_EQ(SplitCommand("cat 'a b' \"c \\\"d\\\"\" e\\ f g''h"),
            (Words{"cat", "a b", "c \"d\"", "e f", "gh"}));
  // $, | and * inside single quotes are plain characters.
  EXPECT_EQ(SplitCommand("cat '$HOME|*'"), (Words{"cat", "$HOME|*"}));
  EXPECT_EQ(SplitCommand("cat a=b"), (Words{"cat", "a=b"}));
  // # starts a comment only at the start of a word, so inside a word it is kept.
  EXPECT_EQ(SplitCommand("cat a#b"), (Words{"cat", "a#b"}));
  EXPECT_EQ(SplitCommand(""), Words{});
  // Each refused command needs a shell feature the splitter does not perform. These are
  // redirection, operators, an unquoted relative glob, tilde, a comment, positional parameters,
  // expansion with a default, a lone $, a trailing backslash, braces, and an assignment before the
  // command. The whole command is refused rather than split another way.
  for (const char* refused : {"cat a > b", "cat a && b", "cat *", "cat ~/x", "cat #x", "cat \"$1\"",
                              "cat ${x:-y}", "cat $", "cat \\", "cat {a,b}", "A=1 cat"}) {
    EXPECT_EQ(SplitCommand(refused), std::nullopt) << refused;
  }
}

// Variables come from the environment, as the shell has them: unset ones
// are empty; an unquoted value the shell would split is refused.
TEST(SplitCommandTest, VariablesAreTheEnvironments) {
  using Words = std::vector<std::string>;
  // setenv with overwrite flag 1 replaces any value already set. Both variables are removed at the
  // end so later tests do not see them.
  setenv("OX_BOARD_WORD", "7", 1);
  setenv("OX_BOARD_WORDS", "a b", 1);
  unsetenv("OX_BOARD_UNSET");
  EXPECT_EQ(SplitCommand("exit $OX_BOARD_WORD"), (Words{"exit", "7"}));
  // The braces let a variable name be followed directly by letters. Double quotes keep a value
  // that holds a space as one word.
  EXPECT_EQ(SplitCommand("cat /x${OX_BOARD_WORD}y \"$OX_BOARD_WORDS\""),
            (Words{"cat", "/x7y", "a b"}));
  EXPECT_EQ(SplitCommand("cat \"$OX_BOARD_UNSET\""), (Words{"cat", ""}));
  EXPECT_EQ(SplitCommand("cat '$OX_BOARD_WORD'"), (Words{"cat", "$OX_BOARD_WORD"}));
  // Left unquoted, "a b" would split into two words, so the command is refused.
  EXPECT_EQ(SplitCommand("cat $OX_BOARD_WORDS"), std::nullopt);
  unsetenv("OX_BOARD_WORD");
  unsetenv("OX_BOARD_WORDS");
}

}  // namespace
}  // namespace ox::virt
