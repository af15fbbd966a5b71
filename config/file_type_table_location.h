#pragma once

#include <string>
#include <vector>

constexpr const char* FILE_TYPE_TABLE_NAME = "Vaultpeek.xml";

// The folders searched for "Vaultpeek.xml", in order: the current directory (empty),
// $XDG_CONFIG_HOME/Vaultpeek/, the installed data folder beside the program
// (../share/vaultpeek/), then the source tree's data/.
std::vector<std::string> FileTypeTableFolders();

// The first existing "Vaultpeek.xml" of those folders, or empty when there is none.
std::string LocateFileTypeTable();
