// Umbrella header of OrvaneSDK.
#pragma once

#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxCyusb.h>
#include <orvanesdk/OxDriverControls.h>
#include <orvanesdk/OxFirmware.h>
#include <orvanesdk/OxHeaders.h>
#include <orvanesdk/OxMaker.h>
#include <orvanesdk/OxMakerTypes.h>
#include <orvanesdk/OxMedia.h>
#include <orvanesdk/OxProfiles.h>
#include <orvanesdk/OxRoutes.h>
#include <orvanesdk/OxTypes.h>
