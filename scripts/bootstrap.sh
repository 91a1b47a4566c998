#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian packages, when it is missing.
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev libcli11-dev nlohmann-json3-dev qt6-base-dev qt6-svg-dev libbenchmark-dev
  clang libclang-rt-dev libgoogle-perftools-dev dpkg-dev file help2man desktop-file-utils shared-mime-info
  libxml2-utils neovim python3)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "bootstrap: this system has no apt-get. Please install: ${missing[*]}" >&2
  exit 1
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "bootstrap: not root and no sudo. Please install as root: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
