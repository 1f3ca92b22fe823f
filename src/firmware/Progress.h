// The progress of a firmware operation, reported as whole percentages.
//
// An operation divides its work into weighted steps (erase 10, program 80,
// verify 10); a step may hand a child progress to the code that does it,
// which counts its own units (bytes, blocks) or divides itself into steps
// again. The root turns all of it into one percentage that never goes back,
// reaches 100 exactly when everything is done and not before, and calls its
// callback only when the whole percentage changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ox::firmware {

class Progress {
 public:
  using Report = std::function<void(int percentage)>;

  explicit Progress(Report report = {});
  // A child of `parent`; only a Progress can make the key.
  class ChildKey {
    friend class Progress;
    ChildKey() {}  // user-provided: no aggregate initialisation from outside
  };
  Progress(ChildKey, Progress* parent);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Appends a step; weights are relative to each other.
  void AddStep(unsigned weight);
  // The progress inside the current step. The same object serves every
  // step: StepDone empties it for the next one. Outside any step (none
  // added, or all done) what it reports moves nothing.
  Progress& Child();
  // The current step is complete; the next one begins. Nothing after the
  // last step.
  void StepDone();
  // For work counted in units rather than steps: `done` of `total`. Nothing
  // to do (total 0) is complete.
  void SetFraction(uint64_t done, uint64_t total);
  // All the work is done, whatever is left of it.
  void Finish();

  // The highest whole percentage reached so far.
  int Percentage() const { return percentage_; }

 private:
  double Fraction() const;
  bool Complete() const;
  bool InStep() const { return stepsDone_ < weights_.size(); }
  void Changed();
  void Clear();

  Report report_;
  Progress* parent_ = nullptr;
  std::vector<unsigned> weights_;
  size_t stepsDone_ = 0;
  uint64_t done_ = 0;  // without steps: done_ of total_
  uint64_t total_ = 1;
  std::unique_ptr<Progress> child_;
  int percentage_ = 0;
};

}  // namespace ox::firmware
