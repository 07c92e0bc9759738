#!/usr/bin/env bash
# The one lint of the project, by hand and in CI: every C++ file as .clang-format wants it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "lint: every C++ file is formatted"
