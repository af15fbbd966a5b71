#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"
#include "vfs/open_pack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One pack-file format: how a file of it is recognised and opened. A format keeps nothing
// of the files it opens; each opened file is an OpenPack of its own, owned by its caller.
class PackFormat {
public:
    // extension: what Probe looks for at any '.' of a path (".vpk"; ".p" for Gothic 3).
    explicit PackFormat(std::string_view extension);
    virtual ~PackFormat() = default;
    PackFormat(const PackFormat&) = delete;
    PackFormat& operator=(const PackFormat&) = delete;

    // True when the path names a pack file of this format. A refusal says why in refusal,
    // when given.
    bool Probe(const std::string& path, LoadError* refusal = nullptr) const;
    // The pack file at path opened on a descriptor of its own, its directory not read yet;
    // null, with why in refusal when given, when it is not of this format.
    std::unique_ptr<OpenPack> Open(const std::string& path, LoadError* refusal = nullptr) const;
    // Whether the last '.' of a file name starts this format's extension, without opening it.
    bool HasOwnExtension(std::string_view fileName) const;

protected:
    // Whether the name may be of this format; by default some '.' starts the extension.
    virtual bool NameMatches(const std::string& path) const;
    // Reads and checks the header (or footer) of a file being opened; a refusal names in
    // refusal the field that is not of this format.
    virtual bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header,
                            LoadError& refusal) const = 0;
    // The open pack file of a file whose header ReadHeader accepted; path is where it lies.
    virtual std::unique_ptr<OpenPack> Adopt(const std::string& path, platform::RealFile file,
                                            std::vector<uint8_t> header) const = 0;

private:
    std::string extension;
};
