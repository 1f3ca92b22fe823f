// What a board file's YAML expands to. An alias stands for the whole node it
// names, so a few kilobytes of aliases of aliases ("billion laughs") stand
// for millions of nodes; yaml-cpp builds them as one shared node, but every
// walk over the document meets each of them. The expansion is measured on
// the parser's events, before any node is built or walked.
#pragma once

#include <cstdint>
#include <string>

namespace ox::virt {

struct YamlBudget {
  uint64_t nodes = 0;        // mappings, lists and single values
  uint64_t scalarBytes = 0;  // the text of the single values
};

// Throws BoardFileError, with the line where the limit was passed, when the
// first document of `text` expands beyond `budget`, or holds an alias
// inside the node it names (a node that contains itself). YAML syntax
// errors are thrown as yaml-cpp throws them.
void CheckYamlExpansion(const std::string& text, const YamlBudget& budget);

}  // namespace ox::virt
