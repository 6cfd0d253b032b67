#!/usr/bin/env bash
# Fails when a file of a lower layer includes a header of a higher one.
# Layers, lowest first: platform, tovre, framework, larkui, logic, Core, the
# mini-games (pipe, puzzle, gears, glide: side by side, none includes
# another), gui. The program entry gui/entry may include anything; no layer
# includes tests/, bench/ or tools/.
root="${1:-.}"
cd "$root" || exit 2

layers="platform tovre framework larkui logic Core pipe puzzle gears glide gui"
dirs=""
for layer in $layers; do [ -d "$layer" ] && dirs="$dirs $layer"; done
[ -n "$dirs" ] || { echo "no layer folders under $root"; exit 2; }

# grep prints file:line:text; awk compares the including file's layer with
# the first folder of the included path.
bad=$(grep -rEn --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' $dirs 2>/dev/null | awk '
  BEGIN {
    split("platform tovre framework larkui logic Core", low, " ")
    for (i = 1; i <= 6; i++) rank[low[i]] = i
    rank["pipe"] = rank["puzzle"] = rank["gears"] = rank["glide"] = 7
    rank["gui"] = 8
    rank["tests"] = rank["bench"] = rank["tools"] = 99
  }
  {
    file = $0; sub(/:.*/, "", file)
    if (file ~ /^gui\/entry\//) next
    split(file, parts, "/"); own = parts[1]
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/\/.*/, "", inc)
    if (!(inc in rank)) next
    if (rank[inc] > rank[own] || (rank[inc] == rank[own] && inc != own)) print
  }')

if [ -n "$bad" ]; then
  echo "headers of a higher layer included by a lower one:"
  printf '%s\n' "$bad"
  exit 1
fi
echo "layer order kept"
