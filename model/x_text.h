#pragma once

#include "scene/matrix.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text of DirectX .x files as the writer makes it: "\r\n" line ends, "%.6f" and "%d"
// numbers, tab indents.
class XText {
public:
    void Add(std::string_view part) { text += part; }
    // printf formatting; floats go through Finite first.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // M(x): the three rotation rows and the translation as a 4 x 4 matrix of 16 numbers.
    void AddMatrix(const Matrix43& matrix);
    // The preamble of 23 templates and the version block.
    void AddHeader();
    const std::string& Text() const { return text; }

private:
    std::string text;
};

// I(n): n tabs. Indents stop growing at a depth no real hierarchy reaches, so that a hostile
// skeleton of one long chain cannot blow the text up quadratically.
const char* Indent(uint32_t depth);

// A number that "%.6f" writes as a number: NaN and infinities become 0.
double Finite(float value);

// The 3111 bytes every .x file starts with: the signature line and 23 templates.
std::string_view XPreamble();
