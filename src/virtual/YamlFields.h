// Strict reading of board files: every key known, every value of the right
// type, every mistake reported with its line and the path of the key.
#pragma once

#include <linux/videodev2.h>
#include <yaml-cpp/yaml.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ox::virt {

// A mistake in a board file; what() reads "line N: <where>: <what is wrong>".
class BoardFileError : public std::runtime_error {
 public:
  BoardFileError(const YAML::Node& node, const std::string& where, const std::string& message);
  BoardFileError(const YAML::Mark& mark, const std::string& where, const std::string& message);
};

// One mapping of the file. Keys are taken as they are read; Finish() rejects
// the keys nobody took.
class YamlFields {
 public:
  YamlFields(const YAML::Node& node, std::string where);

  bool Has(const std::string& key) const { return entries.count(key) != 0; }
  // The value of `key` (an undefined node when absent and not required).
  YAML::Node Take(const std::string& key, bool required = false);
  std::string Path(const std::string& key) const { return where.empty() ? key : where + "." + key; }
  const YAML::Node& Node() const { return node; }
  void Finish() const;

 private:
  YAML::Node node;
  std::string where;
  std::map<std::string, YAML::Node> entries;
  std::map<std::string, bool> taken;
};

std::string Text(const YAML::Node& node, const std::string& where);
long long Integer(const YAML::Node& node, const std::string& where, long long minimum,
                  long long maximum);
bool Boolean(const YAML::Node& node, const std::string& where);
std::vector<YAML::Node> Sequence(const YAML::Node& node, const std::string& where);
// A list of at most `most` entries; a longer one is refused with `limit`
// ("the 255 a UVC frame descriptor lists") in the message.
std::vector<YAML::Node> Sequence(const YAML::Node& node, const std::string& where, size_t most,
                                 const char* limit);
// A frame rate such as 30, 7.5 or 30000/1001 (the NTSC 29.97), as the
// reduced frame period.
v4l2_fract FramePeriod(const YAML::Node& node, const std::string& where);
// An errno by name ("EIO") or number.
int ErrorNumber(const YAML::Node& node, const std::string& where);

}  // namespace ox::virt
