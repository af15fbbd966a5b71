/*
 * Assigns one-byte indices to shader names and shares vertex layouts between vertex shaders with
 * equal element masks. Adding a name looks it up first, so a repeated name gives its former index.
 * Other lookups turn an index back into an entry, a name or a layout. Indices are positions in the
 * arrays and hold until Shutdown empties the table, as no single entry is removed.
 */
#include "scene/shader_table.h"

#include <cstring>
#include <strings.h>

uint8_t ShaderTable::Find(const char* name, uint8_t kindBase) const
{
    if (name == nullptr)
        return SHADER_NONE;
    size_t length = std::strlen(name);
    // Names are compared by at most 63 characters, ignoring case: one of 62 keeps its length, one
    // of 80 is looked up by its first 63.
    if (length > NAME_LIMIT - 1)
        length = NAME_LIMIT;
    bool vertex = kindBase == SHADER_VERTEX_BASE;
    const auto& entries = vertex ? vertexEntries : pixelEntries;
    uint8_t count = vertex ? vertexCount : pixelCount;
    for (uint8_t k = 0; k < count; ++k) {
        const ShortString& stored = entries[k].name;
        if (stored.length == length && strncasecmp(stored.characters, name, length) == 0)
            return static_cast<uint8_t>((vertex ? SHADER_VERTEX_BASE : SHADER_PIXEL_BASE) + k);
    }
    return SHADER_NONE;
}

uint8_t ShaderTable::AddVertexShader(const char* name, uint32_t elementMask)
{
    if (name == nullptr)
        return SHADER_NONE;
    uint8_t existing = Find(name, SHADER_VERTEX_BASE);
    // A name already present keeps its first layout; the elementMask given now has no effect.
    if (existing != SHADER_NONE)
        return existing;
    // Checked before the layout is sought, so that a shader refused for lack of room adds no
    // layout.
    if (vertexCount == SHADER_CAPACITY)
        return SHADER_NONE;
    uint8_t layout = FindOrCreateLayout(elementMask);
    if (layout == SHADER_NONE)
        return SHADER_NONE;
    Entry& entry = vertexEntries[vertexCount];
    ShortString::Assign(entry.name, name, NAME_LIMIT);
    entry.layout = layout;
    // With all 64 entries used the last index is 64 + 63 = 127, just below the pixel shaders.
    return static_cast<uint8_t>(SHADER_VERTEX_BASE + vertexCount++);
}

uint8_t ShaderTable::AddPixelShader(const char* name)
{
    if (name == nullptr)
        return SHADER_NONE;
    uint8_t existing = Find(name, SHADER_PIXEL_BASE);
    if (existing != SHADER_NONE)
        return existing;
    if (pixelCount == SHADER_CAPACITY)
        return SHADER_NONE;
    ShortString::Assign(pixelEntries[pixelCount].name, name, NAME_LIMIT);
    return static_cast<uint8_t>(SHADER_PIXEL_BASE + pixelCount++);
}

uint8_t ShaderTable::FindOrCreateLayout(uint32_t elementMask)
{
    for (uint32_t i = 0; i < layoutCount; ++i) {
        if (layouts[i].elementMask == elementMask)
            return static_cast<uint8_t>(i);
    }
    if (layoutCount == LAYOUT_CAPACITY)
        return SHADER_NONE;
    VertexLayout& layout = layouts[layoutCount];
    if (!layout.Build(elementMask)) {
        // The count stays put and the next new mask is built in this same slot, so it is reset.
        layout = VertexLayout();
        return SHADER_NONE;
    }
    return static_cast<uint8_t>(layoutCount++);
}

const ShaderTable::Entry* ShaderTable::EntryOf(uint8_t shader) const
{
    // Index 66 is vertexEntries[2] once three vertex shaders exist; before that it gives null.
    if (shader >= SHADER_VERTEX_BASE && shader < SHADER_VERTEX_BASE + vertexCount)
        return &vertexEntries[shader - SHADER_VERTEX_BASE];
    if (shader >= SHADER_PIXEL_BASE && shader < SHADER_PIXEL_BASE + pixelCount)
        return &pixelEntries[shader - SHADER_PIXEL_BASE];
    return nullptr;
}

const VertexLayout* ShaderTable::LayoutOf(uint8_t vertexShader) const
{
    uint8_t layout = LayoutIndexOf(vertexShader);
    return layout == SHADER_NONE ? nullptr : &layouts[layout];
}

uint8_t ShaderTable::LayoutIndexOf(uint8_t vertexShader) const
{
    if (vertexShader < SHADER_VERTEX_BASE || vertexShader >= SHADER_VERTEX_BASE + vertexCount)
        return SHADER_NONE;
    return vertexEntries[vertexShader - SHADER_VERTEX_BASE].layout;
}

std::string ShaderTable::NameOf(uint8_t shader) const
{
    const Entry* entry = EntryOf(shader);
    return entry == nullptr ? std::string() : std::string(entry->name.View());
}

void ShaderTable::Shutdown()
{
    for (Entry& entry : pixelEntries)
        entry = Entry();
    for (Entry& entry : vertexEntries)
        entry = Entry();
    for (VertexLayout& layout : layouts)
        layout = VertexLayout();
    vertexCount = 0;
    pixelCount = 0;
    layoutCount = 0;
}
