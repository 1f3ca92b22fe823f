/*
 * Turns board text or a board file into a VirtualPlatform and reports failures through an error
 * string. LoadBoardFile reads the file up to a size bound and maps each read outcome to a message.
 * LoadBoardText then parses the text into a BoardDescription and hands it to BuildBoard.
 * MakeBoardFromEnvironment picks the built-in board or a board file by name and always returns a
 * board, falling back to one built from an empty description when loading fails.
 */
#include "virtual/Board.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "virtual/BoardBuilder.h"
#include "virtual/BoardFile.h"
#include "virtual/BoundedFile.h"
#include "virtual/DeviceStateStore.h"

namespace ox::virt {

namespace {

// Far above any board a person writes; a board file is read no further.
constexpr size_t kMaxBoardFile = size_t{4} << 20;

}  // namespace

BoardOptions BoardOptions::FromEnvironment() {
  return BoardOptions{StateFolderFromEnvironment()};
}

std::unique_ptr<VirtualPlatform> LoadBoardText(const std::string& text, std::string& error,
                                               const BoardOptions& options) {
  BoardDescription description;
  if (!ParseBoardText(text, description, error)) return nullptr;
  auto board = std::make_unique<VirtualPlatform>();
  // A board whose build fails is dropped, and BuildBoard's message is left in `error`.
  if (!BuildBoard(std::move(description), options.stateFolder, *board, error)) return nullptr;
  return board;
}

std::unique_ptr<VirtualPlatform> LoadBoardFile(const std::string& path, std::string& error,
                                               const BoardOptions& options) {
  const BoundedFile file = ReadBoundedFile(path, kMaxBoardFile, false);
  switch (file.outcome) {
    case BoundedFile::Outcome::Read: break;
    case BoundedFile::Outcome::Directory:
      error = path + " is a directory, not a board file";
      return nullptr;
    case BoundedFile::Outcome::TooLarge:
      error =
          path + " is larger than " + SizeText(kMaxBoardFile) + ", more than a board file holds";
      return nullptr;
    case BoundedFile::Outcome::Missing:
    case BoundedFile::Outcome::NotRegular:
    case BoundedFile::Outcome::Failed:
      // A missing file is reported with ENOENT's text; the other two outcomes use the code
      // recorded in file.error.
      error = "cannot open " + path + ": " +
              std::strerror(file.outcome == BoundedFile::Outcome::Missing ? ENOENT : file.error);
      return nullptr;
  }
  auto board = LoadBoardText(file.bytes, error, options);
  if (!board) error = path + ": " + error;
  return board;
}

std::unique_ptr<VirtualPlatform> LoadDefaultBoard(const BoardOptions& options) {
  std::string error;
  auto board = LoadBoardText(DefaultBoardText(), error, options);
  // The failure is printed here and nullptr is returned with no error text, so
  // MakeBoardFromEnvironment prints nothing more and falls back.
  if (!board)
    std::fprintf(stderr, "OrvaneSDK virtual board: the built-in board is broken: %s\n",
                 error.c_str());
  return board;
}

std::unique_ptr<platform::Platform> MakeBoardFromEnvironment(const std::string& name) {
  const BoardOptions options = BoardOptions::FromEnvironment();
  std::unique_ptr<VirtualPlatform> board;
  std::string error;
  try {
    // Any std::exception thrown while loading becomes an error message naming the board, instead
    // of leaving the library.
    board = name == "default" ? LoadDefaultBoard(options) : LoadBoardFile(name, error, options);
  } catch (const std::exception& exception) {
    error = name + ": " + exception.what();
  }
  // An empty error means the failure was already reported (the built-in board prints its own
  // message).
  if (!board && !error.empty()) {
    std::fprintf(
        stderr,
        "OrvaneSDK virtual board: cannot load board file: %s; using a board without devices\n",
        error.c_str());
  }
  if (!board) {
    board = std::make_unique<VirtualPlatform>();
    // Even an empty description gets the skeleton directories and /proc/sys/kernel/osrelease with
    // the default kernel release.
    BuildBoard(BoardDescription{}, options.stateFolder, *board, error);
  }
  return board;
}

}  // namespace ox::virt
