/*
 * Draws screen-aligned quads in 16-bit units and renders a font's glyphs into an atlas texture.
 * Init prepares both: fontconfig picks a font file, FreeType measures the glyphs, a layout is
 * tried at growing sizes until it fits, and the coverage goes into a cached image; the shader and
 * the vertex buffer follow. AddQuad fills slots set aside by Init, while Draw and DrawQuad both go
 * through DrawStrips, which rewrites the one shared vertex buffer. On a new object the capacity is
 * 0 and there is no buffer, so adding and drawing do nothing before Init succeeds.
 */
#include "render/render2d.h"

#include "platform/message_sink.h"
#include "render/shader_programs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace {

constexpr uint32_t ATLAS_START_SIDE = 128;
constexpr uint32_t ATLAS_DOTS_PER_INCH = 96;
constexpr float ATLAS_SPACING_FACTOR = 0.3f;
constexpr const char* ATLAS_FALLBACK_FAMILY = "sans-serif";

// An open FreeType face, released with the library.
class FontFace {
public:
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    // The face goes before the library, because FT_Done_FreeType frees the faces still open and a
    // later FT_Done_Face would touch freed memory.
    ~FontFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    bool Open(const std::string& file, int index)
    {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, file.c_str(), index, &face) == 0;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The file and face index fontconfig chooses for a family; the family it really found in
// matchedFamily.
bool MatchFont(FcConfig* config, const char* family, std::string& file, int& index, std::string& matchedFamily)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Both substitutions have to run before FcFontMatch, which expects a pattern with the
    // configured aliases and the default values filled in.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* path = nullptr;
    FcChar8* name = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        // The strings belong to the match, so they are copied before FcPatternDestroy frees it.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        matchedFamily = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch
                            ? reinterpret_cast<const char*>(name)
                            : "";
    }
    FcPatternDestroy(match);
    return found;
}

// The face itself when it is installed, otherwise the default sans face. A configuration of
// its own, released afterwards, leaves no fontconfig state behind.
bool OpenFont(const char* family, FontFace& font)
{
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config)
        return false;
    std::string file;
    std::string matchedFamily;
    int index = 0;
    bool found = MatchFont(config.get(), family, file, index, matchedFamily);
    // Fontconfig answers with its nearest font rather than with nothing, so a different family
    // name is how a missing font shows. The comparison ignores case.
    if (!found || strcasecmp(matchedFamily.c_str(), family) != 0)
        found = MatchFont(config.get(), ATLAS_FALLBACK_FAMILY, file, index, matchedFamily);
    return found && font.Open(file, index);
}

// What the layout needs of each glyph: its extent as a text of one character.
struct GlyphExtents {
    uint32_t advance[Render2d::GLYPH_COUNT] = {};
    uint32_t height = 0;
    int32_t ascender = 0;
};

// Needs a pixel size set on the face, whose metrics are in 64ths of a pixel. Ascender and
// descender are both rounded outwards: 2060 gives (2060 + 63) >> 6 = 33, and -421 gives 7 because
// the shift of a negative value rounds down, for a height of 40.
bool MeasureGlyphs(FT_Face face, GlyphExtents& extents)
{
    extents.ascender = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    int32_t descender = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
    extents.height = static_cast<uint32_t>(std::max(extents.ascender + descender, 1));
    for (uint32_t i = 0; i < Render2d::GLYPH_COUNT; ++i) {
        if (FT_Load_Char(face, Render2d::GLYPH_FIRST + i, FT_LOAD_DEFAULT) != 0)
            return false;
        // Rounded to the nearest pixel, so 1000 gives 1032 >> 6 = 16; a negative advance counts as
        // 0.
        extents.advance[i] = static_cast<uint32_t>(std::max<FT_Pos>((face->glyph->advance.x + 32) >> 6, 0));
    }
    return true;
}

struct GlyphPlace {
    uint32_t x = 0;
    uint32_t y = 0;
};

// Rows of glyphs from the top left, spacing pixels on either side of each; false when they do
// not fit width x height.
bool LayOutGlyphs(const GlyphExtents& extents, uint32_t spacing, uint32_t width, uint32_t height,
                  GlyphPlace (&places)[Render2d::GLYPH_COUNT])
{
    uint64_t x = spacing;
    uint64_t y = 0;
    for (uint32_t i = 0; i < Render2d::GLYPH_COUNT; ++i) {
        uint64_t cx = extents.advance[i];
        // With a spacing of 15 and a width of 128, glyphs 20 wide go to x = 15 and 65; the third
        // would start at 115 and need 150, so it opens the next row, one empty pixel below this
        // one.
        if (x + cx + spacing > width) {
            x = spacing;
            y += extents.height + 1;
        }
        if (y + extents.height > height)
            return false;
        places[i] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        x += cx + 2 * uint64_t{spacing};
    }
    return true;
}

// Draws a glyph's coverage with its pen at (x, baseline).
bool DrawGlyph(FT_Face face, uint32_t character, int64_t x, int64_t baseline, std::vector<uint8_t>& coverage,
               uint32_t width, uint32_t height)
{
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
        return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // A glyph without ink, such as the space, has no rows and passes; a bitmap in another format
    // would be misread as one coverage byte a pixel.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        return false;
    const int64_t left = x + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows count downwards, hence the
    // subtraction.
    const int64_t top = baseline - face->glyph->bitmap_top;
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        int64_t py = top + row;
        if (py < 0 || py >= height)
            continue;
        const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (uint32_t column = 0; column < bitmap.width; ++column) {
            int64_t px = left + column;
            if (px < 0 || px >= width)
                continue;
            uint8_t& target = coverage[static_cast<size_t>(py) * width + static_cast<size_t>(px)];
            // Glyphs may reach into a neighbour's cell, so the stronger coverage stays rather than
            // the last one drawn.
            target = std::max(target, source[column]);
        }
    }
    return true;
}

// Cuts towards zero, so 0.5 becomes 16383 and 1 becomes 32767. The clamp comes before the cast, as
// converting a float outside the 16-bit range is undefined.
int16_t OverlayUnits(float value)
{
    float scaled = std::trunc(value * Render2d::UNIT);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

Render2d::Render2d(gpu::Device& device, ShaderRegistry& shaders, MaterialStates& materials, TextureCache& textures)
    : device(device), shaders(shaders), materials(materials), textures(textures)
{
}

bool Render2d::BuildAtlas(const char* face, uint32_t pointSize)
{
    FontFace font;
    if (face == nullptr || !OpenFont(face, font))
        return false;
    // GDI's negative height: the em square in pixels at the screen's dots per inch.
    uint32_t pixelHeight = (pointSize * ATLAS_DOTS_PER_INCH + 36) / 72;
    // 32 points give (3072 + 36) / 72 = 43 pixels, the 36 rounding to the nearest; a size of 0
    // points gives 0 and fails here.
    if (pixelHeight == 0 || FT_Set_Pixel_Sizes(font.face, 0, pixelHeight) != 0)
        return false;
    GlyphExtents extents;
    if (!MeasureGlyphs(font.face, extents))
        return false;
    spacing = static_cast<int32_t>(std::ceil(ATLAS_SPACING_FACTOR * static_cast<float>(extents.height)));
    const uint32_t margin = static_cast<uint32_t>(spacing);
    GlyphPlace places[GLYPH_COUNT];
    uint32_t side = ATLAS_START_SIDE;
    // A failed attempt doubles the square's side, and the next one writes the places again from
    // the start.
    while (!LayOutGlyphs(extents, margin, side, side, places)) {
        if (side >= RendererValues::TEXTURE_SIDE_LIMIT)
            return false;
        side *= 2;
    }
    std::vector<uint8_t> coverage(size_t{side} * side, 0);
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        const GlyphPlace& place = places[i];
        if (!DrawGlyph(font.face, GLYPH_FIRST + i, place.x, int64_t{place.y} + extents.ascender, coverage, side, side))
            return false;
        const float w = static_cast<float>(side);
        // The rectangle takes in the margin on both sides but none above or below. Rows start at
        // the margin, so place.x - margin cannot go below 0; with a margin of 15 and an advance of
        // 20, a glyph at 15 covers 0 to 50 and the next begins at 50.
        glyphs[i] = {static_cast<float>(place.x - margin) / w, static_cast<float>(place.y) / w,
                     static_cast<float>(place.x + extents.advance[i] + margin) / w,
                     static_cast<float>(place.y + extents.height) / w};
    }
    Image* image = textures.Acquire(nullptr, atlasHandle);
    if (image == nullptr)
        return false;
    LockedLevel locked;
    if (!image->Create(PF_ARGB4444, side, side) || !image->Lock(0, locked)) {
        image->Release();
        return false;
    }
    // White, with the glyph's coverage as alpha.
    for (uint32_t y = 0; y < side; ++y) {
        uint8_t* row = locked.bits + size_t{y} * locked.pitch;
        for (uint32_t x = 0; x < side; ++x) {
            // The top four bits remain: coverage 200 gives 12 and the texel 0xCFFF, stored as FF
            // then CF. Coverage below 16 gives a texel of 0.
            uint32_t a = coverage[size_t{y} * side + x] >> 4;
            uint16_t texel = a != 0 ? static_cast<uint16_t>((a << 12) | 0x0FFF) : 0;
            row[x * 2] = static_cast<uint8_t>(texel & 0xFF);
            row[x * 2 + 1] = static_cast<uint8_t>(texel >> 8);
        }
    }
    image->Unlock(0);
    atlasWidth = side;
    atlasHeight = side;
    return true;
}

bool Render2d::Init(uint32_t quadCapacity, const char* face, uint32_t pointSize)
{
    bool built = BuildAtlas(face, pointSize);
    if (built) {
        shader = shaders.RegisterVertexShader("vs20_Orthographic", ShaderProgramSource("vs20_Orthographic"),
                                              PROGRAM_MASK_ORTHOGRAPHIC, nullptr);
        vertexBuffer = gpu::VertexBuffer::Create(size_t{quadCapacity} * VERTEX_STRIDE * 4);
        built = shader != SHADER_NONE && vertexBuffer != nullptr;
    }
    // The shader or the buffer can fail after the atlas was made, so the atlas is released here as
    // well.
    if (!built) {
        if (Image* atlas = textures.Find(atlasHandle))
            atlas->Release();
        vertexBuffer.reset();
        platform::ShowMessage("Error!", "Error Creating Render2d");
        return false;
    }
    quads.assign(quadCapacity, OverlayQuad());
    quadCount = 0;
    capacity = quadCapacity;
    return true;
}

void Render2d::AddQuad(int32_t material, float x0, float y0, float x1, float y1)
{
    if (quadCount >= capacity)
        return;
    OverlayQuad& quad = quads[quadCount++];
    quad = OverlayQuad();
    quad.material = material;
    quad.x0 = OverlayUnits(x0);
    quad.y0 = OverlayUnits(y0);
    quad.x1 = OverlayUnits(x1);
    quad.y1 = OverlayUnits(y1);
    quad.s1 = UNIT;
    quad.t1 = UNIT;
}

void Render2d::Draw()
{
    if (quadCount == 0)
        return;
    DrawStrips({quads.data(), quadCount}, quads[0].material);
}

// Uses the start of the same vertex buffer as Draw, which is why Draw has to write its quads again
// each time.
void Render2d::DrawQuad(const OverlayQuad& quad)
{
    DrawStrips({&quad, 1}, quad.material);
}

void Render2d::DrawStrips(std::span<const OverlayQuad> list, int32_t material)
{
    // The buffer has room for capacity quads, so a longer list would be written past its end.
    if (!vertexBuffer || list.size() > capacity)
        return;
    uint8_t* bytes = vertexBuffer->Lock();
    for (size_t i = 0; i < list.size(); ++i) {
        const OverlayQuad& quad = list[i];
        // Top left, top right, bottom left, bottom right: the order in which a strip's two
        // triangles cover the rectangle.
        const int16_t corners[4][4] = {
            {quad.x0, quad.y0, quad.s0, quad.t0},
            {quad.x1, quad.y0, quad.s1, quad.t0},
            {quad.x0, quad.y1, quad.s0, quad.t1},
            {quad.x1, quad.y1, quad.s1, quad.t1},
        };
        for (uint32_t k = 0; k < 4; ++k) {
            // Position x, y, z, w and then texture s, t: six 16-bit values make the 12 bytes of
            // VERTEX_STRIDE.
            const int16_t vertex[6] = {corners[k][0], corners[k][1], quad.z, quad.w, corners[k][2], corners[k][3]};
            std::memcpy(bytes + (i * 4 + k) * VERTEX_STRIDE, vertex, VERTEX_STRIDE);
        }
    }
    vertexBuffer->Unlock();
    shaders.Bind(shader);
    materials.Apply(material);
    device.SetStreamSource(0, vertexBuffer.get(), 0, VERTEX_STRIDE);
    // Each quad is a strip of its own, so quads after the first do not join up with it.
    for (uint32_t i = 0; i < list.size(); ++i)
        device.DrawPrimitive(gpu::PT_TRIANGLESTRIP, i * 4, 2);
}

// With the count and the capacity at 0, AddQuad and Draw return at once until the next Init.
void Render2d::Shutdown()
{
    vertexBuffer.reset();
    quads.clear();
    quads.shrink_to_fit();
    quadCount = 0;
    capacity = 0;
}
