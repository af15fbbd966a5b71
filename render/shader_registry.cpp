/*
 * Pairs the entries of the shader table with device objects: the table hands out the indices, and
 * arrays beside it hold each shader's program and constants callback and each layout's
 * declaration. Registration creates a program at once, while CreatePrograms fills in the missing
 * ones for entries already in the table. Bind remembers the indices it last set and skips repeated
 * device calls, which holds only as long as shaders and declarations are set on the device through
 * it. Shutdown drops the objects and that memory together.
 */
#include "render/shader_registry.h"

#include "render/shader_programs.h"
#include "render/vertex_declaration.h"

#include <algorithm>
#include <string>

ShaderRegistry::ShaderRegistry(gpu::Device& device, ShaderTable& table) : device(device), table(table)
{
}

ShaderRegistry::Program* ShaderRegistry::ProgramOf(uint8_t shader)
{
    // An index is its kind's base plus the place in that kind's array. One beyond the table's
    // count gives null even though the array has room for it.
    if (shader >= SHADER_VERTEX_BASE && shader < SHADER_VERTEX_BASE + table.VertexShaderCount())
        return &vertexPrograms[shader - SHADER_VERTEX_BASE];
    if (shader >= SHADER_PIXEL_BASE && shader < SHADER_PIXEL_BASE + table.PixelShaderCount())
        return &pixelPrograms[shader - SHADER_PIXEL_BASE];
    return nullptr;
}

std::unique_ptr<gpu::Shader> ShaderRegistry::CreateShader(uint8_t kindBase, const char* source)
{
    return kindBase == SHADER_VERTEX_BASE ? device.CreateVertexShader(source) : device.CreatePixelShader(source);
}

uint8_t ShaderRegistry::Register(uint8_t kindBase, const char* name, const char* source, uint32_t elementMask,
                                 ConstantsCallback callback)
{
    if (name == nullptr)
        return SHADER_NONE;
    uint8_t existing = table.Find(name, kindBase);
    // A name that already has a program returns here, and the source, element mask and callback of
    // this call are dropped; SetConstants is the way to change the callback.
    if (existing != SHADER_NONE && ProgramOf(existing)->shader)
        return existing;
    // The program is made before the table is touched, so a source that fails adds no entry.
    std::unique_ptr<gpu::Shader> shader = CreateShader(kindBase, source);
    if (!shader)
        return SHADER_NONE;
    uint8_t index = kindBase == SHADER_VERTEX_BASE ? table.AddVertexShader(name, elementMask)
                                                   : table.AddPixelShader(name);
    if (index == SHADER_NONE)
        return SHADER_NONE;
    // On failure the entry stays in the table without a program, so registering the name again, or
    // CreatePrograms, makes a new attempt.
    if (kindBase == SHADER_VERTEX_BASE && !CreateDeclaration(table.LayoutIndexOf(index)))
        return SHADER_NONE;
    Program& program = *ProgramOf(index);
    program.shader = std::move(shader);
    program.callback = std::move(callback);
    return index;
}

uint8_t ShaderRegistry::RegisterVertexShader(const char* name, const char* source, uint32_t elementMask,
                                             ConstantsCallback callback)
{
    return Register(SHADER_VERTEX_BASE, name, source, elementMask, std::move(callback));
}

uint8_t ShaderRegistry::RegisterPixelShader(const char* name, const char* source, ConstantsCallback callback)
{
    return Register(SHADER_PIXEL_BASE, name, source, 0, std::move(callback));
}

bool ShaderRegistry::CreatePrograms()
{
    bool made = true;
    for (uint8_t kindBase : {SHADER_VERTEX_BASE, SHADER_PIXEL_BASE}) {
        uint8_t count = kindBase == SHADER_VERTEX_BASE ? table.VertexShaderCount() : table.PixelShaderCount();
        for (uint8_t k = 0; k < count; ++k) {
            auto index = static_cast<uint8_t>(kindBase + k);
            Program& program = *ProgramOf(index);
            if (!program.shader)
                program.shader = CreateShader(kindBase, ShaderProgramSource(table.NameOf(index).c_str()));
            // The new result stands left of made here and below, so one failure neither stops the
            // loop nor skips the declaration of a later shader.
            made = program.shader && made;
            if (kindBase == SHADER_VERTEX_BASE)
                made = CreateDeclaration(table.LayoutIndexOf(index)) && made;
        }
    }
    return made;
}

void ShaderRegistry::SetConstants(uint8_t shader, ConstantsCallback callback)
{
    if (Program* program = ProgramOf(shader))
        program->callback = std::move(callback);
}

bool ShaderRegistry::CreateDeclaration(uint8_t layout)
{
    if (layout >= table.LayoutCount())
        return false;
    // Vertex shaders with the same layout share one declaration, made on first need; a failed one
    // stays null and is tried again on the next call.
    if (!declarations[layout])
        declarations[layout] = device.CreateVertexDeclaration(DeclarationElements(table.Layout(layout)));
    return declarations[layout] != nullptr;
}

uint8_t ShaderRegistry::FindOrCreateLayout(uint32_t elementMask)
{
    uint8_t layout = table.FindOrCreateLayout(elementMask);
    if (layout == SHADER_NONE || !CreateDeclaration(layout))
        return SHADER_NONE;
    return layout;
}

const gpu::VertexDeclaration* ShaderRegistry::DeclarationOf(uint8_t vertexShader) const
{
    uint8_t layout = table.LayoutIndexOf(vertexShader);
    return layout == SHADER_NONE ? nullptr : declarations[layout].get();
}

void ShaderRegistry::Bind(uint8_t shader)
{
    Program* program = ProgramOf(shader);
    if (program == nullptr)
        return;
    // ProgramOf has already turned away indices outside both ranges, so one comparison is enough
    // to tell the kinds apart.
    if (shader < SHADER_PIXEL_BASE) {
        uint8_t layout = table.LayoutIndexOf(shader);
        if (layout != currentLayout) {
            device.SetVertexDeclaration(declarations[layout].get());
            currentLayout = layout;
        }
        if (shader != currentVertexShader) {
            device.SetVertexShader(program->shader.get());
            currentVertexShader = shader;
        }
    } else if (shader != currentPixelShader) {
        device.SetPixelShader(program->shader.get());
        currentPixelShader = shader;
    }
    // This runs even when the shader was already bound, because the callback's values may have
    // changed since. A pixel shader's callback writes the same vertex constants from register 0,
    // so of two callbacks the later bind wins there. The limit applies only to the upload: the
    // callback itself must keep within the scratch of 256 * 4 = 1024 floats.
    if (program->callback) {
        uint32_t registers = std::min(program->callback(scratch.data()), SCRATCH_REGISTERS);
        device.SetVertexShaderConstantF(0, scratch.data(), registers);
    }
}

void ShaderRegistry::Shutdown()
{
    for (Program& program : pixelPrograms)
        program = Program();
    for (Program& program : vertexPrograms)
        program = Program();
    for (std::unique_ptr<gpu::VertexDeclaration>& declaration : declarations)
        declaration.reset();
    table.Shutdown();
    // With the remembered indices cleared, the next Bind sets its objects on the device instead of
    // taking them for already set.
    currentLayout = SHADER_NONE;
    currentVertexShader = SHADER_NONE;
    currentPixelShader = SHADER_NONE;
}
