// Firmware feature gates compare dotted four-part versions such as
// "24.07.03.01" with a minimum version.
#pragma once

#include <string>

// -1 when `a` is older than `b`, 1 when newer, 0 when the first four pieces
// are equal. Each piece counts modulo 256; pieces beyond the fourth are
// ignored. A version of fewer than four pieces, or with a piece that is not
// a number, cannot be read and counts as older.
int CompareVersions(const std::string& a, const std::string& b);
