# The Debian packages that building, running and testing Vaultpeek need.
VAULTPEEK_PACKAGES="cmake ninja-build pkg-config g++ qt6-base-dev libqt6opengl6-dev libepoxy-dev
libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libpugixml-dev libfreetype-dev libfontconfig-dev
fonts-dejavu-core zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libgtest-dev libbenchmark-dev xvfb xauth
imagemagick python3 python3-pil unzip
gdk-pixbuf-tests allegro5-doc assimp-testmodels golang-1.19-src
libtinygltf-dev assimp-utils nodejs npm nlohmann-json3-dev man-db groff-base
libfuse3-dev fuse3 xdg-utils libfile-mimeinfo-perl shared-mime-info desktop-file-utils dpkg-dev
libsndfile1-dev qt6-multimedia-dev vorbis-tools flac pulseaudio nettle-dev libassimp-dev"

# Game data that other tools wrote, unpacked (not installed) for the tests that compare with them.
VAULTPEEK_REAL_DATA_PACKAGES="openarena-081-maps openarena-081-players openarena-081-textures freedoom"
VAULTPEEK_REAL_DATA="build/real-data"

# Unpacks each package of real game data into a folder of its own below VAULTPEEK_REAL_DATA,
# once; apt-get download needs no root, only the package lists.
unpack_real_data() {
    local package
    for package in $VAULTPEEK_REAL_DATA_PACKAGES; do
        local folder="$VAULTPEEK_REAL_DATA/$package"
        [ -e "$folder/.unpacked" ] && continue
        local download
        download=$(mktemp -d)
        chmod 755 "$download"
        if ! (cd "$download" && apt-get download -q "$package"); then
            [ "$(id -u)" -eq 0 ] && apt-get update -q
            (cd "$download" && apt-get download -q "$package")
        fi
        rm -rf "$folder"
        mkdir -p "$folder"
        dpkg-deb -x "$download"/*.deb "$folder"
        rm -rf "$download"
        touch "$folder/.unpacked"
    done
}

# Installs what is missing when run as root; otherwise prints the apt-get line and stops.
install_packages() {
    local missing=""
    # A package also counts as installed when an installed one provides it (another vendor's
    # nodejs carries npm).
    local provided
    provided=$(dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed //p' | tr ',' '\n')
    for package in $VAULTPEEK_PACKAGES; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            echo "$provided" | grep -qE "^ *$package( |$)" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
}
