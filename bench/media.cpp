// Cost of reading and walking a media graph on virtual boards of 8, 64 and
// 512 entities. Populating and walking must grow linearly with the graph:
// the report gives the cost per entity, the 512/64 ratio (linear is 8) and
// the requests one populate makes of the platform (ioctls, /dev look-ups),
// which must not grow with the graph beyond one /dev listing's worth.
//
// Each board is a row of camera pipelines of four entities: a sensor
// sub-device, a CSI-2 receiver sub-device that routes stream 0 through, a
// capture video node and the sensor's lens (no device node, an ancillary
// link). The platform is process-wide, so each board is measured in a child
// process of its own.
#include <orvanesdk/OxMedia.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BestTime.h"
#include "ChildProcess.h"
#include "platform/Platform.h"
#include "support/ForwardingPlatform.h"
#include "virtual/Board.h"

namespace {

constexpr int kBatches = 9;
// Each batch handles about this many entities in all, whatever the board.
constexpr int kEntitiesPerBatch = 8192;

std::string PipelinesBoardText(int entities) {
  const int pipelines = entities / 4;
  std::string entitiesText, links;
  for (int i = 0; i < pipelines; ++i) {
    const std::string n = std::to_string(i);
    entitiesText += "      - {name: sensor " + n +
                    ", function: camera-sensor, node: " + std::to_string(2 * i) +
                    ", pads: [source]}\n";
    entitiesText += "      - {name: csi " + n +
                    ", function: video-interface-bridge, node: " + std::to_string(2 * i + 1) +
                    ", pads: [sink, source], routes: [{sink: 0/0, source: 1/0, active: true}]}\n";
    entitiesText += "      - {name: capture " + n +
                    ", function: io-v4l, interface: video, node: " + n + ", pads: [sink]}\n";
    entitiesText += "      - {name: lens " + n + ", function: lens, interface: none}\n";
    links += "      - {source: \"sensor " + n + ":0\", sink: \"csi " + n +
             ":0\", enabled: true, immutable: true}\n";
    links +=
        "      - {source: \"csi " + n + ":1\", sink: \"capture " + n + ":0\", enabled: true}\n";
    links += "      - {source: \"sensor " + n + "\", sink: \"lens " + n + "\", ancillary: true}\n";
  }
  return "media-devices:\n  - node: 0\n    driver: bench\n    model: FSL Capture Media Device\n"
         "    entities:\n" +
         entitiesText + "    links:\n" + links;
}

// Counts what populate asks of the board.
class CountingBoard : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  int Ioctl(int fd, unsigned long request, void* argument) override {
    ++ioctls;
    return ForwardingPlatform::Ioctl(fd, request, argument);
  }
  PathStatus Stat(const std::string& path) override {
    ++lookups;
    return ForwardingPlatform::Stat(path);
  }
  PathStatus LinkStatus(const std::string& path) override {
    ++lookups;
    return ForwardingPlatform::LinkStatus(path);
  }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    ++listings;
    return ForwardingPlatform::ListDirectory(path);
  }
  long ioctls = 0, lookups = 0, listings = 0;
};

struct Costs {
  double populateUs = -1, walkUs = -1, routeWalkUs = -1, routingUs = -1;
  long ioctls = 0, lookups = 0, listings = 0;
};

template <typename Run>
double Best(int perBatch, Run run) {
  return BestSecondsPerRun(kBatches, perBatch, run) * 1e6;
}

Costs MeasureInThisProcess(int entities) {
  Costs costs;
  std::string error;
  auto board =
      ox::virt::LoadBoardText(PipelinesBoardText(entities), error, ox::virt::BoardOptions{});
  if (!board) {
    std::fprintf(stderr, "board of %d entities: %s\n", entities, error.c_str());
    return costs;
  }
  auto counting = std::make_unique<CountingBoard>(std::move(board));
  CountingBoard& platform = *counting;
  ox::platform::Install(std::move(counting));

  libCamera::MediaDevice media("/dev/media0");
  if (media.populate() != 0 || static_cast<int>(media.entities.size()) != entities) return costs;
  costs.ioctls = platform.ioctls;
  costs.lookups = platform.lookups;
  costs.listings = platform.listings;

  std::vector<libCamera::MediaEntity*> captures;
  for (libCamera::MediaEntity* entity : media.entities) {
    if (entity->type == libCamera::MediaEntity::Type::V4L2VideoDevice) captures.push_back(entity);
  }
  // Every walk must find its pipeline's sensor.
  for (libCamera::MediaEntity* capture : captures) {
    if (media.getSensorEntityIdxByEntity("^sensor ", capture) < 0 ||
        media.getSendorEntityIdByRoute("^sensor ", capture) < 0) {
      std::fprintf(stderr, "a walk missed the sensor of %s\n", capture->name.c_str());
      return costs;
    }
  }
  const int perBatch = std::max(1, kEntitiesPerBatch / entities);
  costs.populateUs = Best(perBatch, [&] { media.populate(); });
  std::vector<libCamera::MediaEntity*> fresh;
  for (libCamera::MediaEntity* entity : media.entities) {
    if (entity->type == libCamera::MediaEntity::Type::V4L2VideoDevice) fresh.push_back(entity);
  }
  costs.walkUs = Best(perBatch, [&] {
    for (libCamera::MediaEntity* capture : fresh)
      media.getSensorEntityIdxByEntity("^sensor ", capture);
  });
  costs.routeWalkUs = Best(perBatch, [&] {
    for (libCamera::MediaEntity* capture : fresh)
      media.getSendorEntityIdByRoute("^sensor ", capture);
  });
  // What walk 2 asks of each receiver: its routing table (an open, two
  // requests, a close of the sub-device), measured alone.
  std::vector<libCamera::MediaEntity*> receivers;
  for (libCamera::MediaEntity* entity : media.entities) {
    if (entity->name.rfind("csi ", 0) == 0) receivers.push_back(entity);
  }
  costs.routingUs = Best(perBatch, [&] {
    for (libCamera::MediaEntity* receiver : receivers) {
      v4l2_subdev_route* routes = nullptr;
      unsigned count = 0;
      if (media.v4l2_subdev_get_routing(receiver, &routes, &count) == 0) std::free(routes);
    }
  });
  media.release();
  return costs;
}

// Each figure the best of a few child processes: now and then a whole
// child runs slow (a core shared with another machine), which the batches
// inside one child cannot see past.
Costs BestOfChildren(int entities) {
  constexpr int kChildren = 3;
  Costs best;
  for (int child = 0; child < kChildren; ++child) {
    const Costs costs = MeasureInChild([&] { return MeasureInThisProcess(entities); }, Costs{});
    if (costs.populateUs < 0 || costs.walkUs < 0 || costs.routeWalkUs < 0) return costs;
    const auto keepBest = [](double& kept, double measured) {
      if (kept < 0 || measured < kept) kept = measured;
    };
    keepBest(best.populateUs, costs.populateUs);
    keepBest(best.walkUs, costs.walkUs);
    keepBest(best.routeWalkUs, costs.routeWalkUs);
    keepBest(best.routingUs, costs.routingUs);
    best.ioctls = costs.ioctls;
    best.lookups = costs.lookups;
    best.listings = costs.listings;
  }
  return best;
}

}  // namespace

int main() {
  const std::vector<int> sizes{8, 64, 512};
  std::vector<Costs> all;
  std::printf("%-9s %12s %10s %12s %10s %12s %10s %11s %7s %8s %9s\n", "entities", "populate us",
              "us/entity", "walk1 us", "us/entity", "walk2 us", "us/entity", "routing us", "ioctls",
              "lookups", "listings");
  for (int entities : sizes) {
    const Costs costs = BestOfChildren(entities);
    if (costs.populateUs < 0 || costs.walkUs < 0 || costs.routeWalkUs < 0) {
      std::fprintf(stderr, "the graph of %d entities could not be measured\n", entities);
      return 1;
    }
    all.push_back(costs);
    std::printf("%-9d %12.1f %10.3f %12.1f %10.3f %12.1f %10.3f %11.1f %7ld %8ld %9ld\n", entities,
                costs.populateUs, costs.populateUs / entities, costs.walkUs,
                costs.walkUs / entities, costs.routeWalkUs, costs.routeWalkUs / entities,
                costs.routingUs, costs.ioctls, costs.lookups, costs.listings);
  }
  std::printf(
      "512/64 ratio: populate %.2f, walk1 %.2f, walk2 %.2f, routing tables %.2f (linear: 8, goal: "
      "at most 9)\n",
      all[2].populateUs / all[1].populateUs, all[2].walkUs / all[1].walkUs,
      all[2].routeWalkUs / all[1].routeWalkUs, all[2].routingUs / all[1].routingUs);
  return 0;
}
