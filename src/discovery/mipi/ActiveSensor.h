// The sensor that actually feeds a capture node, found upstream through the
// enabled links and, at sub-devices that route streams, only through the
// routes that are active.
//
// A plain upstream walk through every link, as the media model's
// getSensorEntityIdxByEntity makes, cannot tell the cameras apart that
// share a crossbar: from every ISI channel it reaches the first camera
// input's sensor first. Following the active routes reaches the sensor
// that the channel's stream comes from.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <string>

// The first entity upstream of `capture` on an active path whose name
// matches the ECMAScript `pattern` (a search); null when no active path
// leads to one.
libCamera::MediaEntity* SensorOnActivePath(const std::string& pattern,
                                           libCamera::MediaEntity* capture);
