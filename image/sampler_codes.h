#pragma once

#include <cstdint>

// Sampler codes of a material stage: the Direct3D 9 numbers, which the device takes as they are.
constexpr uint32_t TEXF_NONE = 0;
constexpr uint32_t TEXF_POINT = 1;
constexpr uint32_t TEXF_LINEAR = 2;
constexpr uint32_t TEXF_ANISOTROPIC = 3;

constexpr uint32_t TADDRESS_WRAP = 1;
constexpr uint32_t TADDRESS_MIRROR = 2;
constexpr uint32_t TADDRESS_CLAMP = 3;
