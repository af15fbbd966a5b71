#!/usr/bin/env bash
# Sets up, builds both presets (release, and debug with the sanitizers) and runs every test;
# then the tests of reads from many threads under ThreadSanitizer.
# The tests of the desktop program's 3D view draw with OpenGL on virtual X displays: ctest
# starts one for each of them with xvfb-run (tests/app/view/on_virtual_display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_packages
unpack_real_data

status=0
for preset in release debug; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    echo "== tests of the $preset build"
    ctest --preset "$preset" || status=1
done
# The tests of reads from many threads, under ThreadSanitizer: a build of the vfs tests alone.
cmake --preset tsan
cmake --build --preset tsan --target vaultpeek_vfs_tests
echo "== tests of the tsan build"
ctest --preset tsan -R ParallelReads || status=1
exit $status
