/*
 * Checks ShellQuote through a real shell: ShellSees runs printf '%s|' on the quoted word with
 * popen, so every argument the shell passes ends in a bar and an empty one still prints "|".
 */
#include "platform/ShellQuote.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

// What the shell makes of `word` when it stands as one argument of printf.
std::string ShellSees(const std::string& word) {
  const std::string command = "printf '%s|' " + word;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<no shell>";
  char piece[256];
  while (fgets(piece, sizeof piece, pipe)) output += piece;
  pclose(pipe);
  return output;
}

TEST(ShellQuoteTest, TextReachesTheCommandAsOneUnchangedWord) {
  const std::string texts[] = {
      "/dev/video0", "",     "a b",   "it's",    "''", "/dev/video0; rm -rf /tmp/x",
      "$(id)",       "`id`", "$HOME", "a\\b\"c", "*",
  };
  for (const auto& text : texts) {
    // Word splitting, globbing or any substitution would change the output from the text plus one
    // bar.
    EXPECT_EQ(ShellSees(ox::platform::ShellQuote(text)), text + "|") << text;
  }
  EXPECT_EQ(ox::platform::ShellQuote("it's"), "'it'\\''s'");
}

}  // namespace
