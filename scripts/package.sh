#!/usr/bin/env bash
# Builds the Debian package the Debian way and checks it:
#   dpkg-buildpackage -us -uc -b   on a copy of this checkout in build/deb/src
#   lintian --pedantic             no error, no warning (info tags are printed)
#   hardening-check                every program and module hardened
#   tst_install                    run against the package, where it is built
# The packages land in build/deb: tavo_<version>-1_<arch>.deb and its
# -dbgsym package. Not part of ./test: the package is compiled with Debian's
# flags, a build of its own (the compiler cache serves repeated runs).
# DEB_BUILD_OPTIONS=nocheck is the default here, since ./test runs the tests;
# set DEB_BUILD_OPTIONS yourself to have the package build run them too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh

out=$root/build/deb
rm -rf "$out"
mkdir -p "$out/src"
# The checkout's files as they are now, tracked and new, without build output.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$out/src"

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}
# debhelper gives the build a HOME of its own, which the package build's clean
# step removes: the compiler cache is named here so that it outlives the build.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
  config=${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf
  if [ -f "$config" ]; then export CCACHE_CONFIGPATH=$config; fi
fi
start=$(date +%s)
(cd "$out/src" && dpkg-buildpackage -us -uc -b)
echo "package built in $(($(date +%s) - start)) s"

deb=$(ls "$out"/tavo_*.deb)
ls "$out"/*.deb
echo "lintian:"
lintian --pedantic -I --fail-on error,warning "$deb"
echo "hardening-check:"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
dpkg-deb -x "$deb" "$dir"
# Control-flow protection is not among the flags of Debian 12's dpkg-buildflags.
find "$dir/usr" -type f \( -path '*/bin/*' -o -path '*/libexec/*' -o -name '*.so' \) -print0 |
  xargs -0 hardening-check --nocfprotection

# The install tests on the package itself, where this checkout's tests are built.
if [ -x build/bin/tst_install ]; then
  TAVO_TEST_PACKAGE=$deb QT_QPA_PLATFORM=offscreen build/bin/tst_install
fi
echo "Install it with: sudo apt install $deb"
