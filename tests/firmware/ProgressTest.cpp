// Weighted steps with child progress, reported as whole percentages.
#include "firmware/Progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ox::firmware::Progress;

struct Case {
  const char* name;
  std::vector<unsigned> weights;
  // Drives the progress through its work, finishing it.
  std::function<void(Progress&)> work;
  std::vector<int> reports;
};

void StepsDone(Progress& progress, int count) {
  for (int i = 0; i < count; ++i) progress.StepDone();
}

const Case kCases[] = {
    {"equal thirds", {1, 1, 1}, [](Progress& p) { StepsDone(p, 3); }, {33, 66, 100}},
    // 29 % as a quotient of doubles is a hair below 0.29.
    {"exact boundary", {29, 71}, [](Progress& p) { StepsDone(p, 2); }, {29, 100}},
    {"child counts units",
     {10, 80, 10},
     [](Progress& p) {
       p.StepDone();
       for (uint64_t written = 1024; written <= 4096; written += 1024) {
         p.Child().SetFraction(written, 4096);
       }
       StepsDone(p, 2);
     },
     {10, 30, 50, 70, 90, 100}},
    // One unit of thirty in a step of 3 tenths is exactly 1 %.
    {"small child share",
     {3, 7},
     [](Progress& p) {
       p.Child().SetFraction(1, 30);
       p.Finish();
     },
     {1, 100}},
    {"nested steps",
     {50, 50},
     [](Progress& p) {
       Progress& child = p.Child();
       child.AddStep(1);
       child.AddStep(1);
       StepsDone(child, 2);  // the first step's work is complete: 50
       p.StepDone();         // nothing new
       p.Child().SetFraction(1, 2);
       p.StepDone();
     },
     {25, 50, 75, 100}},
    // The last step's work is complete before the step is declared done.
    {"last child completes",
     {60, 40},
     [](Progress& p) {
       p.StepDone();
       p.Child().SetFraction(7, 7);
       p.StepDone();
     },
     {60, 100}},
    // A step of no weight still has to be done before 100.
    {"trailing empty step", {100, 0}, [](Progress& p) { StepsDone(p, 2); }, {99, 100}},
    {"only empty steps", {0, 0}, [](Progress& p) { StepsDone(p, 2); }, {100}},
    {"finish skips the rest",
     {5, 5, 90},
     [](Progress& p) {
       p.StepDone();
       p.Finish();
     },
     {5, 100}},
    {"steps past the last change nothing", {1}, [](Progress& p) { StepsDone(p, 4); }, {100}},
};

TEST(Progress, WeightedSteps) {
  for (const Case& c : kCases) {
    std::vector<int> reports;
    Progress progress([&](int percentage) { reports.push_back(percentage); });
    for (const unsigned weight : c.weights) progress.AddStep(weight);
    c.work(progress);
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(progress.Percentage(), 100) << c.name;
  }
}

TEST(Progress, ReportsEachWholePercentageOnceAndNeverGoesBack) {
  std::vector<int> reports;
  Progress progress([&](int percentage) { reports.push_back(percentage); });
  progress.AddStep(1);
  progress.AddStep(1);
  Progress& child = progress.Child();
  for (uint64_t block = 0; block <= 1000; ++block) child.SetFraction(block, 1000);
  child.SetFraction(10, 1000);  // a retry that starts the count again
  progress.StepDone();
  for (uint64_t block = 0; block <= 333; ++block) progress.Child().SetFraction(block, 333);
  progress.StepDone();

  std::vector<int> expected;
  for (int percentage = 1; percentage <= 100; ++percentage) expected.push_back(percentage);
  EXPECT_EQ(reports, expected);
}

TEST(Progress, UnitsWithoutSteps) {
  std::vector<int> reports;
  Progress progress([&](int percentage) { reports.push_back(percentage); });
  progress.SetFraction(999, 1000);  // never 100 before the end
  progress.SetFraction(0, 0);       // nothing to do is done
  EXPECT_EQ(reports, (std::vector<int>{99, 100}));
}

}  // namespace
