#!/usr/bin/env bash
# Fails, naming file, line and include, wherever a folder includes a file of a
# higher layer or of another folder on its own level. The tests stand
# outside the layers: they link the whole program, and a screen's test runs on
# the program's built-in settings.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers from the ground up: folders on one line share a level.
layers=(
    "platform"
    "core"
    "graphics mapi"
    "theme"
    "toolkit"
    "contacts"
    "screens"
    "messaging phone"
    "app"
    "tools bench"
)

order=""
for ((level = 0; level < ${#layers[@]}; level++)); do
    for folder in ${layers[level]}; do
        order+="$folder=$level "
    done
done

# A new folder under src/ takes its place in the order before anything includes it.
unplaced=0
for folder in src/*/; do
    folder=$(basename "$folder")
    if [[ " $order" != *" $folder="* ]]; then
        echo "src/$folder/ has no place in the layers of scripts/check-layers.sh"
        unplaced=1
    fi
done
[ "$unplaced" -eq 0 ] || exit 1

# Every include, "..." and <...> alike: a layer folder reached through the
# include path is reached the same way with either.
grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src tools bench |
    awk -v order="$order" '
    BEGIN {
        n = split(order, pairs, " ")
        for (i = 1; i <= n; i++) {
            split(pairs[i], kv, "=")
            level[kv[1]] = kv[2]
        }
        bad = 0
    }
    # The layer folder a path of the tree belongs to, "" when it has none.
    function folder_of(path,    parts) {
        split(path, parts, "/")
        if (parts[1] == "src") {
            if (parts[2] in level) return parts[2]
            return ""
        }
        if (parts[1] in level) return parts[1]
        return ""
    }
    # "a/b/../c" and "a/./c" become "a/c".
    function normalise(path,    parts, n, i, out, depth, result) {
        n = split(path, parts, "/")
        depth = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "." || parts[i] == "") continue
            if (parts[i] == ".." && depth > 0) { depth--; continue }
            out[++depth] = parts[i]
        }
        result = ""
        for (i = 1; i <= depth; i++) result = result (i > 1 ? "/" : "") out[i]
        return result
    }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        included = rest; sub(/^[^"<]*["<]/, "", included); sub(/[">].*/, "", included)
        quoted = rest ~ /^[^"<]*"/

        from = folder_of(file)
        if (from == "") next
        # "core/../screens/X.h" is a file of screens/.
        path = normalise(included)
        first = path; sub(/\/.*/, "", first)
        if (first in level && path ~ /\//) {
            to = first
        } else if (quoted) {
            # Named relative to the including file, as "Fixture.h" or "../Fixture.h" are.
            dir = file; sub(/\/[^\/]*$/, "", dir)
            to = folder_of(normalise(dir "/" included))
        } else {
            # A header of the system or of a library.
            next
        }
        if (to == "" || to == from) next
        if (level[to] >= level[from]) {
            where = (level[to] > level[from]) ? "above" : "beside"
            printf "%s:%s: includes \"%s\" (%s/ stands %s %s/)\n", file, line, included, to, where, from
            bad++
        }
    }
    END {
        if (bad > 0) {
            printf "%d include(s) against the layers\n", bad
            exit 1
        }
    }'
echo "layers: every include runs down"
