#!/usr/bin/env bash
# Makes Debian's source package NAME=VERSION known to apt-get source: adds
# Debian's deb-src lines (the same mirror and signing key as the binary lines)
# on a fresh machine, and refreshes the index when it lacks that version.
# Usage: scripts/debian_sources.sh NAME VERSION
set -euo pipefail
name=$1 version=$2
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
sources=/etc/apt/sources.list.d/debian-src.sources
if ! grep -qs '^Types: deb-src' "$sources"; then
  $sudo tee "$sources" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi
apt-cache showsrc "$name" 2>/dev/null | grep -qx "Version: $version" || $sudo apt-get update -qq
