#pragma once

#include "platform/file_writer.h"

#include <iosfwd>
#include <string>

// An output file named "-" is standard output.
constexpr char STANDARD_OUTPUT_NAME[] = "-";

// Writes each file it is handed to standard output: whole into a temporary file of the temp
// folder first, so that a file that fails half-way writes nothing, then copied out.
class StandardOutputWriter final : public platform::FileWriter {
public:
    StandardOutputWriter(std::ostream& out, std::string tempFolder) : out(out), tempFolder(std::move(tempFolder)) {}

    bool WriteWhole(std::string_view path, const platform::FileWrite& write, std::string& reason) override;
    bool MakeFolders(std::string_view) override { return true; }
    using FileWriter::WriteWhole;

private:
    std::ostream& out;
    std::string tempFolder;
};
