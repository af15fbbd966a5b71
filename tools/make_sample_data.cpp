// Writes a small synthetic game folder that holds every format the program reads.
#include "platform/real_file.h"
#include "tools/sample/sample_parts.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the sample game folder by running a fixed table of writer functions in order. Main checks
// its one argument, creates the folder tree, then hands the same folder path to each writer in
// turn. The first writer to return false ends the run with exit code 1, and its table name goes
// into the error message.
struct SamplePart {
    const char* name;
    bool (*write)(const std::string& gameFolder);
};

constexpr SamplePart SAMPLE_PARTS[] = {
    {"pack files", WriteSamplePackFiles},
    {"map room with props and entities", WriteSampleRoomMap},
    {"GCF and Gothic 3 pack files", WriteSampleOtherPacksB},
    {"KEY/BIF, BSA and TPK pack files", WriteSampleOtherPacksA},
    {"Valve VPK, Quake PAK, GMA and WAD files", WriteSampleModdersPacks},
    {"VTF, TTH and Targa textures", WriteSampleTexturesA},
    {"DDS, BMP, PNG, JPEG and Gothic 3 images", WriteSampleTexturesB},
    {"MDL models", WriteSampleModels},
    {"skinned md5 and NOD models", WriteSampleSkinnedModels},
};

} // namespace

int main(int argc, char** argv)
{
    // An explicit --help exits with 0, while a wrong argument count exits with 2, apart from the 1
    // used for failed writes.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: make-sample-data FOLDER\n");
        return argc == 2 ? 0 : 2;
    }
    // Writers append relative paths directly to this string, so it has to end in a slash.
    std::string folder = argv[1];
    if (folder.back() != '/')
        folder += '/';
    if (!platform::CreateFolderTree(folder)) {
        std::fprintf(stderr, "make-sample-data: cannot create %s\n", folder.c_str());
        return 1;
    }
    for (const SamplePart& part : SAMPLE_PARTS) {
        if (!part.write(folder)) {
            std::fprintf(stderr, "make-sample-data: cannot write the %s\n", part.name);
            return 1;
        }
    }
    std::printf("sample game folder written to %s\n", folder.c_str());
    return 0;
}
