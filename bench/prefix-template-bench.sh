#!/usr/bin/env bash
# Times a second port's Wine prefix, copied by our launcher from the engine's
# prefix template, against "wine64 wineboot --init", and prints the disk the
# second port takes: once on the file system of the temporary folder (where
# a file system without clones copies every byte), once on a loop-mounted XFS
# image, whose clones share the template's blocks (as root only; mkfs.xfs
# comes with xfsprogs). Fails when a target is missed, or when the second
# file system can't be had and its target goes unchecked.
#
#   bench/prefix-template-bench.sh <path of prefix-template-bench> <path of WineskinLauncher> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of prefix-template-bench> <path of WineskinLauncher> [runs]}
launcher=${2:?usage: $0 <path of prefix-template-bench> <path of WineskinLauncher> [runs]}
runs=${3:-5}

work=$(mktemp -d)
mounted=
cleanup() {
  if [ -n "$mounted" ]; then umount "$mounted" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private home on the file system under test: the templates live in its
# support folder, beside the ports, as they do beside a user's ports.
in_home() {
  local root=$1; shift
  mkdir -p "$root/home/Desktop" "$root/tmp"
  HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
    XDG_CACHE_HOME="$root/home/.cache" TMPDIR="$root/tmp" "$@"
}

status=0
in_home "$work/plain" "$bench" "$launcher" "$work/plain" "$runs" || status=1
rm -rf "$work/plain"

if [ "$(id -u)" != 0 ] || ! command -v mkfs.xfs > /dev/null; then
  echo "TARGET NOT CHECKED: the file system with reflinks needs root and mkfs.xfs (xfsprogs)" >&2
  exit 1
fi
# Room for the template, the ports and one bare prefix at a time.
truncate -s 4G "$work/xfs.img"
mkfs.xfs -q "$work/xfs.img"
mkdir -p "$work/xfs"
mount -o loop "$work/xfs.img" "$work/xfs"
mounted="$work/xfs"
in_home "$work/xfs" "$bench" "$launcher" "$work/xfs" "$runs" --reflinks || status=1
exit $status
