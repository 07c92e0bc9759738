#!/usr/bin/env bash
# Prints the include graph of src/ between its folders and fails on an include that a folder
# may not make or on a circle. What each folder may include is read from its pimmsg_layer() call
# (USES) in the CMake lists; an edge listed there as UPWARD is one still to go: printed as
# pending, not failed, and left out of the search for circles.
#   tools/includes.sh [SOURCE-DIR]   default: the repository's src/
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}

# "<layer> <kind> <used layer>" for every USES and UPWARD entry of every pimmsg_layer() call.
rules=$(find "$src" -name CMakeLists.txt -print0 | xargs -0 awk '
    { sub(/#.*/, "") }
    /pimmsg_layer\(/ { inside = 1; name = ""; kind = ""; sub(/.*pimmsg_layer\(/, "") }
    inside {
        done = sub(/\).*/, "")
        for (i = 1; i <= NF; i++) {
            if (name == "") { name = $i; continue }
            if ($i ~ /^(SOURCES|USES|QT|UPWARD)$/) { kind = $i; continue }
            if (kind == "USES" || kind == "UPWARD") print name, kind, $i
        }
        if (done) inside = 0
    }')
[ -n "$rules" ] || { echo "includes: no pimmsg_layer() call found below $src" >&2; exit 2; }

folder_of() { # a path below src/ -> its folder
    case "$1" in
    */*) echo "${1%%/*}" ;;
    *) echo "?" ;;
    esac
}

# "<from> <to>" for every quoted include of one folder's file into another folder.
edges=$(cd "$src" && find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | sort | while read -r file; do
    from=$(folder_of "$file")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" \
        | while read -r included; do
            case "$included" in
            ../* | */../*) echo "$from ..(${file}:${included})" ;;
            *) to=$(folder_of "$included"); [ "$to" = "$from" ] || echo "$from $to" ;;
            esac
        done
done)

failed=0
declare -A counted=()
while read -r from to; do
    [ -n "$from" ] || continue
    counted["$from $to"]=$((${counted["$from $to"]:-0} + 1))
done <<<"$edges"

acyclic=""
for edge in $(printf '%s\n' "${!counted[@]}" | sort | tr ' ' ':'); do
    from=${edge%%:*}
    to=${edge#*:}
    n=${counted["$from $to"]}
    if grep -qx "$from USES $to" <<<"$rules"; then
        state=ok
        acyclic+="$from $to"$'\n'
    elif grep -qx "$from UPWARD $to" <<<"$rules"; then
        state="pending (UPWARD in its CMake list)"
    else
        state="NOT ALLOWED"
        failed=1
        acyclic+="$from $to"$'\n'
    fi
    printf '%-10s -> %-10s %3d  %s\n' "$from" "$to" "$n" "$state"
done

# tsort names every circle it meets on its standard error.
if ! loops=$(printf '%s' "$acyclic" | tsort 2>&1 >/dev/null); then
    echo "includes: a circle:" >&2
    printf '%s\n' "$loops" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' >&2 || true
    failed=1
fi
if ((failed)); then
    echo "includes: FAILED (an include the layers do not allow, or a circle)" >&2
    exit 1
fi
echo "includes: no circle, no include a folder may not make"
