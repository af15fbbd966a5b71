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

echo "== vaultpeek-cli ls -R $sample"
"$cli" ls -l -R "$sample"
echo "== vaultpeek-cli extract $sample/pack000.vpk -o build/release/sample/extracted"
rm -rf build/release/sample/extracted
"$cli" extract "$sample/pack000.vpk" -o build/release/sample/extracted
