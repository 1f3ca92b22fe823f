// The file system of the virtual board: directories, regular files, symbolic
// links and character devices under one root, walked the way the kernel
// walks a path (links followed, ".." taken physically from the directory a
// link led to, ELOOP after 40 links).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

class CharDevice;

struct PathNode {
  std::string name;  // empty for the root
  platform::PathType type = platform::PathType::Directory;
  std::string content;  // regular files
  bool writable = false;
  std::string target;  // symbolic links
  unsigned major = 0;  // character devices
  unsigned minor = 0;
  std::shared_ptr<CharDevice> device;  // null: no driver behind the node

  // Directories: entries in creation order, as readdir gives them.
  std::vector<std::string> order;
  std::unordered_map<std::string, std::shared_ptr<PathNode>> children;
  std::weak_ptr<PathNode> parent;

  // Injected faults.
  int listError = 0;      // listing the directory fails with this errno
  int openError = 0;      // opening the entry fails with this errno
  bool vanished = false;  // still listed by its directory, gone for everything else
};

// Where a walk ended: the node (null when missing) or the errno of the walk.
struct Lookup {
  std::shared_ptr<PathNode> node;
  int error = 0;
};

class PathTree {
 public:
  PathTree();

  // Walks `path`; the last component is followed when it is a link and
  // `followLast` is set (as stat(2) does) and kept otherwise (lstat(2)).
  Lookup Resolve(const std::string& path, bool followLast) const;

  std::optional<std::vector<std::string>> List(const std::string& path, int& error) const;
  // Physical absolute path of a node ("/sys/devices/...").
  static std::string PathOf(const PathNode& node);

  // Building. Parents are walked like any path (links followed); missing
  // directories on the way are created by MakeDirectories only. The result
  // is 0 or an errno (ENOENT, ENOTDIR, EEXIST...).
  int MakeDirectories(const std::string& path);
  int AddFile(const std::string& path, const std::string& content, bool writable = false);
  int AddLink(const std::string& path, const std::string& target);
  int AddCharDevice(const std::string& path, unsigned major, unsigned minor,
                    std::shared_ptr<CharDevice> device);
  // Removes the entry itself (a link, not what it points to).
  int Remove(const std::string& path);

  // Faults: listing fails with `error`; opening fails with `error`; the
  // entry stays listed but cannot be reached.
  int SetListError(const std::string& path, int error);
  int SetOpenError(const std::string& path, int error);
  int SetVanished(const std::string& path);

 private:
  // The directory that will hold the last component of `path`, and that component.
  int Parent(const std::string& path, std::shared_ptr<PathNode>& directory,
             std::string& name) const;
  int Insert(const std::string& path, std::shared_ptr<PathNode> node, bool replaceFile);

  std::shared_ptr<PathNode> root;
};

// Relative link target that leads from directory `fromDirectory` to `to`
// (both absolute, physical), as sysfs writes its links: it always ends in
// the target's own name.
std::string RelativeLink(const std::string& fromDirectory, const std::string& to);

}  // namespace ox::virt
