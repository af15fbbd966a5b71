/*
 * Passes the arguments and the standard streams to RunCli, whose result becomes the exit status.
 */
#include "cli/cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Has to come before any output; afterwards C stdio and the C++ streams are buffered apart.
    std::ios::sync_with_stdio(false);
    return RunCli(argc, argv, std::cout, std::cerr);
}
