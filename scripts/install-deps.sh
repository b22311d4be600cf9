#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need, and with --tests also those
# that the tests and benchmarks need (the PostgreSQL server among them); quick when they are there.
set -euo pipefail

program_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libsodium-dev libzip-dev libpugixml-dev libsqlite3-dev libpq-dev libglib2.0-dev
  fonts-noto-cjk
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libgeos-dev libxlsxwriter-dev libdxflib-dev
  postgresql iproute2
  python3 python3-ezdxf python3-openpyxl
)

packages=("${program_packages[@]}")
[ "${1:-}" = --tests ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
