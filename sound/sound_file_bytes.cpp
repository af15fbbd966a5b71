/*
 * Lets libsndfile read or write a sound held in memory, through five callbacks that get the
 * SoundFileBytes back as their user pointer. The callbacks share one position: Read and Write
 * start at it and advance it, and Seek moves it within 0 to size. OpenSoundFile hands the table
 * and the object to sf_open_virtual, so the object has to outlive the handle.
 */
#include "sound/sound_file_bytes.h"

#include <algorithm>
#include <cstring>

SF_VIRTUAL_IO* SoundFileBytes::Calls()
{
    static SF_VIRTUAL_IO calls = {Length, Seek, Read, Write, Tell};
    return &calls;
}

sf_count_t SoundFileBytes::Length(void* user)
{
    return static_cast<SoundFileBytes*>(user)->size;
}

sf_count_t SoundFileBytes::Seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<SoundFileBytes*>(user);
    // A whence other than SEEK_CUR and SEEK_END counts from 0. With size 10, SEEK_END and offset
    // -4 give position 6.
    sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    // A seek before the start or past the end of what is there fails and leaves the position.
    if (offset < -base || offset > file->size - base)
        return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t SoundFileBytes::Read(void* into, sf_count_t count, void* user)
{
    auto* file = static_cast<SoundFileBytes*>(user);
    if (file->readable == nullptr || count <= 0)
        return 0;
    sf_count_t taken = std::min(count, file->size - file->position);
    std::memcpy(into, file->readable + file->position, static_cast<size_t>(taken));
    file->position += taken;
    return taken;
}

sf_count_t SoundFileBytes::Write(const void* from, sf_count_t count, void* user)
{
    auto* file = static_cast<SoundFileBytes*>(user);
    if (file->written == nullptr || count <= 0)
        return 0;
    // After a seek back a write may end before the old end, so the vector grows only when needed:
    // 4 bytes written at 0 of 44 leave 44.
    size_t end = static_cast<size_t>(file->position + count);
    if (end > file->written->size())
        file->written->resize(end);
    std::memcpy(file->written->data() + file->position, from, static_cast<size_t>(count));
    file->position += count;
    file->size = std::max(file->size, file->position);
    return count;
}

sf_count_t SoundFileBytes::Tell(void* user)
{
    return static_cast<SoundFileBytes*>(user)->position;
}

SoundFileHandle OpenSoundFile(SoundFileBytes& bytes, int mode, SF_INFO& info, const char*& reason)
{
    SoundFileHandle handle(sf_open_virtual(SoundFileBytes::Calls(), mode, &info, &bytes), sf_close);
    reason = handle ? nullptr : sf_strerror(nullptr);
    return handle;
}
