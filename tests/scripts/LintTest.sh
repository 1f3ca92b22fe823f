#!/usr/bin/env bash
# Runs scripts/lint on a small throwaway repository with the project's
# layout: it must pass on the clean tree and fail, naming the fault, on each
# fault planted in it. The tree is built with CMake so that the symbol check
# reads real objects through a real compile database.
set -euo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
failures=0

write() {  # path, content on standard input
  mkdir -p "$(dirname "$tree/$1")"
  cat >"$tree/$1"
}

append() {  # path, content on standard input
  cat >>"$tree/$1"
}

# The clean tree: the platform sleeps, common/ reads a file its caller names
# (allowed below), media/ uses common/.
mkdir -p "$tree/scripts"
cp "$project/scripts/lint" "$tree/scripts/"
cp "$project/.clang-format" "$tree/"
echo 'build/' >"$tree/.gitignore"
write scripts/lint-boundary.allow <<'EOF'
src/common/Names.cpp fopen reads the file its caller names
EOF
write CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(LintTree CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
file(GLOB_RECURSE SOURCES CONFIGURE_DEPENDS src/*.cpp)
add_library(tree OBJECT ${SOURCES})
target_include_directories(tree PRIVATE src)
EOF
write src/platform/Clock.cpp <<'EOF'
#include <chrono>
#include <thread>

void Wait() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
EOF
write src/common/Names.h <<'EOF'
#pragma once

#include <string>

std::string FirstLine(const std::string& path);
EOF
write src/common/Names.cpp <<'EOF'
#include "common/Names.h"

#include <cstdio>

std::string FirstLine(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return {};
  char line[80] = {};
  std::fgets(line, sizeof line, file);
  std::fclose(file);
  return line;
}
EOF
write src/media/Node.h <<'EOF'
#pragma once

#include <string>

std::string NodeName(const std::string& path);
EOF
write src/media/Node.cpp <<'EOF'
#include "media/Node.h"

#include "common/Names.h"

std::string NodeName(const std::string& path) {
  return FirstLine(path + "/name");
}
EOF
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=lint -c user.email=lint@localhost commit -qm tree
cmake -S "$tree" -B "$tree/build" -G Ninja >/dev/null

# Builds the tree as it stands and lints it with its objects.
lint() {
  cmake --build "$tree/build" >/dev/null && "$tree/scripts/lint" --objects "$tree/build" 2>&1
}

# case-name, expected message (a regular expression) or "passes"
expect() {
  local output status=0
  output=$(lint) || status=$?
  git -C "$tree" checkout -q -- .
  if [[ $2 == passes ]] && ((status == 0)); then
    echo "ok   $1"
  elif [[ $2 != passes ]] && ((status == 1)) && grep -qE "$2" <<<"$output"; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected ${2/#passes/a pass}, got exit $status:"$'\n'"$output"
    failures=$((failures + 1))
  fi
}

expect "clean tree" passes

# A folder includes a folder above it: common/ and media/ would include each
# other.
write src/common/Names.h <<'EOF'
#pragma once

#include <string>

#include "media/Node.h"

std::string FirstLine(const std::string& path);
EOF
expect "include cycle" 'src/common/Names.h:5: src/common/ may not include src/media/'

# fopen on a variable path, in a file that has no leave to open files.
append src/media/Node.cpp <<'EOF'

#include <cstdio>

bool NodeExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file) std::fclose(file);
  return file != nullptr;
}
EOF
expect "fopen" 'src/media/Node.cpp: file access outside the platform boundary: fopen$'

# A sleep in a file that may open files, but not sleep.
append src/common/Names.cpp <<'EOF'

#include <chrono>
#include <thread>

void Settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
EOF
expect "sleep" 'src/common/Names.cpp: sleep outside the platform boundary: nanosleep$'

# A system path opened by name, even where opening files is allowed.
write src/common/Names.cpp <<'EOF'
#include "common/Names.h"

#include <cstdio>

std::string FirstLine(const std::string&) {
  std::FILE* file = std::fopen("/proc/cpuinfo", "r");
  if (file) std::fclose(file);
  return {};
}
EOF
expect "system path" 'src/common/Names.cpp:6: system path opened outside the platform boundary'

# An allowance for a call the file no longer makes.
write src/common/Names.cpp <<'EOF'
#include "common/Names.h"

std::string FirstLine(const std::string& path) {
  return path;
}
EOF
expect "stale allowance" 'scripts/lint-boundary.allow:1: allows a call that src/common/Names.cpp no longer makes'

exit $((failures > 0))
