/*
 * Copies a finished temporary file to the output stream piece by piece, and deletes it whether or
 * not the copy succeeds.
 */
#include "cli/standard_output.h"

#include "vfs/open_pack.h"

#include <unistd.h>

#include <ostream>

bool StandardOutputWriter::WriteWhole(std::string_view, const platform::FileWrite& write, std::string& reason)
{
    // The process id keeps programs that share the temp folder apart.
    std::string temporary = tempFolder + "/standard-output-" + std::to_string(::getpid()) + ".part";
    if (!platform::WriteRealFile(temporary, write, reason)) {
        platform::DeleteRealFile(temporary);
        return false;
    }
    platform::RealFile file;
    // Stays Short when the file does not open, so that case fails below too.
    StreamEnd end = StreamEnd::Short;
    if (file.Open(temporary)) {
        end = StreamFileBytes(file, 0, file.Size(), [this](const uint8_t* bytes, size_t count) {
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
            return static_cast<bool>(out);
        });
    }
    file.Close();
    platform::DeleteRealFile(temporary);
    // Flushing first lets an error in buffered bytes show in the test of out.
    out.flush();
    if (end != StreamEnd::Whole || !out) {
        reason = "cannot be written to standard output";
        return false;
    }
    return true;
}
