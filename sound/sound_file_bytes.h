#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <vector>

// Bytes in memory as a file of libsndfile's virtual I/O: read from the bytes given, or written
// into a vector that grows. A read or seek never leaves the bytes.
class SoundFileBytes {
public:
    SoundFileBytes(const uint8_t* bytes, uint32_t size) : readable(bytes), size(size) {}
    explicit SoundFileBytes(std::vector<uint8_t>& written) : written(&written) {}

    // The calls libsndfile makes on a SoundFileBytes passed as its user data.
    static SF_VIRTUAL_IO* Calls();

private:
    static sf_count_t Length(void* user);
    static sf_count_t Seek(sf_count_t offset, int whence, void* user);
    static sf_count_t Read(void* into, sf_count_t count, void* user);
    static sf_count_t Write(const void* from, sf_count_t count, void* user);
    static sf_count_t Tell(void* user);

    const uint8_t* readable = nullptr;
    sf_count_t size = 0;
    std::vector<uint8_t>* written = nullptr;
    sf_count_t position = 0;
};

// An open libsndfile file, closed when it goes.
using SoundFileHandle = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// libsndfile's file over the bytes in that mode; a null handle when it does not open, with
// libsndfile's reason in reason.
SoundFileHandle OpenSoundFile(SoundFileBytes& bytes, int mode, SF_INFO& info, const char*& reason);
