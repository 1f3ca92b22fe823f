// The sub-device name that the headless upgrade reads the module's bus and
// address from.
#include <cstdio>

#include "FuzzParsers.h"
#include "families/zeps/HeadlessUpgrade.h"

namespace fuzz {

void ParseSubdevName(ox::ByteSpan bytes) {
  const ox::zeps::SubdevNameParse parse = ox::zeps::ParseSubdevName(AsText(bytes));
  if (parse.fault != ox::zeps::SubdevNameFault::None) return;
  char name[32];
  std::snprintf(name, sizeof name, "sensor %u-%04x", parse.info.bus, parse.info.slave);
  const ox::zeps::SubdevNameParse again = ox::zeps::ParseSubdevName(name);
  Require(again.fault == ox::zeps::SubdevNameFault::None && again.info.bus == parse.info.bus &&
          again.info.slave == parse.info.slave);
}

}  // namespace fuzz
