// Boot-data headers as text.
#pragma once

#include <orvanesdk/OxHeaders.h>

#include <string>
#include <utility>
#include <vector>

namespace oxcam {

using Lines = std::vector<std::pair<std::string, std::string>>;  // label, value

Lines DescribeHeader(const OxHeaderV3& header);
Lines DescribeHeader(const OxHeaderV2& header);
void PrintLines(const Lines& lines);

}  // namespace oxcam
