#include "firmware/Progress.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace ox::firmware {

namespace {

// Fractions are sums and products of quotients of whole numbers; a
// fraction of exactly 29 % can come out a hair below 0.29. Whole
// percentages are taken after adding far less than the smallest step any
// operation makes, and never reach 100 before the work is complete.
constexpr double kRoundingSlack = 1e-9;

}  // namespace

Progress::Progress(Report report) : report_(std::move(report)) {}

Progress::Progress(ChildKey, Progress* parent) : parent_(parent) {}

Progress::~Progress() = default;

void Progress::AddStep(unsigned weight) {
  weights_.push_back(weight);
  Changed();
}

Progress& Progress::Child() {
  if (!child_) child_ = std::make_unique<Progress>(ChildKey(), this);
  return *child_;
}

void Progress::StepDone() {
  if (!InStep()) return;
  ++stepsDone_;
  if (child_) child_->Clear();
  Changed();
}

void Progress::SetFraction(uint64_t done, uint64_t total) {
  total_ = std::max<uint64_t>(total, 1);
  done_ = total == 0 ? 1 : std::min(done, total);
  Changed();
}

void Progress::Finish() {
  stepsDone_ = weights_.size();
  done_ = total_;
  if (child_) child_->Clear();
  Changed();
}

double Progress::Fraction() const {
  if (weights_.empty()) return static_cast<double>(done_) / static_cast<double>(total_);
  const uint64_t total = std::accumulate(weights_.begin(), weights_.end(), uint64_t{0});
  if (total == 0) return Complete() ? 1.0 : 0.0;
  const uint64_t done =
      std::accumulate(weights_.begin(), weights_.begin() + stepsDone_, uint64_t{0});
  const double inStep = InStep() && child_ ? weights_[stepsDone_] * child_->Fraction() : 0.0;
  return (static_cast<double>(done) + inStep) / static_cast<double>(total);
}

bool Progress::Complete() const {
  if (weights_.empty()) return done_ == total_;
  if (!InStep()) return true;
  // The last step's own work is complete before it is declared done.
  return stepsDone_ + 1 == weights_.size() && child_ && child_->Complete();
}

void Progress::Changed() {
  const int whole =
      Complete() ? 100
                 : std::min(99, static_cast<int>(std::floor(100 * Fraction() + kRoundingSlack)));
  if (whole > percentage_) {
    percentage_ = whole;
    if (report_) report_(whole);
  }
  if (parent_) parent_->Changed();
}

void Progress::Clear() {
  weights_.clear();
  stepsDone_ = 0;
  done_ = 0;
  total_ = 1;
  percentage_ = 0;
  if (child_) child_->Clear();
}

}  // namespace ox::firmware
