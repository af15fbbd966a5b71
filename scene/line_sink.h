#pragma once

#include "scene/matrix.h"

#include <cstdint>

// What the skeletons ask of the renderer's lines; each add is refused whole (false) when it
// does not fit.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual bool AddLine(const Vector3& a, uint32_t colourA, const Vector3& b, uint32_t colourB, bool onTop) = 0;
    virtual bool AddAxes(const Vector3& p, float size, bool onTop) = 0;
};
