#pragma once

#include <cstdint>

// How many times a picture of these sides can be halved, at most limit times, with its longer
// side still at least side pixels: 0 for a side of 0, which asks for the whole picture.
uint32_t HalvingsForSide(uint32_t width, uint32_t height, uint32_t side, uint32_t limit);
