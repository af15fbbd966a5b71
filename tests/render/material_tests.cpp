/*
 * Checks how shaders get their indices and vertex layouts, how material records are edited, and
 * which device calls applying a material causes. Registry tests register programs in a
 * ShaderTable, where vertex shaders count up from 64 and pixel shaders from 128. Material tests
 * edit a record by its index in the MaterialTable, then let states.Apply send it to the device.
 * The device counts its calls, so a test resets the counts just before the step it measures. The
 * last tests draw an overlay quad with a material and compare pixels inside and outside it.
 */
#include "scene_stores.h"

#include "render/render_view.h"
#include "scene/scene.h"
#include "scene/vertex_programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ShaderRegistry, RendererStartRegistersEveryProgramAtItsFixedIndex)
{
    RenderView view;
    ASSERT_TRUE(view.StartOffline());
    const ShaderTable& shaders = view.Renderer()->shaders;
    // In mask, the bit of each element present is set, and elements are packed in bit order. For
    // 0x000E these are bits 1, 2 and 3: position at 0, colour at 12, normal at 16, and a stride of
    // 28.
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t index;
        uint32_t mask;
        uint8_t stride;
        std::vector<std::pair<VertexElementBit, uint8_t>> offsets;
    };
    const Case cases[] = {
        {"ps20_Tex0FullBright", SHADER_PIXEL_BASE, 128, 0, 0, {}},
        {"ps20_LitGeneric", SHADER_PIXEL_BASE, 129, 0, 0, {}},
        {"ps20_Untextured", SHADER_PIXEL_BASE, 130, 0, 0, {}},
        {"vs20_Untextured", SHADER_VERTEX_BASE, 64, 0x0006, 16, {{ELEMENT_POSITION, 0}, {ELEMENT_COLOUR, 12}}},
        {"vs20_LitUntextured", SHADER_VERTEX_BASE, 65, 0x000E, 28,
         {{ELEMENT_POSITION, 0}, {ELEMENT_COLOUR, 12}, {ELEMENT_NORMAL, 16}}},
        {"vs20_LitGeneric", SHADER_VERTEX_BASE, 66, 0x020A, 32,
         {{ELEMENT_POSITION, 0}, {ELEMENT_NORMAL, 12}, {ELEMENT_TEXCOORD0, 24}}},
        {"vs20_SkinnedLitGeneric", SHADER_VERTEX_BASE, 67, 0x023A, 40,
         {{ELEMENT_POSITION, 0},
          {ELEMENT_NORMAL, 12},
          {ELEMENT_BLEND_INDICES, 24},
          {ELEMENT_BLEND_WEIGHTS, 28},
          {ELEMENT_TEXCOORD0, 32}}},
        {"vs20_Orthographic", SHADER_VERTEX_BASE, 68, 0x0101, 12,
         {{ELEMENT_SHORT_POSITION, 0}, {ELEMENT_SHORT_TEXCOORD0, 8}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shaders.Find(c.name, c.kind), c.index) << c.name;
        // Pixel shaders have no vertex layout, so only name and index are compared for them.
        if (c.kind != SHADER_VERTEX_BASE)
            continue;
        const VertexLayout* layout = shaders.LayoutOf(c.index);
        ASSERT_NE(layout, nullptr) << c.name;
        EXPECT_EQ(layout->elementMask, c.mask) << c.name;
        EXPECT_EQ(layout->stride, c.stride) << c.name;
        uint32_t present = 0;
        for (const auto& [bit, offset] : c.offsets) {
            EXPECT_EQ(layout->offsets[bit], offset) << c.name << " bit " << int(bit);
            present |= ElementMask(bit);
        }
        // Elements outside the mask must hold the absent marker, since an offset of 0 would look
        // like a real element at the start of the vertex.
        for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
            if ((present & (1u << bit)) == 0) {
                EXPECT_EQ(layout->offsets[bit], VertexLayout::OFFSET_ABSENT) << c.name << " bit " << bit;
            }
        }
    }
    // The five vertex programs have five different masks, so no layout is shared.
    EXPECT_EQ(shaders.LayoutCount(), 5u);
    EXPECT_EQ(shaders.LayoutOf(SHADER_NONE), nullptr);
    // 69 is the first vertex index left free and 128 belongs to a pixel shader; neither has a
    // layout.
    EXPECT_EQ(shaders.LayoutOf(69), nullptr);
    EXPECT_EQ(shaders.LayoutOf(128), nullptr);
    view.Shutdown();
}

TEST(ShaderRegistry, ASceneWithoutADeviceHasTheIndicesAndLayoutsOfTheView)
{
    RenderView view;
    ASSERT_TRUE(view.StartOffline());
    const ShaderTable& drawn = view.Renderer()->shaders;
    Scene scene;
    ASSERT_TRUE(scene.Init());
    for (const char* name : {"ps20_Tex0FullBright", "ps20_LitGeneric"})
        EXPECT_EQ(scene.shaders.Find(name, SHADER_PIXEL_BASE), drawn.Find(name, SHADER_PIXEL_BASE)) << name;
    // The scene and the view hold separate tables, so indices are compared here, not layout
    // pointers. Equal indices let a shader or layout number mean the same in both.
    for (const VertexProgramInfo& program : VertexPrograms()) {
        uint8_t index = scene.shaders.Find(program.name, SHADER_VERTEX_BASE);
        EXPECT_EQ(index, drawn.Find(program.name, SHADER_VERTEX_BASE)) << program.name;
        EXPECT_EQ(scene.shaders.LayoutIndexOf(index), drawn.LayoutIndexOf(index)) << program.name;
    }
    EXPECT_EQ(scene.materials.Count(), 1u);
    view.Shutdown();
}

TEST(ShaderRegistry, NamesAreFoundWithoutRegardToCaseAndCutAtSixtyThree)
{
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders(device, table);
    const char* source = ShaderProgramSource("vs20_LitGeneric");
    uint8_t lit = shaders.RegisterVertexShader("vs20_LitGeneric", source, 0x020A, nullptr);
    EXPECT_EQ(lit, 64);
    // A name already present returns its first index. The different mask 0x0006 is not looked at,
    // so no second layout appears.
    EXPECT_EQ(shaders.RegisterVertexShader("VS20_LITGENERIC", source, 0x0006, nullptr), lit);
    EXPECT_EQ(shaders.VertexShaderCount(), 1);
    EXPECT_EQ(shaders.LayoutCount(), 1u);
    EXPECT_EQ(shaders.Find("vs20_litgeneric", SHADER_VERTEX_BASE), lit);
    EXPECT_EQ(shaders.Find("vs20_LitGeneric", SHADER_PIXEL_BASE), SHADER_NONE);
    // The start of a registered name is no match.
    EXPECT_EQ(shaders.Find("vs20_LitGener", SHADER_VERTEX_BASE), SHADER_NONE);

    const std::string longName(70, 'a');
    uint8_t cut = shaders.RegisterPixelShader(longName.c_str(), ShaderProgramSource("ps20_LitGeneric"), nullptr);
    EXPECT_EQ(cut, 128);
    // Lookup cuts its argument at 63 characters as registration does, so whatever follows the 63rd
    // is ignored. With only 62 characters the name is a different one.
    EXPECT_EQ(shaders.Find((std::string(63, 'A') + "different tail").c_str(), SHADER_PIXEL_BASE), cut);
    EXPECT_EQ(shaders.Find(std::string(63, 'a').c_str(), SHADER_PIXEL_BASE), cut);
    EXPECT_EQ(shaders.Find(std::string(62, 'a').c_str(), SHADER_PIXEL_BASE), SHADER_NONE);
    EXPECT_EQ(shaders.Find(nullptr, SHADER_PIXEL_BASE), SHADER_NONE);
}

TEST(ShaderRegistry, SharedMasksShareALayoutAndTablesStopWhenFull)
{
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders(device, table);
    const char* source = ShaderProgramSource("vs20_LitGeneric");
    uint8_t first = shaders.RegisterVertexShader("first", source, 0x020A, nullptr);
    uint8_t second = shaders.RegisterVertexShader("second", source, 0x020A, nullptr);
    ASSERT_NE(second, SHADER_NONE);
    // The same pointer, not just equal contents: a mask seen before reuses its layout and its
    // declaration.
    EXPECT_EQ(shaders.LayoutOf(first), shaders.LayoutOf(second));
    EXPECT_EQ(shaders.LayoutCount(), 1u);
    EXPECT_EQ(shaders.DeclarationOf(first), shaders.DeclarationOf(second));

    // Two texture coordinates of one usage make no declaration; nor does a missing program.
    EXPECT_EQ(shaders.FindOrCreateLayout(0x0300), SHADER_NONE);
    EXPECT_EQ(shaders.RegisterVertexShader("two sets", source, 0x0300, nullptr), SHADER_NONE);
    EXPECT_EQ(shaders.RegisterVertexShader("no program", nullptr, 0x0002, nullptr), SHADER_NONE);
    EXPECT_EQ(shaders.LayoutCount(), 1u);

    // The loop runs on the layout count, not on the mask, because a refused mask adds nothing. The
    // mask 0x020A already holds layout 0, so 0x0002 takes 1 and 0x0004 takes 2.
    for (uint32_t mask = 1; shaders.LayoutCount() < ShaderTable::LAYOUT_CAPACITY; ++mask)
        shaders.FindOrCreateLayout(mask << 1);
    EXPECT_EQ(shaders.FindOrCreateLayout(0x0004), 2);
    // A full table still finds the masks it holds, as the line above shows, but refuses a new one.
    EXPECT_EQ(shaders.FindOrCreateLayout(0x4000), SHADER_NONE);

    // Two shaders are registered already, so the names run from "vs2" to "vs63" and the last gets
    // 64 + 63 = 127. All use the mask 0x020A, which needs no new layout and so works although the
    // layout table is full.
    for (uint32_t k = shaders.VertexShaderCount(); k < ShaderTable::SHADER_CAPACITY; ++k)
        EXPECT_NE(shaders.RegisterVertexShader(("vs" + std::to_string(k)).c_str(), source, 0x020A, nullptr),
                  SHADER_NONE);
    EXPECT_EQ(shaders.RegisterVertexShader("one too many", source, 0x020A, nullptr), SHADER_NONE);
    EXPECT_EQ(shaders.Find("vs63", SHADER_VERTEX_BASE), 127);

    // Shutdown empties both tables, and numbering starts again at 64.
    shaders.Shutdown();
    EXPECT_EQ(shaders.VertexShaderCount(), 0);
    EXPECT_EQ(shaders.LayoutCount(), 0u);
    EXPECT_EQ(shaders.RegisterVertexShader("again", source, 0x020A, nullptr), 64);
}

TEST(ShaderRegistry, BindSkipsWhatIsSetButUploadsConstantsEveryTime)
{
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders(device, table);
    uint32_t calls = 0;
    // Counts its own calls, so the total at the end shows how often constants were asked for.
    auto callback = [&calls](float* scratch) {
        scratch[0] = static_cast<float>(++calls);
        return 4u;
    };
    uint8_t vertex = shaders.RegisterVertexShader("v", ShaderProgramSource("vs20_Untextured"), 0x0006, callback);
    uint8_t sameLayout = shaders.RegisterVertexShader("w", ShaderProgramSource("vs20_Untextured"), 0x0006, nullptr);
    uint8_t pixel = shaders.RegisterPixelShader("p", ShaderProgramSource("ps20_Untextured"), callback);

    struct Step {
        uint8_t shader;
        uint32_t declarations;
        uint32_t shaderCalls;
        uint32_t uploads;
    };
    // The steps run in order on one device, and each row depends on what the rows before it bound.
    // The second vertex shader shares the mask 0x0006, so it changes the shader but not the
    // declaration, and without a callback it uploads nothing. SHADER_NONE and the unregistered
    // indices 90 and 200 cause no calls.
    const Step steps[] = {
        {vertex, 1, 1, 1},     {vertex, 0, 0, 1}, {sameLayout, 0, 1, 0}, {pixel, 0, 1, 1},
        {pixel, 0, 0, 1},      {SHADER_NONE, 0, 0, 0}, {90, 0, 0, 0},     {200, 0, 0, 0},
    };
    for (const Step& step : steps) {
        device.ResetCounts();
        shaders.Bind(step.shader);
        EXPECT_EQ(device.Counts().declarations, step.declarations) << int(step.shader);
        EXPECT_EQ(device.Counts().shaders, step.shaderCalls) << int(step.shader);
        EXPECT_EQ(device.Counts().constantUploads, step.uploads) << int(step.shader);
    }
    // The vertex shader and the pixel shader with a callback are each bound twice.
    EXPECT_EQ(calls, 4u);
}

TEST(MaterialTable, InitAppendsTheDefaultMaterialAndSetsTheDeviceToTheTemplate)
{
    MaterialStores stores;
    MaterialTable& materials = stores.materials;
    ASSERT_EQ(materials.Count(), 1u);
    const Material* standard = materials.Get(0);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->shader, stores.shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    EXPECT_EQ(standard->flags, 0);
    EXPECT_EQ(standard->alphaReference, 128);
    // The record stores blend factors as codes: 5 reaches the device as BLEND_SRCALPHA and 6 as
    // BLEND_INVSRCALPHA, as checked below.
    EXPECT_EQ(standard->sourceBlend, 5);
    EXPECT_EQ(standard->destinationBlend, 6);
    for (const MaterialStage& stage : standard->stages) {
        EXPECT_EQ(stage.texture, 0);
        EXPECT_EQ(stage.minFilter, 1);
        EXPECT_EQ(stage.magFilter, 1);
        EXPECT_EQ(stage.mipFilter, 1);
        EXPECT_EQ(stage.addressU, 1);
        EXPECT_EQ(stage.addressV, 1);
    }
    gpu::Device& device = stores.device;
    // Later calls are skipped when a value has not changed, so the device has to match the
    // template from the start. Flags of 0 mean culling on, with alpha test and blending off.
    EXPECT_EQ(device.GetRenderState(gpu::RS_CULLMODE), gpu::CULL_CCW);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ALPHAFUNC), gpu::CMP_GREATEREQUAL);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ALPHAREF), 128u);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device.GetRenderState(gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
    EXPECT_EQ(device.GetRenderState(gpu::RS_DESTBLEND), gpu::BLEND_INVSRCALPHA);
    for (uint32_t stage = 0; stage < Material::STAGE_COUNT; ++stage) {
        EXPECT_EQ(device.GetTexture(stage), stores.textures.Find(0));
        EXPECT_EQ(device.GetSamplerState(stage, gpu::SAMP_MIPFILTER), gpu::TEXF_POINT);
        EXPECT_EQ(device.GetSamplerState(stage, gpu::SAMP_ADDRESSV), gpu::TADDRESS_WRAP);
    }
    // Append returns the index of the new record. Get gives null for an index past the end or
    // below zero.
    EXPECT_EQ(materials.Append(stores.FullBright()), 1);
    EXPECT_EQ(materials.Get(1)->shader, stores.FullBright());
    EXPECT_EQ(materials.Get(2), nullptr);
    EXPECT_EQ(materials.Get(-1), nullptr);
}

TEST(MaterialTable, BlendModesSetTheirFlagsAndFactors)
{
    // The modes are set one after another on the same material; flags and factors are what remains
    // after the last.
    struct Case {
        std::vector<uint32_t> modes;
        uint8_t flags;
        uint8_t source;
        uint8_t destination;
    };
    // Modes 1 to 3 replace each other's flag, and 0 and 4 clear it. Mode 1 leaves the factors
    // alone, so {3, 1} keeps the 2 that mode 3 wrote. Modes 5 and 200 change nothing, so the mode
    // set before them stays.
    const Case cases[] = {
        {{1}, MAT_ALPHA_TEST, 5, 6},
        {{2}, MAT_ALPHA_BLEND, 5, 6},
        {{3}, MAT_ALPHA_BLEND, 5, 2},
        {{2, 1}, MAT_ALPHA_TEST, 5, 6},
        {{3, 1}, MAT_ALPHA_TEST, 5, 2},
        {{2, 0}, 0, 5, 6},
        {{1, 4}, 0, 5, 6},
        {{2, 5}, MAT_ALPHA_BLEND, 5, 6},
        {{1, 200}, MAT_ALPHA_TEST, 5, 6},
    };
    MaterialStores stores;
    for (const Case& c : cases) {
        int32_t material = stores.materials.Append(stores.FullBright());
        for (uint32_t mode : c.modes)
            stores.materials.SetBlendMode(material, mode);
        const Material* record = stores.materials.Get(material);
        EXPECT_EQ(record->flags, c.flags) << "last mode " << c.modes.back();
        EXPECT_EQ(record->sourceBlend, c.source) << "last mode " << c.modes.back();
        EXPECT_EQ(record->destinationBlend, c.destination) << "last mode " << c.modes.back();
    }
    // The two-sided flag is not a blend mode's business, nor the blend flags a flag setter's.
    int32_t twoSided = stores.materials.Append(stores.FullBright());
    stores.materials.SetFlag(twoSided, MAT_TWO_SIDED);
    stores.materials.SetBlendMode(twoSided, 2);
    EXPECT_EQ(stores.materials.Get(twoSided)->flags, MAT_TWO_SIDED | MAT_ALPHA_BLEND);
    stores.materials.SetBlendMode(twoSided, 0);
    EXPECT_EQ(stores.materials.Get(twoSided)->flags, MAT_TWO_SIDED);
    stores.materials.SetFlag(twoSided, MAT_TWO_SIDED, false);
    EXPECT_EQ(stores.materials.Get(twoSided)->flags, 0);
    // An index without a material is ignored and creates none. The count is the default material,
    // nine cases and the two-sided one.
    stores.materials.SetBlendMode(99, 2);
    stores.materials.SetFlag(99, MAT_TWO_SIDED);
    EXPECT_EQ(stores.materials.Count(), 11u);
}

TEST(MaterialTable, TheCheckerTextureAlwaysFiltersPointAndWraps)
{
    struct Case {
        int32_t texture;
        uint8_t min, mag, mip, u, v;
        uint8_t expectedMin, expectedMag, expectedMip, expectedU, expectedV;
    };
    // Texture 0 is the checker: whatever codes are asked for, its stage ends with 1, 1, 0 for the
    // filters and 1, 1 for addressing. Handle 77 was not loaded here and -1 stands for no texture,
    // yet both keep the codes they are given.
    const Case cases[] = {
        {0, 2, 2, 2, 3, 3, 1, 1, 0, 1, 1},
        {0, 3, 0, 1, 2, 2, 1, 1, 0, 1, 1},
        {77, 2, 2, 0, 3, 3, 2, 2, 0, 3, 3},
        {-1, 3, 2, 1, 2, 3, 3, 2, 1, 2, 3},
    };
    MaterialStores stores;
    for (const Case& c : cases) {
        int32_t material = stores.materials.Append(stores.FullBright());
        // The texture goes first because the filter and address setters go by the texture the
        // stage holds. A new material starts with texture 0, which would override the codes.
        stores.materials.SetStageTexture(material, 2, c.texture);
        stores.materials.SetStageFilters(material, 2, c.min, c.mag, c.mip);
        stores.materials.SetStageAddressing(material, 2, c.u, c.v);
        const MaterialStage& stage = stores.materials.Get(material)->stages[2];
        EXPECT_EQ(stage.texture, c.texture);
        EXPECT_EQ(stores.materials.StageTexture(material, 2), c.texture);
        EXPECT_EQ(stage.minFilter, c.expectedMin) << "texture " << c.texture;
        EXPECT_EQ(stage.magFilter, c.expectedMag) << "texture " << c.texture;
        EXPECT_EQ(stage.mipFilter, c.expectedMip) << "texture " << c.texture;
        EXPECT_EQ(stage.addressU, c.expectedU) << "texture " << c.texture;
        EXPECT_EQ(stage.addressV, c.expectedV) << "texture " << c.texture;
    }
    // A missing material and a stage past the last one, 3, both answer -1, the same value a stage
    // without a texture gives.
    EXPECT_EQ(stores.materials.StageTexture(99, 0), -1);
    EXPECT_EQ(stores.materials.StageTexture(0, 4), -1);
}

TEST(MaterialTable, ApplyCallsTheDeviceOnlyForWhatDiffers)
{
    MaterialStores stores;
    MaterialTable& materials = stores.materials;
    gpu::Device& device = stores.device;
    int32_t texture = SolidTexture(stores.textures, "materials/stone.tth", 0xFF808080);
    int32_t base = materials.Append(stores.FullBright());
    // Puts the device in a known state, so that each case below counts only its own difference
    // from this material.
    stores.states.Apply(base);

    struct Case {
        const char* change;
        // A plain function pointer takes only lambdas without captures, so the material and the
        // texture come in as arguments.
        void (*edit)(MaterialTable&, int32_t material, int32_t texture);
        uint32_t renderStates, samplerStates, textures;
        gpu::RenderState state;
        uint32_t value;
    };
    // Each edit is made on a fresh material equal to base, and the counts are the values that then
    // differ. Alpha blending keeps the factors 5 and 6 and changes one state; additive also turns
    // the destination factor from 6 to 2, which makes two.
    const Case cases[] = {
        {"nothing", [](MaterialTable&, int32_t, int32_t) {}, 0, 0, 0, gpu::RS_CULLMODE, gpu::CULL_CCW},
        {"two sided", [](MaterialTable& m, int32_t i, int32_t) { m.SetFlag(i, MAT_TWO_SIDED); }, 1, 0, 0,
         gpu::RS_CULLMODE, gpu::CULL_NONE},
        {"alpha test", [](MaterialTable& m, int32_t i, int32_t) { m.SetBlendMode(i, 1); }, 1, 0, 0,
         gpu::RS_ALPHATESTENABLE, 1},
        {"reference", [](MaterialTable& m, int32_t i, int32_t) {
             // Get returns a pointer to the stored record, so writing through it changes the
             // material that Apply reads.
             const_cast<Material*>(m.Get(i))->alphaReference = 10;
         }, 1, 0, 0, gpu::RS_ALPHAREF, 10},
        {"blend", [](MaterialTable& m, int32_t i, int32_t) { m.SetBlendMode(i, 2); }, 1, 0, 0,
         gpu::RS_ALPHABLENDENABLE, 1},
        {"additive", [](MaterialTable& m, int32_t i, int32_t) { m.SetBlendMode(i, 3); }, 2, 0, 0,
         gpu::RS_DESTBLEND, gpu::BLEND_ONE},
        {"texture", [](MaterialTable& m, int32_t i, int32_t t) { m.SetStageTexture(i, 1, t); }, 0, 0, 1,
         gpu::RS_CULLMODE, gpu::CULL_CCW},
        {"filters", [](MaterialTable& m, int32_t i, int32_t t) {
             // With a texture other than 0 the codes are kept: min and mag go from 1 to 2 and mip
             // from 1 to 0, three sampler calls besides the texture.
             m.SetStageTexture(i, 0, t);
             m.SetStageFilters(i, 0, 2, 2, 0);
         }, 0, 3, 1, gpu::RS_CULLMODE, gpu::CULL_CCW},
        {"addressing", [](MaterialTable& m, int32_t i, int32_t t) {
             // U goes from 1 to 3 and V from 1 to 2, hence two sampler calls.
             m.SetStageTexture(i, 3, t);
             m.SetStageAddressing(i, 3, 3, 2);
         }, 0, 2, 1, gpu::RS_CULLMODE, gpu::CULL_CCW},
        {"no texture", [](MaterialTable& m, int32_t i, int32_t) {
             // A stage without a texture is passed over whole, so its filter codes do not reach
             // the device either.
             m.SetStageTexture(i, 0, -1);
             m.SetStageFilters(i, 0, 3, 3, 3);
         }, 0, 0, 0, gpu::RS_CULLMODE, gpu::CULL_CCW},
    };
    for (const Case& c : cases) {
        int32_t material = materials.Append(stores.FullBright());
        c.edit(materials, material, texture);
        device.ResetCounts();
        stores.states.Apply(material);
        EXPECT_EQ(device.Counts().renderStates, c.renderStates) << c.change;
        EXPECT_EQ(device.Counts().samplerStates, c.samplerStates) << c.change;
        EXPECT_EQ(device.Counts().textures, c.textures) << c.change;
        EXPECT_EQ(device.GetRenderState(c.state), c.value) << c.change;
        device.ResetCounts();
        stores.states.Apply(material);
        EXPECT_EQ(device.Counts().StateCalls(), 0u) << c.change << ", applied again";
        // Goes back to base, or the next case would also count the undoing of this one.
        stores.states.Apply(base);
    }
    // Returning to base must also have undone the sampler changes of the filter and addressing
    // cases.
    EXPECT_EQ(device.GetSamplerState(0, gpu::SAMP_MINFILTER), gpu::TEXF_POINT);
    EXPECT_EQ(device.GetSamplerState(3, gpu::SAMP_ADDRESSV), gpu::TADDRESS_WRAP);
}

TEST(MaterialTable, ApplyingTwiceLeavesOnlyTheConstantUpload)
{
    MaterialStores stores;
    // The callback makes this shader upload constants at every bind, even when nothing else has
    // changed.
    uint8_t lines = stores.shaders.RegisterPixelShader("ps20_Untextured", ShaderProgramSource("ps20_Untextured"),
                                                       [](float*) { return 4u; });
    int32_t material = stores.materials.Append(lines);
    stores.materials.SetBlendMode(material, 3);
    stores.states.Apply(material);
    stores.device.ResetCounts();
    stores.states.Apply(material);
    // StateCalls leaves constant uploads out, which is why they are checked on their own.
    EXPECT_EQ(stores.device.Counts().StateCalls(), 0u);
    EXPECT_EQ(stores.device.Counts().constantUploads, 1u);
    stores.device.ResetCounts();
    // The default material's shader has no constants to upload, so even the switch to it from the
    // other material uploads none.
    stores.states.Apply(0);
    stores.states.Apply(0);
    EXPECT_EQ(stores.device.Counts().constantUploads, 0u);
}

TEST(MaterialTable, MissingTexturesLeaveTheStageAndBadIndicesAreIgnored)
{
    MaterialStores stores;
    MaterialTable& materials = stores.materials;
    gpu::Device& device = stores.device;
    int32_t stone = SolidTexture(stores.textures, "stone", 0xFF808080);
    int32_t material = materials.Append(stores.FullBright());
    materials.SetStageTexture(material, 0, stone);
    stores.states.Apply(material);
    EXPECT_EQ(device.GetTexture(0), stores.textures.Find(stone));

    // Released: the stage keeps what it has until another handle comes.
    int32_t gone = SolidTexture(stores.textures, "gone", 0xFF00FF00);
    materials.SetStageTexture(material, 0, gone);
    // The material still names the released handle, for which there is no texture to bind any
    // more.
    stores.textures.Release(gone);
    stores.states.Apply(material);
    EXPECT_EQ(device.GetTexture(0), stores.textures.Find(stone));
    stores.states.Apply(0);
    EXPECT_EQ(device.GetTexture(0), stores.textures.Find(0));

    device.ResetCounts();
    // Neither a negative index nor one past the end may reach the device or change a record.
    for (int32_t bad : {-1, 9999}) {
        stores.states.Apply(bad);
        materials.SetShader(bad, 0);
        materials.SetStageTexture(bad, 0, stone);
        materials.SetStageFilters(bad, 0, 2, 2, 2);
        materials.SetStageAddressing(bad, 0, 3, 3);
    }
    // Stages run from 0 to 3, so 4 is refused even on a valid material.
    materials.SetStageTexture(material, 4, stone);
    EXPECT_EQ(device.Counts().StateCalls(), 0u);
    EXPECT_EQ(materials.Count(), 2u);
}

// The handle in the material stays the same while the texture behind it changes. Comparing handles
// alone would skip the bind and leave the old texture on the device, so Apply must notice the
// replacement.
TEST(MaterialTable, AHandleWhoseImageWasReplacedIsBoundAgain)
{
    struct Case {
        const char* replacement;
        void (*replace)(TextureCache& textures, int32_t handle);
    };
    const Case cases[] = {
        {"released and loaded again",
         [](TextureCache& textures, int32_t handle) {
             // Loading the same name again has to give the old handle back, since the material is
             // not edited.
             textures.Release(handle);
             SolidTexture(textures, "materials/stone.tth", 0xFF808080);
         }},
        {"evicted and loaded again",
         [](TextureCache& textures, int32_t handle) {
             // Bound in an earlier frame than the fillers, the stone is the one that goes.
             textures.Renderer().frameCounter += 1;
             // As many new names as the cache has named places force one older texture out.
             for (uint32_t i = 0; i < TextureCache::TEXTURE_NAMED_CAPACITY; ++i)
                 SolidTexture(textures, ("filler" + std::to_string(i)).c_str(), 0xFF000000, 1, 1);
             EXPECT_EQ(textures.Find(handle), nullptr);
             SolidTexture(textures, "materials/stone.tth", 0xFF808080);
         }},
        {"made again in place",
         [](TextureCache& textures, int32_t) { SolidTexture(textures, "materials/stone.tth", 0xFF808080); }},
    };
    for (const Case& c : cases) {
        MaterialStores stores;
        int32_t stone = SolidTexture(stores.textures, "materials/stone.tth", 0xFF808080);
        int32_t material = stores.materials.Append(stores.FullBright());
        stores.materials.SetStageTexture(material, 0, stone);
        stores.states.Apply(material);
        ASSERT_EQ(stores.device.GetTexture(0), stores.textures.Find(stone)) << c.replacement;

        c.replace(stores.textures, stone);
        stores.states.Apply(material);
        ASSERT_NE(stores.textures.Find(stone), nullptr) << c.replacement;
        EXPECT_EQ(stores.device.GetTexture(0), stores.textures.Find(stone)) << c.replacement;
        // Once the new texture is bound, the usual skipping must work again.
        stores.device.ResetCounts();
        stores.states.Apply(material);
        EXPECT_EQ(stores.device.Counts().textures, 0u) << c.replacement << ", applied again";
    }
}

// Adds nothing to GlTest; it gives the drawing tests a suite name of their own.
class MaterialDrawing : public GlTest {};

namespace {

constexpr uint32_t CLEAR_BLUE = 0xFF0000FF;

// One pixel from the middle of the quad and one well away from it, where the background must
// survive.
struct DrawnQuad {
    uint32_t inside;
    uint32_t outside;
};

// The overlay quad (0.25, 0.25)-(0.75, 0.75) drawn with the material over a blue background;
// mirrored, the quad's triangles turn counter-clockwise.
DrawnQuad DrawMaterialQuad(MaterialStores& stores, int32_t material, bool mirrored = false)
{
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(stores.overlay.Init(4, "Verdana", 12));
    if (mirrored)
        stores.overlay.AddQuad(material, 0.75f, 0.25f, 0.25f, 0.75f);
    else
        stores.overlay.AddQuad(material, 0.25f, 0.25f, 0.75f, 0.75f);
    std::vector<uint32_t> pixels = stores.DrawOverlay(CLEAR_BLUE);
    return {PixelAt(pixels, 512, 512), PixelAt(pixels, 100, 100)};
}

} // namespace

TEST_F(MaterialDrawing, CulledMaterialsHideMirroredQuadsAndTwoSidedOnesShowThem)
{
    struct Case {
        bool twoSided;
        bool mirrored;
        bool drawn;
    };
    // Only the mirrored quad of a culled material disappears. Two-sided materials show both
    // windings.
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        MaterialStores stores(true);
        int32_t material = stores.materials.Append(stores.FullBright());
        stores.materials.SetStageTexture(material, 0, SolidTexture(stores.textures, "white", 0xFFFFFFFF));
        stores.materials.SetFlag(material, MAT_TWO_SIDED, c.twoSided);
        DrawnQuad quad = DrawMaterialQuad(stores, material, c.mirrored);
        // A culled quad leaves the blue background in the middle.
        EXPECT_TRUE(ColourNear(quad.inside, c.drawn ? 0xFFFFFFFF : CLEAR_BLUE))
            << (c.twoSided ? "two-sided" : "culled") << (c.mirrored ? ", mirrored" : "");
        EXPECT_TRUE(ColourNear(quad.outside, CLEAR_BLUE));
    }
}

TEST_F(MaterialDrawing, AlphaTestAndBlendingCombineAsTheBlendModeSays)
{
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t texel;
        uint32_t expected;
    };
    // The reference is 128 and equality passes, so alpha 0x80 is drawn and 0x7F is not. For the
    // alpha blend, 128/255 of red gives 0x80 and the remaining 127/255 of blue gives 0x7F.
    // Additive keeps the blue whole and adds 0x80 of red; with alpha 0 it adds nothing.
    const Case cases[] = {
        {"opaque", 0, 0x80FF0000, 0xFFFF0000},
        {"alpha test passes at the reference", 1, 0x80FF0000, 0xFFFF0000},
        {"alpha test discards below the reference", 1, 0x7FFF0000, CLEAR_BLUE},
        {"alpha blend", 2, 0x80FF0000, 0xFF80007F},
        {"additive", 3, 0x80FF0000, 0xFF8000FF},
        {"additive of nothing", 3, 0x00FF0000, CLEAR_BLUE},
    };
    for (const Case& c : cases) {
        MaterialStores stores(true);
        int32_t material = stores.materials.Append(stores.FullBright());
        stores.materials.SetStageTexture(material, 0, SolidTexture(stores.textures, "texel", c.texel));
        stores.materials.SetBlendMode(material, c.mode);
        DrawnQuad quad = DrawMaterialQuad(stores, material);
        EXPECT_TRUE(ColourNear(quad.inside, c.expected)) << c.name;
        EXPECT_TRUE(ColourNear(quad.outside, CLEAR_BLUE)) << c.name;
    }
}

TEST_F(MaterialDrawing, StageSamplerCodesReachTheDevice)
{
    // A 2 x 1 texture, black and white, stretched over the quad: point filtering keeps the two
    // halves apart, linear filtering blends them in the middle.
    for (uint8_t filter : {uint8_t{1}, uint8_t{2}}) {
        MaterialStores stores(true);
        const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
        int32_t handle = FilledTexture(stores.textures, "halves", 2, 1, texels);
        ASSERT_NE(handle, -1);
        int32_t material = stores.materials.Append(stores.FullBright());
        stores.materials.SetStageTexture(material, 0, handle);
        stores.materials.SetStageFilters(material, 0, filter, filter, 0);
        stores.materials.SetStageAddressing(material, 0, 3, 3);
        DrawnQuad quad = DrawMaterialQuad(stores, material);
        // The texels are black and white, so one channel is enough; the lowest byte is blue.
        uint32_t middle = quad.inside & 0xFF;
        // The middle of the quad lies on the border between the two texels. Point filtering may
        // pick either side, so both 0 and 255 are accepted, while linear filtering takes half of
        // each, about 127.5.
        if (filter == 1)
            EXPECT_TRUE(middle == 0 || middle == 255) << middle;
        else
            EXPECT_NEAR(static_cast<int>(middle), 128, 8);
    }
}
