// The product name of a family-S MIPI module, read from its boot-data
// header while the camera is discovered.
#pragma once

#include "common/CameraInfo.h"

// Opens the module of `record` briefly and, when its boot-data header is a
// version-3 header, names the record after the header's product name and
// sensor type ("ZEPM-AR0234-C"); a ZEPM product becomes family M. 0 when
// the record was renamed; -1 when the header cannot be read or is of
// another version (the record is left as it was).
int ProbeFamilySHeader(cameraInfo& record);
