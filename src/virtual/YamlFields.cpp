/*
 * Reads board-file YAML into checked values and reports mistakes with the file line. YamlFields
 * indexes a mapping's keys up front; each Take marks a key as used, and Finish then rejects any
 * key that was never taken. Callers must therefore take every key they accept before calling
 * Finish. The free converters check one node's kind and text and throw BoardFileError with the
 * location and what was found.
 */
#include "virtual/YamlFields.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace ox::virt {
namespace {

std::string Located(const YAML::Mark& mark, const std::string& where, const std::string& message) {
  std::string text;
  // yaml-cpp counts lines from 0, hence the +1; the null mark has a negative line and gets no
  // prefix.
  if (mark.line >= 0) text = "line " + std::to_string(mark.line + 1) + ": ";
  if (!where.empty()) text += where + ": ";
  return text + message;
}

const char* KindName(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map: return "a mapping";
    case YAML::NodeType::Sequence: return "a list";
    case YAML::NodeType::Null: return "nothing";
    // Scalars and any other node type share this wording.
    default: return "a single value";
  }
}

struct NamedError {
  const char* name;
  int number;
};

constexpr NamedError kErrors[] = {
    {"EPERM", EPERM},   {"ENOENT", ENOENT},       {"EINTR", EINTR},         {"EIO", EIO},
    {"ENXIO", ENXIO},   {"EBADF", EBADF},         {"EAGAIN", EAGAIN},       {"ENOMEM", ENOMEM},
    {"EACCES", EACCES}, {"EBUSY", EBUSY},         {"ENODEV", ENODEV},       {"ENOTDIR", ENOTDIR},
    {"EINVAL", EINVAL}, {"ENOSPC", ENOSPC},       {"EPIPE", EPIPE},         {"ERANGE", ERANGE},
    {"ENOTTY", ENOTTY}, {"ETIMEDOUT", ETIMEDOUT}, {"EREMOTEIO", EREMOTEIO}, {"EPROTO", EPROTO},
    {"ENOSYS", ENOSYS}, {"EOVERFLOW", EOVERFLOW}, {"ESHUTDOWN", ESHUTDOWN}, {"ENOTCONN", ENOTCONN},
    {"ELOOP", ELOOP},   {"EILSEQ", EILSEQ},       {"EMSGSIZE", EMSGSIZE},   {"ENOMSG", ENOMSG},
};

}  // namespace

BoardFileError::BoardFileError(const YAML::Node& node, const std::string& where,
                               const std::string& message)
    : BoardFileError(node.IsDefined() ? node.Mark() : YAML::Mark::null_mark(), where, message) {}

BoardFileError::BoardFileError(const YAML::Mark& mark, const std::string& where,
                               const std::string& message)
    : std::runtime_error(Located(mark, where, message)) {}

YamlFields::YamlFields(const YAML::Node& mapping, std::string path)
    : node(mapping), where(std::move(path)) {
  if (!node.IsMap())
    throw BoardFileError(node, where, std::string("expected a mapping, found ") + KindName(node));
  for (const auto& entry : node) {
    // Text rejects a key that is a list or mapping before it is used as a string.
    const std::string key = Text(entry.first, where);
    if (entries.count(key))
      throw BoardFileError(entry.first, where, "key '" + key + "' given twice");
    entries.emplace(key, entry.second);
    // Every key starts untaken, so the at() in Finish always finds it.
    taken[key] = false;
  }
}

YAML::Node YamlFields::Take(const std::string& key, bool required) {
  const auto found = entries.find(key);
  if (found == entries.end()) {
    if (required) throw BoardFileError(node, where, "missing key '" + key + "'");
    // An absent optional key yields an undefined node, which callers can test with IsDefined.
    return YAML::Node(YAML::NodeType::Undefined);
  }
  taken[key] = true;
  return found->second;
}

void YamlFields::Finish() const {
  for (const auto& entry : node) {
    const std::string key = entry.first.Scalar();
    // Only the first unused key in document order is reported.
    if (!taken.at(key)) throw BoardFileError(entry.first, where, "unknown key '" + key + "'");
  }
}

std::string Text(const YAML::Node& node, const std::string& where) {
  if (!node.IsScalar()) {
    throw BoardFileError(node, where,
                         std::string("expected a single value, found ") + KindName(node));
  }
  return node.Scalar();
}

long long Integer(const YAML::Node& node, const std::string& where, long long minimum,
                  long long maximum) {
  const std::string text = Text(node, where);
  // The sign is split off so that hex works with it: "-0x10" gives the digits "0x10", the body
  // "10", a magnitude of 16 and a value of -16.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  // The size check treats a bare "0x" as decimal, so its body fails the digit test.
  const bool hex = digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0);
  const std::string body = hex ? digits.substr(2) : digits;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (body.empty() || body.find_first_not_of(allowed) != std::string::npos) {
    throw BoardFileError(node, where, "expected an integer, found '" + text + "'");
  }
  errno = 0;
  // The body holds only digits, so strtoll reads it whole; errno flags a magnitude above the long
  // long range.
  const long long magnitude = std::strtoll(body.c_str(), nullptr, hex ? 16 : 10);
  const long long value = negative ? -magnitude : magnitude;
  if (errno == ERANGE || value < minimum || value > maximum) {
    throw BoardFileError(
        node, where,
        text + " is out of range " + std::to_string(minimum) + ".." + std::to_string(maximum));
  }
  return value;
}

bool Boolean(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  if (text == "true") return true;
  if (text == "false") return false;
  throw BoardFileError(node, where, "expected true or false, found '" + text + "'");
}

std::vector<YAML::Node> Sequence(const YAML::Node& node, const std::string& where) {
  if (!node.IsSequence()) {
    throw BoardFileError(node, where, std::string("expected a list, found ") + KindName(node));
  }
  return std::vector<YAML::Node>(node.begin(), node.end());
}

std::vector<YAML::Node> Sequence(const YAML::Node& node, const std::string& where, size_t most,
                                 const char* limit) {
  std::vector<YAML::Node> entries = Sequence(node, where);
  if (entries.size() > most) {
    throw BoardFileError(node, where,
                         std::to_string(entries.size()) + " entries, more than " + limit);
  }
  return entries;
}

// A frame rate such as 30, 7.5 or 30000/1001 (the NTSC 29.97), as the
// reduced frame period.
v4l2_fract FramePeriod(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  // Each part is limited to plain digits and a digit count, which bounds the numbers passed to
  // stoul.
  const auto number = [](const std::string& digits, size_t most) {
    return !digits.empty() && digits.size() <= most &&
           digits.find_first_not_of("0123456789") == std::string::npos;
  };
  const size_t slash = text.find('/');
  const size_t dot = text.find('.');
  uint32_t rate = 0;
  uint32_t scale = 1;
  // Example: "30000/1001" gives a rate of 30000 and a scale of 1001; their gcd is 1, so the period
  // is 1001/30000.
  if (slash != std::string::npos && number(text.substr(0, slash), 6) &&
      number(text.substr(slash + 1), 6)) {
    rate = static_cast<uint32_t>(std::stoul(text.substr(0, slash)));
    scale = static_cast<uint32_t>(std::stoul(text.substr(slash + 1)));
  } else if (slash == std::string::npos && number(text.substr(0, dot), 6) &&
             (dot == std::string::npos || number(text.substr(dot + 1), 3))) {
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Up to three fraction digits multiply the scale by 10 per digit: "7.5" gives a scale of 10
    // and a rate of 75, the gcd is 5, and the period is 2/15.
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    rate = static_cast<uint32_t>(std::stoul(text.substr(0, dot))) * scale +
           (fraction.empty() ? 0 : static_cast<uint32_t>(std::stoul(fraction)));
  } else {
    throw BoardFileError(
        node, where, "expected a frame rate such as 30, 7.5 or 30000/1001, found '" + text + "'");
  }
  if (scale == 0) throw BoardFileError(node, where, "a frame rate cannot be divided by 0");
  // Catches "0", "0.0" and "0/5"; "5/0" has already failed on the scale.
  if (rate == 0) throw BoardFileError(node, where, "a frame rate must be above 0");
  const uint32_t common = std::gcd(scale, rate);
  // numerator is the scale and denominator the rate, because a period is the inverse of a rate;
  // "30" gives 1/30.
  return v4l2_fract{scale / common, rate / common};
}

int ErrorNumber(const YAML::Node& node, const std::string& where) {
  const std::string text = Text(node, where);
  for (const NamedError& error : kErrors) {
    // Symbolic names are tried first; a signed number is never accepted, since the digit test
    // below rejects "-".
    if (text == error.name) return error.number;
  }
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Plain numbers must be 1 to 4095, so "0" fails as out of range.
    return static_cast<int>(Integer(node, where, 1, 4095));
  }
  throw BoardFileError(node, where, "unknown errno '" + text + "'");
}

}  // namespace ox::virt
