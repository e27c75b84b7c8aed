#!/usr/bin/env bash
# Fails, naming the places, when a C++ file of ours is not as clang-format (with the repo's
# .clang-format) would write it. Fix with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${1:-clang-format}
# Tracked and new (not ignored) files, so a file is checked before its first commit too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' '*.hpp' |
  while read -r file; do [ -f "$file" ] && echo "$file"; done)
"$clang_format" --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} C++ files as clang-format writes them"
