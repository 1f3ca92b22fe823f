// A route activation that works replaces the manager's device list, so that
// the MIPI enumerators run again and find the cameras behind new routes; one
// that fails keeps the list.
#include <gtest/gtest.h>

#include "discovery/OxCameraManagerLinux.h"
#include "e2e/RouteBoard.h"

namespace {

class CountingEnumerator : public OxMIPIDeviceEnumerator {
 public:
  explicit CountingEnumerator(int& runs) : runs(runs) {}
  int Enumerate(std::vector<cameraInfo>&) override {
    ++runs;
    return 0;
  }

 private:
  int& runs;
};

TEST_F(RouteBoard, OnlyASuccessfulActivationScansTheBoardAfresh) {
  InstallBoardFile("imx95.yaml");
  int runs = 0;
  OxCameraManagerLinux manager(MIPIEnumeratorFactories{
      [&](const OxConfigMap&) { return std::make_unique<CountingEnumerator>(runs); },
      [&] { return std::make_unique<CountingEnumerator>(runs); }});
  manager.DiscoverCameraDevices();
  const int before = runs;
  ASSERT_GT(before, 0);

  const auto route = manager.LoadRouteYamlConfig(kRoutesDir + "imx95.yaml");
  ASSERT_TRUE(route) << log.Text();
  board->FailNextIoctls(NodeOf("crossbar"), 1, EIO, VIDIOC_SUBDEV_S_CLIENT_CAP);
  EXPECT_EQ(manager.ActivateYamlRouteConfig(route), -1);
  manager.DiscoverCameraDevices();
  EXPECT_EQ(runs, before);

  EXPECT_EQ(manager.ActivateYamlRouteConfig(route), 0) << log.Text();
  EXPECT_GT(runs, before);
}

}  // namespace
