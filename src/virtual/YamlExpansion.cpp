#include "virtual/YamlExpansion.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <sstream>
#include <vector>

#include "virtual/BoundedFile.h"
#include "virtual/YamlFields.h"

namespace ox::virt {
namespace {

constexpr const char* kAliasRule = " (an alias counts as what it names, at each use)";

struct Expansion {
  uint64_t nodes = 0;
  uint64_t scalarBytes = 0;
};

// Counts the document as if every alias were written out. A collection's
// expansion is what the count grew by between its start and its end, so
// that an alias adds its anchor's whole expansion in one step.
class ExpansionCounter : public YAML::EventHandler {
 public:
  explicit ExpansionCounter(const YamlBudget& budget) : budget(budget) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Leaf(mark, anchor, 0); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    Leaf(mark, anchor, value.size());
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto named = finished.find(anchor);
    // yaml-cpp knows the anchor from the start of its node: an alias of one
    // that is not finished stands inside it.
    if (named == finished.end())
      throw BoardFileError(mark, "", "an alias inside the node it names");
    Add(mark, named->second);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  struct OpenCollection {
    YAML::anchor_t anchor;
    Expansion before;
  };

  void Leaf(const YAML::Mark& mark, YAML::anchor_t anchor, uint64_t bytes) {
    Add(mark, {1, bytes});
    if (anchor != YAML::NullAnchor) finished[anchor] = {1, bytes};
  }
  void Open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    open.push_back({anchor, total});
    Add(mark, {1, 0});
  }
  void Close() {
    const OpenCollection closing = open.back();
    open.pop_back();
    if (closing.anchor != YAML::NullAnchor) {
      finished[closing.anchor] = {total.nodes - closing.before.nodes,
                                  total.scalarBytes - closing.before.scalarBytes};
    }
  }
  // Every expansion added is at most the budget, so the sums cannot wrap.
  void Add(const YAML::Mark& mark, const Expansion& more) {
    total.nodes += more.nodes;
    total.scalarBytes += more.scalarBytes;
    if (total.nodes > budget.nodes) {
      throw BoardFileError(mark, "",
                           "the board expands to more than " + std::to_string(budget.nodes) +
                               " YAML nodes" + kAliasRule);
    }
    if (total.scalarBytes > budget.scalarBytes) {
      throw BoardFileError(
          mark, "",
          "the board's values expand to more than " + SizeText(budget.scalarBytes) + kAliasRule);
    }
  }

  YamlBudget budget;
  Expansion total;
  std::vector<OpenCollection> open;
  std::map<YAML::anchor_t, Expansion> finished;
};

}  // namespace

void CheckYamlExpansion(const std::string& text, const YamlBudget& budget) {
  std::istringstream stream(text);
  YAML::Parser parser(stream);
  ExpansionCounter counter(budget);
  parser.HandleNextDocument(counter);
}

}  // namespace ox::virt
