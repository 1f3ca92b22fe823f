// The command line as oxcam reads it, before CLI11 sees it.
#pragma once

#include <string>
#include <vector>

namespace oxcam {

// The words of the command line after the program's name, with the
// optional BOARD of `--virtual` settled: the word after `--virtual` is a
// board only when it says so ("default", a path with a '/', a .yaml or .yml
// file); any other word, such as a mistyped command, stays a word of its
// own and `--virtual` takes the built-in board.
std::vector<std::string> ReadArguments(int argc, char** argv);

}  // namespace oxcam
