/*
 * Copies the words after the program name and turns a `--virtual` whose next word is neither an
 * option nor a board name into `--virtual=default`; a final `--virtual` stays as it is.
 */
#include "Arguments.h"

#include "Text.h"

namespace oxcam {
namespace {

bool NamesABoard(const std::string& word) {
  return word == "default" || word.find('/') != std::string::npos || EndsWith(word, ".yaml") ||
         EndsWith(word, ".yml");
}

}  // namespace

std::vector<std::string> ReadArguments(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "--virtual" && words[i + 1].rfind('-', 0) != 0 && !NamesABoard(words[i + 1])) {
      words[i] = "--virtual=default";
    }
  }
  return words;
}

}  // namespace oxcam
