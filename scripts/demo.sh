#!/usr/bin/env bash
# Sets up, builds, writes the sample game folder and runs Vaultpeek's main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_packages

cmake --preset release
cmake --build --preset release
sample="$PWD/build/release/sample/game"
rm -rf "$sample"
build/release/tools/make-sample-data "$sample"
cli=build/release/cli/vaultpeek-cli

# With a display the desktop program opens on the sample folder; without one the command
# line shows what it holds.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    exec build/release/app/vaultpeek "$sample"
fi

echo "== vaultpeek-cli ls -R $sample"
"$cli" ls -l -R "$sample"
echo "== vaultpeek-cli extract $sample/pack000.vpk -o build/release/sample/extracted"
rm -rf build/release/sample/extracted
"$cli" extract "$sample/pack000.vpk" -o build/release/sample/extracted
