#!/bin/sh
# Compiler launcher: ccache with paths taken relative to the source tree.
# A precompiled header holds the absolute paths it was built with, so ccache
# would see a different header in every clone and miss for every object that
# uses it. Each header built here gets a checksum file instead, made from what
# it was built from with the source tree's path left out; ccache hashes that.
# Usage: zemCompilerCache.sh <ccache> <source dir> <compiler> <arguments...>
ccache=$1
source_dir=$2
shift 2

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$source_dir" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=20G CCACHE_PCH_EXTSUM=1

# Paths into the build folder as the compiler runs there: ccache leaves the
# arguments of -Xclang as they are, and an absolute one differs per clone.
count=$#
for arg; do
  case $arg in
  "$PWD"/*) arg=${arg#"$PWD"/} ;;
  esac
  set -- "$@" "$arg"
done
shift "$count"

header=0 output="" depfile="" previous=""
for arg in "$@"; do
  case "$previous" in
  -o) output=$arg ;;
  -MF) depfile=$arg ;;
  esac
  [ "$previous" = "-x" ] && [ "$arg" = "c++-header" ] && header=1
  previous=$arg
done

# A precompiled header records the absolute paths of the files it was made
# from, so one made in another clone must never come out of the cache: the
# objects using it would read that clone's headers, or fail once it is gone.
# Headers are compiled afresh; the objects that use them are cached by the
# checksum below.
if [ "$header" = 1 ]; then
  "$@" || exit $?
else
  exec "$ccache" "$@"
fi
[ -n "$output" ] && [ -f "$output" ] || exit 0

# What the header was built from: the arguments, every file it read (name and
# content), and the compiler.
sum="$output.sum"
if [ -n "$depfile" ] && [ -f "$depfile" ]; then
  {
    printf '%s\n' "$@"
    "$1" --version
    sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr ' ' '\n' | grep -v '^$' |
      xargs awk 'FNR == 1 { print "== " FILENAME } { print }'
  } | sed "s|$source_dir|@|g" | sha256sum | cut -d' ' -f1 >"$sum.new" && mv "$sum.new" "$sum" && exit 0
fi
# Without a list of what it read, the header is hashed as it is.
rm -f "$sum"
