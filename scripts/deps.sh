#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run Tamblewick.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-private-dev libqscintilla2-qt6-dev libgl-dev
  libmagick++-dev libtiff-dev libwebp-dev libpng-dev libjpeg-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  qt6-image-formats-plugins
  liblingua-en-tagger-perl wordnet-base codespell
  hunspell-en-us wamerican wbritish libmythes-dev mythes-en-us libhunspell-dev
  libzip-dev libdeflate-dev libxml2-dev zlib1g-dev libisal-dev libxcb1-dev
  fonts-dejavu-core fonts-liberation2 fonts-noto-color-emoji xvfb xauth
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # sudo drops the environment, so the frontend is passed through env.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Jane Austen's novels for the shipped style assistant: the R package's data
# only, unpacked without installing R.
AUSTEN_DIR=/usr/local/share/tamblewick-sources/janeaustenr
if [ ! -f "$AUSTEN_DIR/data/Rdata.rdb" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  tmp=$(mktemp -d)
  chmod 0755 "$tmp"
  (cd "$tmp" && { apt-get download -qq r-cran-janeaustenr || { $SUDO apt-get update -qq && apt-get download -qq r-cran-janeaustenr; }; })
  dpkg-deb -x "$tmp"/r-cran-janeaustenr_*.deb "$tmp/x"
  $SUDO mkdir -p "$AUSTEN_DIR"
  $SUDO cp -r "$tmp/x/usr/lib/R/site-library/janeaustenr/." "$AUSTEN_DIR/"
  rm -rf "$tmp"
fi
