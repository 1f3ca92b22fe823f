// Reading a file that the user names for the board (a board file, a state
// file) whole, without trusting it to be a file of sane size: a directory
// is told apart, and nothing is read beyond a limit (/dev/zero has no end).
#pragma once

#include <cstddef>
#include <string>

namespace ox::virt {

struct BoundedFile {
  enum class Outcome { Read, Missing, Directory, NotRegular, TooLarge, Failed };
  Outcome outcome = Outcome::Failed;
  std::string bytes;  // the content, when Read
  int error = 0;      // the errno, when Failed
};

// The content of `path`, at most `limit` bytes. With `regularOnly`, a FIFO,
// socket or device is refused (NotRegular) without being waited for.
BoundedFile ReadBoundedFile(const std::string& path, size_t limit, bool regularOnly);

// "4 MiB": a limit in the unit it is given in.
std::string SizeText(size_t bytes);

}  // namespace ox::virt
