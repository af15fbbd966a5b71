/*
 * Builds the text of a .x file in one growing string. Formatted pieces go through Printf and
 * ready-made ones through Add, with Indent and Finite supplying arguments that print cleanly.
 * AddHeader appends the preamble and then the version block, so it has to be called before
 * anything else is added. The preamble comes from the template table, is assembled once and then
 * shared by every later file.
 */
#include "model/x_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t X_INDENT_LIMIT = 64;
// Indent hands out pointers into the tail of this array, so it must stay nothing but tabs up to
// the terminator.
constexpr char X_INDENTS[X_INDENT_LIMIT + 1] =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Fixed columns: the magic, format version 03.03, "txt " with its padding space, and 32-bit
// floats.
constexpr char X_SIGNATURE_LINE[] = "xof 0303txt 0032\r\n\r\n";
constexpr uint32_t X_VERSION_MAJOR = 2;
constexpr uint32_t X_VERSION_MINOR = 0;
// The quotes belong to the value, because the XFileVersion template declares this member as a
// STRING.
constexpr char X_CREATOR_NOTICE[] = "\"Written by Vaultpeek\"";

// One template declaration. The member strings carry their own semicolons; BuildPreamble adds only
// the tab and the line end.
struct XTemplate {
    const char* name;
    const char* guid;
    std::vector<const char*> members;
};

// Written out in this order and letter for letter, including the mixed case of the GUIDs and the
// tabs inside some members, so any edit changes the bytes at the start of every file.
const XTemplate X_TEMPLATES[] = {
    {"Frame", "3d82ab46-62da-11cf-ab39-0020af71e433", {"[...]"}},
    {"Matrix4x4", "f6f23f45-7686-11cf-8f52-0040333594a3", {"array FLOAT matrix[ 16 ];"}},
    {"FrameTransformMatrix", "f6f23f41-7686-11cf-8f52-0040333594a3", {"Matrix4x4 frameMatrix;"}},
    {"Vector", "3d82ab5e-62da-11cf-ab39-0020af71e433", {"FLOAT x;", "FLOAT y;", "FLOAT z;"}},
    {"MeshFace", "3d82ab5f-62da-11cf-ab39-0020af71e433",
     {"DWORD nFaceVertexIndices;", "array DWORD faceVertexIndices[ nFaceVertexIndices ];"}},
    {"Mesh", "3d82ab44-62da-11cf-ab39-0020af71e433",
     {"DWORD nVertices;", "array Vector vertices[ nVertices ];", "DWORD nFaces;", "array MeshFace faces[ nFaces ];",
      "[...]"}},
    {"MeshNormals", "f6f23f43-7686-11cf-8f52-0040333594a3",
     {"DWORD nNormals;", "array Vector normals[ nNormals ];", "DWORD nFaceNormals;",
      "array MeshFace faceNormals[ nFaceNormals ];"}},
    {"Coords2d", "f6f23f44-7686-11cf-8f52-0040333594a3", {"FLOAT u;", "FLOAT v;"}},
    {"MeshTextureCoords", "f6f23f40-7686-11cf-8f52-0040333594a3",
     {"DWORD nTextureCoords;", "array Coords2d textureCoords[ nTextureCoords ];"}},
    {"ColorRGBA", "35ff44e0-6c7c-11cf-8f52-0040333594a3", {"FLOAT red;", "FLOAT green;", "FLOAT blue;", "FLOAT alpha;"}},
    {"ColorRGB", "d3e16e81-7835-11cf-8f52-0040333594a3", {"FLOAT red;", "FLOAT green;", "FLOAT blue;"}},
    {"Material", "3d82ab4d-62da-11cf-ab39-0020af71e433",
     {"ColorRGBA faceColor;", "FLOAT power;", "ColorRGB specularColor;", "ColorRGB emissiveColor;", "[...]"}},
    {"MeshMaterialList", "f6f23f42-7686-11cf-8f52-0040333594a3",
     {"DWORD nMaterials;", "DWORD nFaceIndexes;", "array DWORD faceIndexes[ nFaceIndexes ];",
      "[ Material <3d82ab4d-62da-11cf-ab39-0020af71e433> ]"}},
    {"TextureFilename", "a42790e1-7810-11cf-8f52-0040333594a3", {"STRING filename;"}},
    {"VertexDuplicationIndices", "b8d65549-d7c9-4995-89cf-53a9a8b031e3",
     {"DWORD nIndices;", "DWORD nOriginalVertices;", "array DWORD indices[ nIndices ];"}},
    {"XSkinMeshHeader", "3cf169ce-ff7c-44ab-93c0-f78f62d172e2",
     {"WORD nMaxSkinWeightsPerVertex;", "WORD nMaxSkinWeightsPerFace;", "WORD nBones;"}},
    {"SkinWeights", "6f0d123b-bad2-4167-a0d0-80224f25fabb",
     {"STRING transformNodeName;", "DWORD nWeights;", "array DWORD vertexIndices[ nWeights ];",
      "array FLOAT weights[ nWeights ];", "Matrix4x4 matrixOffset;"}},
    {"AnimationSet", "3D82AB50-62DA-11cf-AB39-0020AF71E433", {"[ Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433> ]"}},
    {"Animation", "3D82AB4F-62DA-11cf-AB39-0020AF71E433", {"[...]"}},
    {"AnimationKey", "10DD46A8-775B-11CF-8F52-0040333594A3",
     {"DWORD keyType;", "DWORD nKeys;", "array TimedFloatKeys keys[ nKeys ];"}},
    {"XFileVersion", "5d2f08ee-553b-4e35-b506-0ee91528504a", {"WORD\tuMajor;", "WORD\tuMinor;", "STRING\tcopyright;"}},
    {"ModelInstance", "37bf2acd-35a8-4320-b5f7-742d8669707d", {"STRING szModelFileName;", "Matrix4x4 matrix;"}},
    {"PlacedEntity", "f897d565-4a75-4826-9ea0-9d4a722f456c", {"STRING szModelFileName;", "Matrix4x4 matrix;"}},
};

std::string BuildPreamble()
{
    std::string preamble = X_SIGNATURE_LINE;
    for (const XTemplate& entry : X_TEMPLATES) {
        preamble += std::string("template ") + entry.name + "\r\n{\r\n\t<" + entry.guid + ">\r\n";
        for (const char* member : entry.members)
            preamble += std::string("\t") + member + "\r\n";
        // The extra line end leaves an empty line after each template, the last one included, so
        // the version block can follow directly.
        preamble += "}\r\n\r\n";
    }
    return preamble;
}

} // namespace

const char* Indent(uint32_t depth)
{
    // Depth 3 gives the address 61 characters in, which leaves 3 tabs before the terminator; depth
    // 64 and above gives the start. The result points to static storage, so several calls can
    // serve one Printf.
    return X_INDENTS + X_INDENT_LIMIT - (depth < X_INDENT_LIMIT ? depth : X_INDENT_LIMIT);
}

double Finite(float value)
{
    // Without this, printf would write "nan" or "inf", which is no number in a .x file.
    return std::isfinite(value) ? static_cast<double>(value) : 0.0;
}

std::string_view XPreamble()
{
    // Built on the first call and kept until the program ends, so the returned view stays valid.
    static const std::string preamble = BuildPreamble();
    return preamble;
}

// Formats into a stack buffer first and formats a second time, straight into the string, only when
// the result is too long for it. No argument may point into this object's own text, since the
// resize can move it.
void XText::Printf(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // A negative length reports a formatting error; the text is then left as it was.
    if (length < 0)
        return;
    // The length excludes the terminator: 255 characters still fit the buffer, 256 take the second
    // pass.
    if (static_cast<size_t>(length) < sizeof(line)) {
        text.append(line, static_cast<size_t>(length));
        return;
    }
    size_t start = text.size();
    // One character more than needed, because vsnprintf also writes a terminator; the last resize
    // cuts it off again.
    text.resize(start + static_cast<size_t>(length) + 1);
    // The first vsnprintf used up the argument list, so it has to be started anew.
    va_start(arguments, format);
    std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format, arguments);
    va_end(arguments);
    text.resize(start + static_cast<size_t>(length));
}

void XText::AddMatrix(const Matrix43& x)
{
    // Matrix43 stores no fourth column, so 0, 0, 0 and 1 stand in the format itself. An identity
    // rotation with translation 1, 2, 3 ends in "1.000000,2.000000,3.000000,1.000000;;". No line
    // end is added; that is left to the caller.
    const float(&m)[4][3] = x.m;
    Printf("%.6f,%.6f,%.6f,0.000000, %.6f,%.6f,%.6f,0.000000, %.6f,%.6f,%.6f,0.000000, "
           "%.6f,%.6f,%.6f,1.000000;;",
           Finite(m[0][0]), Finite(m[0][1]), Finite(m[0][2]), Finite(m[1][0]), Finite(m[1][1]), Finite(m[1][2]),
           Finite(m[2][0]), Finite(m[2][1]), Finite(m[2][2]), Finite(m[3][0]), Finite(m[3][1]), Finite(m[3][2]));
}

void XText::AddHeader()
{
    Add(XPreamble());
    Printf("XFileVersion\r\n{\r\n\t%u;%u;\r\n\t", X_VERSION_MAJOR, X_VERSION_MINOR);
    Add(X_CREATOR_NOTICE);
    Add(";\r\n}\r\n\r\n");
}
