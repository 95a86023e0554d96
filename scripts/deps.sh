#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run Tamblewick.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev libqscintilla2-qt6-dev libgl-dev
  libmagick++-dev libwebp-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  liblingua-en-tagger-perl wordnet-base codespell
  hunspell-en-us libmythes-dev mythes-en-us libhunspell-dev python3
  fonts-dejavu-core fonts-liberation2 xvfb xauth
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

# Public-domain novels for the lexicon coverage benchmark: the data of
# r-cran-janeaustenr, unpacked without the R runtime the package depends on.
NOVELS_DIR=/usr/local/share/tamblewick-data/r-cran-janeaustenr
if [ ! -f "$NOVELS_DIR/usr/lib/R/site-library/janeaustenr/data/Rdata.rdb" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  if (cd "$tmp" && apt-get download -qq r-cran-janeaustenr 2>/dev/null); then
    $SUDO mkdir -p "$NOVELS_DIR"
    $SUDO dpkg-deb -x "$tmp"/r-cran-janeaustenr_*.deb "$NOVELS_DIR"
  else
    echo "deps.sh: r-cran-janeaustenr could not be downloaded; the coverage benchmark is left out" >&2
  fi
  rm -rf "$tmp"
fi
