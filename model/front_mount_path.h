#pragma once

#include <string>

class FileSystem;

// The path of mount slot 0, the pack file read most recently: the root of material, texture
// and lump look-ups. Empty without a file system or when nothing is mounted, and then those
// look-ups find nothing. Every read can bring another pack file to the front, so look-ups ask
// afresh each time rather than keep it.
std::string FrontMountPath(const FileSystem* fileSystem);
