#!/bin/sh
# Installs the Debian packages the build and the tests need, or the packages named, when missing.
set -e
PKGS="build-essential cmake pkg-config libtinyxml-dev libvtk9-dev libgtest-dev libbenchmark-dev python3-vtk9 python3-meshio"
[ $# -gt 0 ] && PKGS="$*"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
