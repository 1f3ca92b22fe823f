/*
 * Builds and walks an in-memory tree: children are owned through shared pointers, parents are
 * weak, and each directory keeps a name map plus a list of names in creation order. Resolve is the
 * one walker; it splices a link's components into the queue still to walk and reports failures as
 * errno values. The building calls find their directory through Parent, which uses Resolve, so
 * building follows links just as lookups do.
 */
#include "virtual/PathTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

namespace ox::virt {
namespace {

using platform::PathType;

constexpr int kMaxLinks = 40;  // the kernel's MAXSYMLINKS

std::deque<std::string> Split(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  // Empty components are dropped: "/a//b/" gives [a, b] and "/" gives none; the <= together with
  // the min handles the last component when no slash follows it.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::shared_ptr<PathNode> MakeNode(PathType type) {
  auto node = std::make_shared<PathNode>();
  node->type = type;
  return node;
}

}  // namespace

PathTree::PathTree() : root(MakeNode(PathType::Directory)) {}

Lookup PathTree::Resolve(const std::string& path, bool followLast) const {
  if (path.empty()) return {nullptr, ENOENT};
  if (path.size() >= PATH_MAX) return {nullptr, ENAMETOOLONG};
  const bool trailingSlash = path.back() == '/';
  // As in the kernel, a trailing slash makes the last component followed, and the walk must then
  // end on a directory.
  if (trailingSlash) followLast = true;

  std::deque<std::string> pending = Split(path);
  // Every walk starts at the root, whether the path begins with '/' or not.
  std::shared_ptr<PathNode> current = root;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (current->type != PathType::Directory) return {nullptr, ENOTDIR};
    if (name.size() > NAME_MAX) return {nullptr, ENAMETOOLONG};
    if (name == ".") continue;
    if (name == "..") {
      if (auto parent = current->parent.lock()) current = parent;
      continue;
    }
    const auto found = current->children.find(name);
    // A vanished entry is still in the maps but answers ENOENT.
    if (found == current->children.end() || found->second->vanished) return {nullptr, ENOENT};
    const std::shared_ptr<PathNode>& next = found->second;
    if (next->type == PathType::Symlink && (!pending.empty() || followLast)) {
      // The count covers every link of the whole walk, so the 41st link ends it with ELOOP.
      if (++links > kMaxLinks) return {nullptr, ELOOP};
      if (next->target.empty()) return {nullptr, ENOENT};
      // The link's components replace it; a relative target starts from
      // the directory that holds the link, an absolute one from the root.
      std::deque<std::string> expanded = Split(next->target);
      // Example: a link /sys/class/video4linux/video0 with target ../../devices/v leaves the walk
      // in /sys/class/video4linux; ".." twice reaches /sys, and devices/v is then walked from
      // there.
      pending.insert(pending.begin(), expanded.begin(), expanded.end());
      if (next->target.front() == '/') current = root;
      continue;
    }
    current = next;
  }
  if (trailingSlash && current->type != PathType::Directory) return {nullptr, ENOTDIR};
  return {current, 0};
}

std::optional<std::vector<std::string>> PathTree::List(const std::string& path, int& error) const {
  const Lookup found = Resolve(path, true);
  error = found.error;
  if (!found.node) return std::nullopt;
  if (found.node->type != PathType::Directory)
    error = ENOTDIR;
  else
    error = found.node->listError;
  if (error != 0) return std::nullopt;
  return found.node->order;
}

std::string PathTree::PathOf(const PathNode& node) {
  std::deque<std::string> names;
  // Walks up the weak parent pointers; the root's empty name adds nothing, so the root itself
  // gives "/".
  for (const PathNode* at = &node; at;) {
    if (!at->name.empty()) names.push_front(at->name);
    const auto parent = at->parent.lock();
    at = parent.get();
  }
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path.empty() ? "/" : path;
}

int PathTree::Parent(const std::string& path, std::shared_ptr<PathNode>& directory,
                     std::string& name) const {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EEXIST;
  if (name.size() > NAME_MAX) return ENAMETOOLONG;
  const std::string parentPath =
      slash == std::string::npos || slash == 0 ? "/" : trimmed.substr(0, slash);
  const Lookup found = Resolve(parentPath, true);
  if (!found.node) return found.error;
  if (found.node->type != PathType::Directory) return ENOTDIR;
  directory = found.node;
  return 0;
}

int PathTree::Insert(const std::string& path, std::shared_ptr<PathNode> node, bool replaceFile) {
  std::shared_ptr<PathNode> directory;
  // The node takes its name here, before anything is checked.
  int error = Parent(path, directory, node->name);
  if (error != 0) return error;
  node->parent = directory;
  auto existing = directory->children.find(node->name);
  if (existing == directory->children.end()) {
    directory->order.push_back(node->name);
    directory->children.emplace(node->name, std::move(node));
    return 0;
  }
  // A directory is never replaced. Any other entry is, and it keeps its place in the listing,
  // since its name is already in `order`.
  if (!replaceFile || existing->second->type == PathType::Directory) return EEXIST;
  existing->second = std::move(node);
  return 0;
}

int PathTree::MakeDirectories(const std::string& path) {
  std::string prefix;
  for (const std::string& part : Split(path)) {
    prefix += "/" + part;
    // Each prefix is resolved with links followed, so a link to a directory on the way is
    // accepted, and what follows is created under its target.
    const Lookup found = Resolve(prefix, true);
    if (found.node) {
      if (found.node->type != PathType::Directory) return ENOTDIR;
      continue;
    }
    if (found.error != ENOENT) return found.error;
    const int error = Insert(prefix, MakeNode(PathType::Directory), false);
    if (error != 0) return error;
  }
  return 0;
}

int PathTree::AddFile(const std::string& path, const std::string& content, bool writable) {
  auto node = MakeNode(PathType::Regular);
  node->content = content;
  node->writable = writable;
  return Insert(path, std::move(node), true);
}

int PathTree::AddLink(const std::string& path, const std::string& target) {
  auto node = MakeNode(PathType::Symlink);
  node->target = target;
  return Insert(path, std::move(node), true);
}

int PathTree::AddCharDevice(const std::string& path, unsigned major, unsigned minor,
                            std::shared_ptr<CharDevice> device) {
  auto node = MakeNode(PathType::CharDevice);
  node->major = major;
  node->minor = minor;
  node->device = std::move(device);
  return Insert(path, std::move(node), true);
}

int PathTree::Remove(const std::string& path) {
  std::shared_ptr<PathNode> directory;
  std::string name;
  const int error = Parent(path, directory, name);
  if (error != 0) return error;
  // The parent is resolved with links followed; the name is then erased from both the map and the
  // listing, which Insert keeps in step.
  if (directory->children.erase(name) == 0) return ENOENT;
  directory->order.erase(std::find(directory->order.begin(), directory->order.end(), name));
  return 0;
}

int PathTree::SetListError(const std::string& path, int error) {
  const Lookup found = Resolve(path, true);
  if (!found.node) return found.error;
  if (found.node->type != PathType::Directory) return ENOTDIR;
  found.node->listError = error;
  return 0;
}

int PathTree::SetOpenError(const std::string& path, int error) {
  const Lookup found = Resolve(path, true);
  if (!found.node) return found.error;
  found.node->openError = error;
  return 0;
}

int PathTree::SetVanished(const std::string& path) {
  // The last component is not followed, so a link is marked itself, not its target.
  const Lookup found = Resolve(path, false);
  if (!found.node) return found.error;
  found.node->vanished = true;
  return 0;
}

std::string RelativeLink(const std::string& fromDirectory, const std::string& to) {
  const std::deque<std::string> from = Split(fromDirectory);
  const std::deque<std::string> target = Split(to);
  // Like sysfs, the walk goes up to an ancestor of the target's parent and
  // names the target, even when the target is an ancestor of the link: a
  // node's "device" link reads "../../../2-1:1.0", never "../..".
  size_t common = 0;
  // common + 1 < target.size() keeps at least the target's last name out of the shared prefix.
  while (common < from.size() && common + 1 < target.size() && from[common] == target[common]) {
    ++common;
  }
  std::string link;
  for (size_t i = common; i < from.size(); ++i) link += "../";
  for (size_t i = common; i < target.size(); ++i)
    link += target[i] + (i + 1 < target.size() ? "/" : "");
  // Example: from /a/b/c to /a/b shares only a, so the result is ../../b; from / to / leaves
  // nothing and gives ".".
  if (!link.empty() && link.back() == '/') link.pop_back();
  return link.empty() ? "." : link;
}

}  // namespace ox::virt
