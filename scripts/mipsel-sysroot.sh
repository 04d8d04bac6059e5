#!/bin/sh
# Fills a root folder with the target libraries that Debian's mipsel cross
# toolchain does not bring: LibTomCrypt (with libtommath and GMP, which its
# shared library needs) and GoogleTest for the unit tests.
#   scripts/mipsel-sysroot.sh DIR
#
# The packages come from Debian's mipsel archive (scripts/install-deps.sh
# adds the architecture) and are unpacked, not installed: the host's own
# LibTomCrypt may be a newer security update than the mipsel one, and the
# package manager does not keep two versions side by side. DIR/lib links
# Debian's mipsel C library, so that DIR is also the root for qemu-mipsel.
set -eu
dir=$1
packages="libtomcrypt-dev libtomcrypt1 libtommath-dev libtommath1 libgmp10 libgtest-dev"
if [ "$(cat "$dir/.packages" 2>/dev/null)" = "$packages" ]; then
    exit 0
fi
if [ ! -e /usr/mipsel-linux-gnu/lib/libc.so.6 ]; then
    echo "$0: no mipsel C library in /usr/mipsel-linux-gnu: run scripts/install-deps.sh" >&2
    exit 1
fi
rm -rf "$dir"
mkdir -p "$dir/debs"
dir=$(cd "$dir" && pwd)
cd "$dir/debs"
names=""
for p in $packages; do
    names="$names $p:mipsel"
done
# As root, apt would otherwise hand the download to its sandbox user, who
# may not write here.
if ! apt-get download -q -o APT::Sandbox::User=root $names; then
    echo "$0: cannot download the mipsel packages: run scripts/install-deps.sh" >&2
    exit 1
fi
for deb in ./*.deb; do
    dpkg-deb -x "$deb" "$dir"
done
ln -s /usr/mipsel-linux-gnu/lib "$dir/lib"
echo "$packages" >"$dir/.packages"
