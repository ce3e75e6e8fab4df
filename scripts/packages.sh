# Debian packages the build needs; installs only those that are missing.
TAVELIN_PACKAGES=(cmake ninja-build ccache g++ clang libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev liblzo2-dev libogg-dev libvorbis-dev libjpeg-dev libpng-dev libsdl2-dev
  libbullet-dev stress-ng gcovr libfreetype-dev fonts-dejavu-core fonts-droid-fallback universal-ctags)

tavelin_install_packages() {
  local missing=()
  for p in "${TAVELIN_PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
}
