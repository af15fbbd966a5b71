#pragma once

#include <cstdint>

// How many vertex frames a Quake model holds (md2 "IDP2", md3 "IDP3", Quake 1 mdl "IDPO"), as
// its header counts them; 0 for other files and headers cut short. The models show their
// first frame.
uint32_t VertexFrameCount(const uint8_t* bytes, uint32_t size);
