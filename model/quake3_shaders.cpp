/*
 * Collects shader definitions from a game's script text and answers lookups by name. Load climbs
 * from a path one folder at a time; LoadFolder reads the scripts it finds there and passes their
 * text to Parse, and the climb stops once a folder has added a shader. Parse files a finished
 * shader in two tables, by full name and by bare file name, and Find asks the second just for
 * names without a folder. Both build their keys with Key, or lookups would miss.
 */
#include "model/quake3_shaders.h"

#include "foundation/text_reader.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr char SHADER_FOLDER[] = "scripts/";
constexpr char SHADER_EXTENSION[] = ".shader";
// Folders above a model or map that are searched for a scripts folder.
constexpr uint32_t SHADER_FOLDER_REACH = 12;
// All the scripts of a game are a few megabytes; beyond this no more are read.
constexpr uint64_t SHADER_BYTES_LIMIT = 64u << 20;
constexpr char SHADER_DELIMITERS[] = " \t";

// The stage keywords that name a texture, and the token that holds it.
struct StageMap {
    std::string_view keyword;
    uint32_t token;
};

// The animmap keyword is followed by a frame rate, so its first picture is token 2: "animmap 5
// flame1.tga flame2.tga" gives flame1.tga.
constexpr StageMap STAGE_MAPS[] = {{"map", 1}, {"clampmap", 1}, {"animmap", 2}};
constexpr std::string_view EDITOR_IMAGE = "qer_editorimage";
constexpr std::string_view SURFACE_PARAMETER = "surfaceparm";
constexpr std::string_view HIDDEN_SURFACES[] = {"sky", "nodraw"};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// A name as shaders are looked up: '/'-separated, lower case, without a picture extension.
std::string Key(std::string_view name)
{
    std::string key = Lower(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    // A dot starts an extension only when no '/' follows it: "Textures\Wall.TGA" becomes
    // "textures/wall", while "mod.v2/wall" stays whole.
    size_t dot = key.rfind('.');
    if (dot != std::string::npos && key.find('/', dot) == std::string::npos)
        key.erase(dot);
    return key;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && platform::EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// Reads one line of a shader's body at the depth it is at.
void ReadShaderLine(TextReader& reader, uint32_t depth, Quake3Shader& shader, std::string& editorImage)
{
    // The lower-case literals match because Parse tokenizes with CASE_LOWER. Depth 1 is the
    // shader's own body, depth 2 one of its stages.
    std::string_view keyword = reader.Token(0);
    if (depth == 1 && keyword == EDITOR_IMAGE && reader.TokenCount() > 1) {
        editorImage = reader.Token(1);
    } else if (depth == 1 && keyword == SURFACE_PARAMETER && reader.TokenCount() > 1) {
        std::string_view parameter = reader.Token(1);
        if (std::find(std::begin(HIDDEN_SURFACES), std::end(HIDDEN_SURFACES), parameter) != std::end(HIDDEN_SURFACES))
            shader.drawn = false;
    } else if (depth == 2 && shader.texture.empty()) {
        for (const StageMap& stage : STAGE_MAPS) {
            // Names with a leading '$', such as $lightmap, are built-in images and not files;
            // passing them over lets a later stage supply the texture.
            if (keyword == stage.keyword && reader.TokenCount() > stage.token && reader.Token(stage.token)[0] != '$')
                shader.texture = reader.Token(stage.token);
        }
    }
}

} // namespace

void Quake3Shaders::Parse(std::string_view text)
{
    TextReader reader;
    if (text.size() > UINT32_MAX ||
        !reader.LoadMemory(text.data(), static_cast<uint32_t>(text.size()), COMMENT_SLASHES))
        return;
    uint32_t depth = 0;
    std::string name;
    Quake3Shader shader;
    std::string editorImage;
    for (uint32_t line = 0; line < reader.LineCount(); ++line) {
        if (reader.Tokenize(line, SHADER_DELIMITERS, CASE_LOWER) == 0)
            continue;
        std::string_view first = reader.Token(0);
        // Outside a block, a line that does not start with a brace names the next shader and
        // clears what the last one left.
        if (depth == 0 && first != "{" && first != "}") {
            name = first;
            shader = {};
            editorImage.clear();
        } else if (first != "{" && first != "}") {
            ReadShaderLine(reader, depth, shader, editorImage);
        }
        // Braces are counted after the line is read, so ReadShaderLine gets the depth the line
        // started at, and the brace in "name {" still opens the block.
        for (uint32_t t = 0; t < reader.TokenCount(); ++t) {
            std::string_view token = reader.Token(t);
            // Testing depth > 0 before the decrement keeps a stray closing brace from wrapping the
            // unsigned count. Back at 0, the shader is complete.
            if (token == "{") {
                ++depth;
            } else if (token == "}" && depth > 0 && --depth == 0 && !name.empty()) {
                if (shader.texture.empty())
                    shader.texture = editorImage;
                std::string key = Key(name);
                // The file name is cut out before the next line moves key away. Without a '/',
                // npos + 1 is 0 and the whole key is used. In both tables emplace leaves an
                // existing entry alone.
                byFileName.emplace(key.substr(key.find_last_of('/') + 1), shader);
                shaders.emplace(std::move(key), shader);
                name.clear();
            }
        }
    }
}

void Quake3Shaders::LoadFolder(FileSystem& fileSystem, const std::string& folder)
{
    std::vector<std::string> scripts;
    for (const ListedItem& item : fileSystem.List(folder + SHADER_FOLDER + "*").items) {
        if (EndsWith(item.name, SHADER_EXTENSION))
            scripts.push_back(folder + SHADER_FOLDER + item.name);
    }
    for (const std::string& script : scripts) {
        uint32_t size = 0;
        // The total runs on across folders; the first script that would pass the limit ends this
        // folder's reading.
        if (bytesRead + fileSystem.FileSize(script) > SHADER_BYTES_LIMIT)
            break;
        std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(script, &size);
        bytesRead += size;
        if (bytes)
            Parse(std::string_view(reinterpret_cast<const char*>(bytes.get()), size));
    }
}

void Quake3Shaders::Load(FileSystem& fileSystem, std::string_view path)
{
    std::string folder(path);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    for (uint32_t k = 0; k < SHADER_FOLDER_REACH; ++k) {
        // For "game/pak0.pk3/maps/a.bsp" the rounds try game/pak0.pk3/maps/, game/pak0.pk3/ and
        // game/, until one adds a shader.
        size_t separator = folder.find_last_of('/');
        if (separator == std::string::npos || separator == 0)
            return;
        folder.erase(separator);
        size_t before = shaders.size();
        LoadFolder(fileSystem, folder + "/");
        // The pack files beside a pack file hold the rest of the game's scripts.
        if (fileSystem.HasPackExtension(folder)) {
            size_t parent = folder.find_last_of('/');
            std::string extension = folder.substr(folder.rfind('.'));
            std::string beside = parent == std::string::npos ? std::string() : folder.substr(0, parent + 1);
            std::vector<std::string> packs;
            for (const ListedItem& item : fileSystem.List(beside + "*").items) {
                if (EndsWith(item.name, extension) && beside + item.name != folder)
                    packs.push_back(beside + item.name);
            }
            for (const std::string& pack : packs)
                LoadFolder(fileSystem, pack + "/");
        }
        // A scripts folder that yields no new shader does not end the climb.
        if (shaders.size() > before)
            return;
    }
}

const Quake3Shader* Quake3Shaders::Find(std::string_view name) const
{
    std::string key = Key(name);
    if (auto found = shaders.find(key); found != shaders.end())
        return &found->second;
    // A name with folders must match in full; it does not fall back to its file name.
    if (key.find('/') != std::string::npos)
        return nullptr;
    auto named = byFileName.find(key);
    return named != byFileName.end() ? &named->second : nullptr;
}
