// How many descriptors the test process holds open, for tests that check
// that nothing leaks one.
#pragma once

#include <dirent.h>

#include <cstddef>

inline size_t OpenDescriptors() {
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}
