// vaultpeek-thumbnailer -s SIZE INPUT OUTPUT: vaultpeek-cli's thumbnail command, under the
// name file managers call a thumbnailer by.
#include "cli/cli.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<char*> words = {argv[0], const_cast<char*>("thumbnail")};
    words.insert(words.end(), argv + 1, argv + argc);
    return RunCli(static_cast<int>(words.size()), words.data(), std::cout, std::cerr);
}
