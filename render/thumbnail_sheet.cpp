/*
 * Lays a cache's thumbnails out as a grid of labelled cells in one pixel array.
 * ComposeThumbnailSheet sorts indices by name, sizes the sheet from the font's line height, then
 * fills the cells one by one: DrawPicture copies the enlarged thumbnail, LabelLines wraps the
 * name, and LabelFont draws the lines. LabelFont sets up the overlay to get its glyph atlas, keeps
 * that atlas locked, and measures and draws text on the CPU from the same glyph boxes, so wrapping
 * and drawing agree on widths.
 */
#include "render/thumbnail_sheet.h"

#include "platform/real_path.h"
#include "render/render2d.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace {

constexpr uint32_t SHEET_SCALE = 2;
constexpr uint32_t SHEET_PICTURE_SIDE = THUMBNAIL_SIDE * SHEET_SCALE;
constexpr uint32_t SHEET_MOST_COLUMNS = 8;
constexpr uint32_t SHEET_MARGIN = 8;
constexpr uint32_t SHEET_LABEL_GAP = 4;
constexpr uint32_t SHEET_LABEL_LINES = 2;
// The margin on both sides leaves 16 pixels between neighbouring pictures.
constexpr uint32_t SHEET_CELL_WIDTH = SHEET_PICTURE_SIDE + 2 * SHEET_MARGIN;
constexpr uint32_t SHEET_BACKGROUND = 0xFFFFFFFF;
constexpr char SHEET_FONT[] = "Verdana";
constexpr uint32_t SHEET_FONT_POINTS = 9;
constexpr char SHEET_CUT[] = "...";
constexpr char SHEET_UNPRINTABLE = '?';
constexpr char SHEET_BREAKS[] = "._- ";

// The overlay's glyph atlas at the labels' size, on stores that draw nothing.
class LabelFont {
public:
    LabelFont()
        : shaders(device, table), materials(table, textures), states(device, shaders, materials, textures),
          overlay(device, shaders, states, textures)
    {
        // The materials come first because their Init starts the texture cache in which the atlas
        // handle is looked up.
        valid = materials.Init() && overlay.Init(1, SHEET_FONT, SHEET_FONT_POINTS);
        Image* image = valid ? textures.Find(overlay.atlasHandle) : nullptr;
        // Draw reads two bytes per texel with the coverage in the top four bits, so any other
        // format counts as failure.
        valid = image != nullptr && image->format == PF_ARGB4444 && image->Lock(0, atlas);
    }

    ~LabelFont()
    {
        // The overlay goes down before the stores it was built on; materials.Shutdown also shuts
        // the texture cache.
        overlay.Shutdown();
        materials.Shutdown();
        shaders.Shutdown();
    }

    // The stores refer to one another, so a copy's references would still point into the source
    // object.
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    bool Valid() const { return valid; }
    uint32_t LineHeight() const { return GlyphBox('M').height; }

    // The pen's step: the box without the spacing on its two sides. A box 13 wide with spacing 2
    // advances 9. The subtraction is unsigned, so a box must be at least twice the spacing wide.
    uint32_t Advance(char c) const
    {
        Box box = GlyphBox(c);
        return box.width - 2 * static_cast<uint32_t>(overlay.spacing);
    }

    uint32_t Width(const std::string& text) const
    {
        return std::accumulate(text.begin(), text.end(), 0u, [this](uint32_t sum, char c) { return sum + Advance(c); });
    }

    // Draws the text in black with its pen starting at (x, top), blending the glyphs' coverage.
    void Draw(const std::string& text, uint32_t x, uint32_t top, ThumbnailSheet& sheet) const
    {
        for (char c : text) {
            Box box = GlyphBox(c);
            // Each glyph's box holds the spacing on both sides of its advance.
            int64_t left = int64_t{x} - overlay.spacing;
            for (uint32_t row = 0; row < box.height; ++row) {
                const uint8_t* source = atlas.bits + size_t{box.y + row} * atlas.pitch;
                for (uint32_t column = 0; column < box.width; ++column) {
                    // Signed 64-bit positions, because the spacing can put the left edge below
                    // zero; the test below clips such pixels.
                    int64_t px = left + column;
                    int64_t py = int64_t{top} + row;
                    // The second byte of a little-endian ARGB4444 texel holds alpha in its upper
                    // half, giving a coverage of 0 to 15.
                    uint32_t coverage = source[size_t{box.x + column} * 2 + 1] >> 4;
                    if (coverage == 0 || px < 0 || py < 0 || px >= sheet.width || py >= sheet.height)
                        continue;
                    uint32_t& pixel = sheet.pixels[static_cast<size_t>(py) * sheet.width + static_cast<size_t>(px)];
                    // The factor 17 stretches 0..15 to 0..255: coverage 8 gives shade 119.
                    // Neighbouring boxes overlap by twice the spacing, and keeping the darker
                    // value stops a glyph's faint edge from lightening the one before. Reading the
                    // low byte is enough because the labels lie on white and are written as grey.
                    uint32_t shade = std::min(pixel & 0xFF, 255 - coverage * 17);
                    pixel = 0xFF000000 | shade << 16 | shade << 8 | shade;
                }
            }
            x += Advance(c);
        }
    }

private:
    struct Box {
        uint32_t x, y, width, height;
    };

    Box GlyphBox(char c) const
    {
        // Through unsigned char, so that bytes above 127 do not become negative before the range
        // test.
        uint32_t code = static_cast<unsigned char>(c);
        if (code < Render2d::GLYPH_FIRST || code >= Render2d::GLYPH_FIRST + Render2d::GLYPH_COUNT)
            code = static_cast<unsigned char>(SHEET_UNPRINTABLE);
        const std::array<float, 4>& glyph = overlay.glyphs[code - Render2d::GLYPH_FIRST];
        // Both axes are scaled by the width, so the atlas is taken to be square.
        const float side = static_cast<float>(atlas.width);
        // Adding a half rounds to the nearest texel; truncation could lose one to float error.
        auto at = [side](float fraction) { return static_cast<uint32_t>(fraction * side + 0.5f); };
        return {at(glyph[0]), at(glyph[1]), at(glyph[2]) - at(glyph[0]), at(glyph[3]) - at(glyph[1])};
    }

    // Members are constructed in this order, so the stores passed by reference to a later one must
    // stay above it.
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders;
    TextureCache textures;
    MaterialTable materials;
    MaterialStates states;
    Render2d overlay;
    // Level 0 of the atlas, locked by the constructor; its bits are used while valid is true.
    LockedLevel atlas;
    bool valid = false;
};

// The name in lines that fit under a picture, broken after the last full stop, underscore,
// hyphen or space that fits when there is one; the last line ends with "..." when the name is
// longer than the lines hold.
std::vector<std::string> LabelLines(const LabelFont& font, const std::string& name)
{
    // Starts with one empty line, so an empty name still gives a line.
    std::vector<std::string> lines(1);
    for (char c : name) {
        std::string& line = lines.back();
        if (font.Width(line) + font.Advance(c) <= SHEET_PICTURE_SIDE) {
            line += c;
            continue;
        }
        if (lines.size() == SHEET_LABEL_LINES) {
            // Characters are dropped until the dots fit too; the rest of the name is ignored.
            while (!line.empty() && font.Width(line + SHEET_CUT) > SHEET_PICTURE_SIDE)
                line.pop_back();
            line += SHEET_CUT;
            break;
        }
        // The separator stays on the upper line and what follows it moves down. If "old_stone_wal"
        // is full when "l" comes, the lines become "old_stone_" and "wall". Without a separator
        // nothing is carried and the new line starts with the character itself.
        size_t breakAfter = line.find_last_of(SHEET_BREAKS);
        std::string carried = breakAfter == std::string::npos ? std::string() : line.substr(breakAfter + 1);
        line.resize(line.size() - carried.size());
        // Adding a line may move the strings, so the reference is not used after this and is taken
        // anew for the next character.
        lines.push_back(carried + c);
    }
    return lines;
}

// Repeats each thumbnail pixel as a 2 x 2 block: sheet pixel (3, 5) of the picture reads column 1,
// row 2. Nothing is clipped, so the whole picture must lie inside the sheet.
void DrawPicture(const ThumbnailRecord& record, uint32_t left, uint32_t top, ThumbnailSheet& sheet)
{
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(record);
    for (uint32_t y = 0; y < SHEET_PICTURE_SIDE; ++y) {
        uint32_t* row = sheet.pixels.data() + size_t{top + y} * sheet.width + left;
        for (uint32_t x = 0; x < SHEET_PICTURE_SIDE; ++x)
            row[x] = pixels[(y / SHEET_SCALE) * THUMBNAIL_SIDE + x / SHEET_SCALE];
    }
}

} // namespace

bool ComposeThumbnailSheet(const ThumbnailCache& cache, ThumbnailSheet& sheet)
{
    // A record without a name, or a name without a record, is left out.
    const size_t count = std::min(cache.records.size(), cache.names.size());
    LabelFont font;
    // The sheet is still untouched when this fails.
    if (count == 0 || !font.Valid())
        return false;
    // Indices are sorted instead of the cache, which keeps names paired with their records; names
    // that differ only in case stay in cache order.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&cache](size_t a, size_t b) {
        return platform::LessIgnoreCase(cache.names[a], cache.names[b]);
    });
    const uint32_t columns = static_cast<uint32_t>(std::min<size_t>(count, SHEET_MOST_COLUMNS));
    // Rounds up: 17 thumbnails in 8 columns take 3 rows.
    const uint32_t rows = static_cast<uint32_t>((count + columns - 1) / columns);
    const uint32_t lineHeight = font.LineHeight();
    // Room for two label lines is kept even under a short name, so the rows stay even. The cell
    // has a margin at its top only; the sheet's height adds the last one below.
    const uint32_t cellHeight = SHEET_MARGIN + SHEET_PICTURE_SIDE + SHEET_LABEL_GAP + SHEET_LABEL_LINES * lineHeight;
    sheet.width = columns * SHEET_CELL_WIDTH;
    sheet.height = rows * cellHeight + SHEET_MARGIN;
    sheet.pixels.assign(size_t{sheet.width} * sheet.height, SHEET_BACKGROUND);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t left = static_cast<uint32_t>(i % columns) * SHEET_CELL_WIDTH + SHEET_MARGIN;
        const uint32_t top = static_cast<uint32_t>(i / columns) * cellHeight + SHEET_MARGIN;
        DrawPicture(cache.records[order[i]], left, top, sheet);
        uint32_t lineTop = top + SHEET_PICTURE_SIDE + SHEET_LABEL_GAP;
        for (const std::string& line : LabelLines(font, cache.names[order[i]])) {
            // The minimum keeps the unsigned subtraction from wrapping when a line is wider than
            // the picture.
            font.Draw(line, left + (SHEET_PICTURE_SIDE - std::min(font.Width(line), SHEET_PICTURE_SIDE)) / 2, lineTop,
                      sheet);
            lineTop += lineHeight;
        }
    }
    return true;
}
