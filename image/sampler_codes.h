#pragma once

#include <cstdint>

// Sampler codes of a material stage: the Direct3D 9 numbers, which the device takes as they are.
enum SamplerFilter : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
};

enum SamplerAddress : uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
};
