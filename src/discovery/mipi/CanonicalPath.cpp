/*
 * Resolves an absolute path the way realpath(3) does, using a queue of pending components. The
 * target of each symbolic link is pushed in front of what remains, and an absolute target restarts
 * from the root. Each component is checked through the platform's link status, and every failure
 * throws with an errno text.
 */
#include "discovery/mipi/CanonicalPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

// As many links as the kernel follows in one lookup before ELOOP.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(int error, const std::string& path) {
  throw std::runtime_error("Filesystem error: cannot make canonical path: " +
                           std::string(std::strerror(error)) + " [" + path + "]");
}

// Appends the components of `text` to the front of `pending`, in order.
void PushComponents(const std::string& text, std::deque<std::string>& pending) {
  std::deque<std::string> components;
  size_t start = 0;
  // The loop runs once past the last character so the final component is taken; empty components
  // from repeated or trailing slashes are dropped, so "a//b/" gives a, b.
  while (start <= text.size()) {
    const size_t slash = std::min(text.find('/', start), text.size());
    if (slash > start) components.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  // The components go in as one block, so a link target's components come before the rest of the
  // path, in their own order.
  pending.insert(pending.begin(), components.begin(), components.end());
}

}  // namespace

std::string CanonicalPath(ox::platform::Platform& system, const std::string& path) {
  if (path.empty() || path.front() != '/') Fail(EINVAL, path);
  std::deque<std::string> pending;
  PushComponents(path, pending);
  std::string resolved;
  int links = 0;
  while (!pending.empty()) {
    const std::string component = pending.front();
    pending.pop_front();
    if (component == ".") continue;
    if (component == "..") {
      // Cuts the last component: "/a/b" becomes "/a", and "/a" becomes empty, which stands for the
      // root, so ".." at the root stays there.
      resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    const std::string next = resolved + "/" + component;
    const ox::platform::PathType type = system.LinkStatus(next).type;
    if (type == ox::platform::PathType::Missing) Fail(ENOENT, path);
    if (type != ox::platform::PathType::Symlink) {
      // Only the last component may be something other than a directory.
      if (type != ox::platform::PathType::Directory && !pending.empty()) Fail(ENOTDIR, path);
      resolved = next;
      continue;
    }
    // Links are counted over the whole resolution, so the 41st link fails.
    if (++links > kMaxLinks) Fail(ELOOP, path);
    const std::optional<std::string> target = system.ReadLink(next);
    if (!target) Fail(errno, path);
    // A relative target resolves against the link's directory, which is what resolved still holds.
    if (!target->empty() && target->front() == '/') resolved.clear();
    PushComponents(*target, pending);
  }
  return resolved.empty() ? "/" : resolved;
}
