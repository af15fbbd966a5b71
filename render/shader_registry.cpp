/*
 * Registers vertex and pixel shaders under one-byte ids and binds them by id. An id is its kind's
 * base plus the slot in that kind's table; slots are only appended, so an id holds until Shutdown.
 * Vertex shaders with the same element mask share one vertex layout. Bind remembers the layout and
 * shaders it last set and skips repeats, which works only while nothing else sets them on the
 * device.
 */
#include "render/shader_registry.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

ShaderRegistry::ShaderRegistry(gpu::Device& device) : device(device)
{
}

uint8_t ShaderRegistry::Find(const char* name, uint8_t kindBase) const
{
    if (name == nullptr)
        return SHADER_NONE;
    size_t length = std::strlen(name);
    // A name of NAME_LIMIT characters or more is compared by its first NAME_LIMIT characters only.
    if (length > NAME_LIMIT - 1)
        length = NAME_LIMIT;
    bool vertex = kindBase == SHADER_VERTEX_BASE;
    const auto& entries = vertex ? vertexEntries : pixelEntries;
    uint8_t count = vertex ? vertexCount : pixelCount;
    for (uint8_t k = 0; k < count; ++k) {
        const ShortString& stored = entries[k].name;
        // The lengths must agree because strncasecmp alone would let a name match the start of a
        // longer one: vs20_Lit would find vs20_LitGeneric. Case is ignored.
        if (stored.length == length && strncasecmp(stored.characters, name, length) == 0)
            return static_cast<uint8_t>((vertex ? SHADER_VERTEX_BASE : SHADER_PIXEL_BASE) + k);
    }
    return SHADER_NONE;
}

// Does no capacity check of its own, so callers test the count first. The third vertex shader goes
// into slot 2 and gets the id SHADER_VERTEX_BASE + 2.
uint8_t ShaderRegistry::Register(Entry* entries, uint8_t& count, uint8_t kindBase, const char* name,
                                 std::unique_ptr<gpu::Shader> shader, uint8_t layout, ConstantsCallback callback)
{
    Entry& entry = entries[count];
    ShortString::Assign(entry.name, name, NAME_LIMIT);
    entry.layout = layout;
    entry.callback = std::move(callback);
    entry.shader = std::move(shader);
    return static_cast<uint8_t>(kindBase + count++);
}

uint8_t ShaderRegistry::RegisterVertexShader(const char* name, const char* source, uint32_t elementMask,
                                             ConstantsCallback callback)
{
    if (name == nullptr)
        return SHADER_NONE;
    // A known name gives back its id, and the new source, mask and callback are dropped.
    uint8_t existing = Find(name, SHADER_VERTEX_BASE);
    if (existing != SHADER_NONE)
        return existing;
    if (vertexCount == SHADER_CAPACITY)
        return SHADER_NONE;
    std::unique_ptr<gpu::Shader> shader = device.CreateVertexShader(source);
    if (!shader)
        return SHADER_NONE;
    // If this fails, the shader just made is freed on return and vertexCount has not moved, so no
    // half-filled entry is left.
    uint8_t layout = FindOrCreateLayout(elementMask);
    if (layout == SHADER_NONE)
        return SHADER_NONE;
    return Register(vertexEntries.data(), vertexCount, SHADER_VERTEX_BASE, name, std::move(shader), layout,
                    std::move(callback));
}

uint8_t ShaderRegistry::RegisterPixelShader(const char* name, const char* source, ConstantsCallback callback)
{
    if (name == nullptr)
        return SHADER_NONE;
    uint8_t existing = Find(name, SHADER_PIXEL_BASE);
    if (existing != SHADER_NONE)
        return existing;
    if (pixelCount == SHADER_CAPACITY)
        return SHADER_NONE;
    std::unique_ptr<gpu::Shader> shader = device.CreatePixelShader(source);
    if (!shader)
        return SHADER_NONE;
    // The layout is SHADER_NONE because only vertex shaders have one; Bind does not look at it for
    // pixel shaders.
    return Register(pixelEntries.data(), pixelCount, SHADER_PIXEL_BASE, name, std::move(shader), SHADER_NONE,
                    std::move(callback));
}

uint8_t ShaderRegistry::FindOrCreateLayout(uint32_t elementMask)
{
    for (uint32_t i = 0; i < layoutCount; ++i) {
        if (layouts[i].elementMask == elementMask)
            return static_cast<uint8_t>(i);
    }
    if (layoutCount == LAYOUT_CAPACITY)
        return SHADER_NONE;
    VertexLayout& layout = layouts[layoutCount];
    std::vector<gpu::VertexElement> elements = layout.Build(elementMask);
    layout.declaration = device.CreateVertexDeclaration(elements);
    if (!layout.declaration) {
        // layoutCount has not moved, so the next new mask builds in this same slot, which is
        // emptied here first.
        layout = VertexLayout();
        return SHADER_NONE;
    }
    return static_cast<uint8_t>(layoutCount++);
}

const ShaderRegistry::Entry* ShaderRegistry::EntryOf(uint8_t shader) const
{
    if (shader >= SHADER_VERTEX_BASE && shader < SHADER_VERTEX_BASE + vertexCount)
        return &vertexEntries[shader - SHADER_VERTEX_BASE];
    if (shader >= SHADER_PIXEL_BASE && shader < SHADER_PIXEL_BASE + pixelCount)
        return &pixelEntries[shader - SHADER_PIXEL_BASE];
    return nullptr;
}

const VertexLayout* ShaderRegistry::LayoutOf(uint8_t vertexShader) const
{
    if (vertexShader < SHADER_VERTEX_BASE || vertexShader >= SHADER_VERTEX_BASE + vertexCount)
        return nullptr;
    return &layouts[vertexEntries[vertexShader - SHADER_VERTEX_BASE].layout];
}

void ShaderRegistry::Bind(uint8_t shader)
{
    const Entry* entry = EntryOf(shader);
    if (entry == nullptr)
        return;
    // EntryOf has already checked the id, so one below the pixel base is a registered vertex
    // shader.
    if (shader < SHADER_PIXEL_BASE) {
        if (entry->layout != currentLayout) {
            device.SetVertexDeclaration(layouts[entry->layout].declaration.get());
            currentLayout = entry->layout;
        }
        if (shader != currentVertexShader) {
            device.SetVertexShader(entry->shader.get());
            currentVertexShader = shader;
        }
    } else if (shader != currentPixelShader) {
        device.SetPixelShader(entry->shader.get());
        currentPixelShader = shader;
    }
    // Runs even when the shader was already bound, since the constants may differ from one draw to
    // the next.
    if (entry->callback) {
        uint32_t registers = std::min(entry->callback(scratch.data()), SCRATCH_REGISTERS);
        device.SetVertexShaderConstantF(0, scratch.data(), registers);
    }
}

void ShaderRegistry::Shutdown()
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
    // Forgetting the bound state makes the first Bind after new registrations set everything
    // again, even when an id or layout index repeats an earlier one.
    currentLayout = SHADER_NONE;
    currentVertexShader = SHADER_NONE;
    currentPixelShader = SHADER_NONE;
}
