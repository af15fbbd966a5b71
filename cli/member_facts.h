#pragma once

#include "cli/json_output.h"

class FileSystem;
struct MemberRef;

// What a member's pack file stores of it beyond its size, as JSON fields: "time" (the wall
// clock it was stored at, "2020-01-31T12:00:00"), "crc32" (eight hex digits), "stored_size"
// and "method" ("stored", "deflate", "zlib"), each where the format has it.
void AddMemberFacts(FileSystem& fileSystem, const MemberRef& member, Json& object);
