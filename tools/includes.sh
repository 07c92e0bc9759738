#!/usr/bin/env bash
# Prints the include graph of src/ between its folders and fails on an include that a folder
# may not make or on a circle. What each folder may include is read from its pimmsg_layer() call
# (USES) in the CMake lists; an edge listed there as UPWARD is one still to go: printed as
# pending, not failed, and left out of the search for circles.
# Then the same between files, where a file and its header are one (x.h and x.cpp: x): a
# circle there fails too, even inside one folder.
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
((failed)) || echo "includes: no circle, no include a folder may not make"

# "<from> <to> <file> <included file>" for every quoted include of one file's node into another
# node, a node being a path below src/ without its extension. An include is looked for beside
# the file first, as the compiler does, then from src/; one that names no file of src/ (Qt's,
# generated) is none.
files=$(cd "$src" && find . \( -name '*.cpp' -o -name '*.h' \) | sed 's#^\./##' | sort)
file_edges=$(cd "$src" && printf '%s\n' "$files" | tr '\n' '\0' | xargs -0 awk '
    function node(path) { sub(/\.[^.\/]*$/, "", path); return path }
    BEGIN { for (i = 1; i < ARGC; i++) known[ARGV[i]] = 1 }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
        included = $0
        sub(/^[^"]*"/, "", included)
        sub(/".*/, "", included)
        dir = FILENAME
        if (!sub(/\/[^\/]*$/, "/", dir)) dir = ""
        if ((dir included) in known) included = dir included
        else if (!(included in known)) next
        if (node(included) != node(FILENAME)) print node(FILENAME), node(included), FILENAME, included
    }')

# tsort names the nodes of each circle it meets, one to a line after the line that says so,
# each including the next and the last the first; shown as the includes that make it.
if ! loops=$(cut -d' ' -f1,2 <<<"$file_edges" | tsort 2>&1 >/dev/null); then
    awk 'NR == FNR { if (!(($1, $2) in by)) by[$1, $2] = $3 " -> " $4; next }
        function edge(from, to) { return (from, to) in by ? by[from, to] : from " -> " to }
        function show(   i, text) {
            for (i = 1; i <= n; i++)
                text = text (i > 1 ? "; " : "") edge(nodes[i], nodes[i % n + 1])
            if (n) print "includes: a circle between files: " text
            n = 0
        }
        /input contains a loop/ { show(); next }
        { sub(/^tsort: /, ""); nodes[++n] = $0 }
        END { show() }' <(printf '%s\n' "$file_edges") <(printf '%s\n' "$loops") >&2
    failed=1
else
    echo "includes: files: no circle ($(wc -l <<<"$files") files," \
        "$(awk NF <<<"$file_edges" | wc -l) includes)"
fi
if ((failed)); then
    echo "includes: FAILED (an include the layers do not allow, or a circle)" >&2
    exit 1
fi
