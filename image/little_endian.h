#pragma once

// The little-endian fields are foundation's and the FourCC test image's own; this header keeps
// building the code that takes both from here.
#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
