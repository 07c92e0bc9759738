#!/usr/bin/env bash
# The one lint of the project, by hand and in CI: every C++ file as .clang-format wants it, and
# no include between the folders of src/ that their layers do not allow (tools/includes.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "lint: every C++ file is formatted"
bash tools/includes.sh >/dev/null
echo "lint: the includes of src/ follow its layers"
