// `oxcam set`, and the property lookup that `get` shares with it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "IspProperties.h"
#include "Names.h"

namespace oxcam {

// A property by the name oxcam gives it: one of the two is set.
struct PropertyRef {
  const UvcPropertyName* uvc = nullptr;
  const IspPropertyName* isp = nullptr;
};

// The property called `name`; ends the command, naming the known ones, when
// there is none.
PropertyRef FindProperty(const std::string& name);

void AddSetCommand(CLI::App& app);

}  // namespace oxcam
