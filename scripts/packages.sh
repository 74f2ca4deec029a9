# Debian packages the project needs, and a helper that installs the missing ones.
BUILD_PACKAGES=(cmake ninja-build clang ccache pkg-config libsndfile1-dev
    # the engine's DecentSampler importer: an XML parser
    libexpat1-dev
    # the player plug-in: JUCE (with its VST3 and LV2 SDKs) and the X11/ALSA headers it builds against
    juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev
    # the player window's layout images: PNG and JPEG decoding
    libpng-dev libjpeg-dev
    # the editor's update check: http and https through curl, and the certificates https checks
    libcurl4-gnutls-dev ca-certificates
    # the editor's user manual: Markdown to groff's ms macros, then groff's PDF device
    lowdown groff
    # the application icon rendered from its SVG at the installed sizes
    librsvg2-bin)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev sox
    # the sanitizers' symbolizer: leak suppressions match function names (named
    # here because apt installs it only as a recommendation of clang)
    llvm
    # window tests: a virtual X server, synthetic mouse clicks and key presses, fonts for text
    xvfb xauth libxtst-dev xdotool fonts-dejavu-core
    # the player's LV2 description read as LV2 hosts read it
    lilv-utils
    # an LV2 host run on exported players
    jalv
    # the installed kit: desktop entry, AppStream and file-type validators, the
    # file-type and default-program queries a desktop makes
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
    # SoundFont import: a General MIDI bank and an independent SoundFont synthesizer to compare against
    timgm6mb-soundfont fluidsynth
    # an independent SoundFont to SFZ converter, for the SFZ import's comparison with the SF2 import
    polyphone)
# The Debian package (scripts/check-package): the dependency calculation, the
# package checker and a throwaway Debian root to install it into.
PACKAGE_PACKAGES=(dpkg-dev lintian debootstrap)

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
