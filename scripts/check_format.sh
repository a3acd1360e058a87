#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ source differs from .clang-format.
# Run `clang-format -i <file>` to mend one.
#
# usage: check_format.sh [source-root]     (default: this repository)
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" >/dev/null || { echo "check_format: $formatter not found" >&2; exit 1; }

# One file a call, so each name is written whole by its own process.
differ=$(git ls-files -z '*.cpp' '*.h' '*.c' |
  xargs -0 -n 1 -P "$(nproc)" sh -c '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$formatter" |
  sort)
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (clang-format -i mends them):" >&2
  printf '  %s\n' $differ >&2
  exit 1
fi
