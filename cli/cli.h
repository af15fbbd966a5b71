#pragma once

#include <iosfwd>

// Runs one command line of vaultpeek-cli; the exit status is the result.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);
