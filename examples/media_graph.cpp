// Reads the board's media graph and names the sensor behind each capture
// node.
//
//   media_graph [/dev/mediaN [PATTERN]]
//
// Without a node it reads the board's capture media device; PATTERN (an
// ECMAScript regular expression, searched in entity names) picks the
// sensors, "sensor" in any case by default.
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "";
  const std::string pattern = argc > 2 ? argv[2] : "[Ss]ensor|SENSOR";
  if (path.empty()) {
    media_info info;
    if (OxGetMediaDevice(info) != 0) {
      std::fprintf(stderr, "no capture media device on this board\n");
      return 3;
    }
    path = info.path;
  }

  libCamera::MediaDevice media(path);
  const int populated = media.populate();
  if (populated != 0) {
    std::fprintf(stderr, "cannot read the graph of %s: %d\n", path.c_str(), populated);
    return 1;
  }
  std::printf("%s: %s, %zu entities\n", path.c_str(), media.model.c_str(), media.entities.size());
  int sensors = 0;
  for (libCamera::MediaEntity* entity : media.entities) {
    if (entity->type != libCamera::MediaEntity::Type::V4L2VideoDevice) continue;
    const int id = media.getSensorEntityIdxByEntity(pattern, entity);
    if (id < 0) continue;
    std::printf("/dev/%s (%s) <- %s\n", entity->deviceNode.c_str(), entity->name.c_str(),
                media.getEntityById(id)->name.c_str());
    ++sensors;
  }
  media.release();
  return sensors > 0 ? 0 : 2;
}
