#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need. Safe to run again:
# it asks apt only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # tests
  libgtest-dev
  # independent readers and writers of the file formats, used by the tests
  python3 python3-dbfread python3-dbf libdbd-xbase-perl
  # desktop layer; fonts with Latin and Arabic letters for the reports
  qt6-base-dev fonts-liberation fonts-dejavu-core
  # readers of the exported reports, used by the tests
  poppler-utils python3-xlrd
  # mail (the system CA store verifies SMTP servers) and secrets
  libcurl4-openssl-dev libssl-dev openssl ca-certificates python3-aiosmtpd
  # local time zones for the job schedules (and their daylight-saving tests)
  tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "install-deps: all packages present"; exit 0; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
