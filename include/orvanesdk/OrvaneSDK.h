// Umbrella header of OrvaneSDK.
#pragma once

#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxTypes.h>
