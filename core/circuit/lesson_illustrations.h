// The hand-drawn illustrations of the four lessons, one SVG text per lesson and board. Only the
// board's title and pin labels change between boards; everything else is fixed artwork.
#pragma once

#include <string>

#include "circuit/boards.h"

namespace voltwise {

std::string blinkIllustration(const BoardProfile& board);
std::string buttonIllustration(const BoardProfile& board);
std::string fadeIllustration(const BoardProfile& board);
std::string nightlightIllustration(const BoardProfile& board);

}  // namespace voltwise
