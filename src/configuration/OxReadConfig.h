// Finds and parses the library's configuration files.
//
// Callers go GetConfigPath -> CheckConfigFile -> (when a path came back)
// ReadConfigFile.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "configuration/OxConfigMap.h"

class OxReadConfig {
 public:
  // Places where the file of `type` ("OxConfig", "OxExposure", "OxBSLMode")
  // may lie, in the order they are tried; empty for an unknown type.
  static std::vector<std::string> GetConfigPath(std::string type);
  // The first candidate that exists and is a regular file, or "" (logged
  // as an error).
  static std::string CheckConfigFile(const std::vector<std::string>& paths);
  // The same without a word: for files that are optional.
  static std::string FindConfigFile(const std::vector<std::string>& paths);
  // Adds the sections and entries of the file at `path` to `config`; 0 or -1.
  static int ReadConfigFile(std::string& path, OxConfigMap& config);
  // Adds the sections and entries of a configuration text to `config`;
  // `name` names it in the warnings. What ReadConfigFile does with the file.
  static void ReadConfigText(std::istream& text, const std::string& name, OxConfigMap& config);
  // The pieces of `text` between separators: "" gives none, a trailing
  // separator gives no empty last piece, two adjacent ones an empty piece.
  static std::vector<std::string> split(std::string text, char separator);
};
