#!/usr/bin/env bash
# Fails when a file of a lower layer includes a header of a higher one.
# Layers, lowest first: platform, tovre, framework, larkui, logic, Core, the
# mini-games (pipe, puzzle, gears, glide: side by side, none includes
# another), gui. Inside gui/ the rooms are layers too, lowest first: app,
# dialogs, menus, minigames, play, campaign, then tutor and editor (side by
# side), then session (the screen factory that knows every screen). The
# program entry gui/entry may include anything; no layer includes tests/,
# bench/ or tools/.
root="${1:-.}"
cd "$root" || exit 2

layers="platform tovre framework larkui logic Core pipe puzzle gears glide gui"
dirs=""
for layer in $layers; do [ -d "$layer" ] && dirs="$dirs $layer"; done
[ -n "$dirs" ] || { echo "no layer folders under $root"; exit 2; }

# grep prints file:line:text; awk compares the including file's layer with
# the first folder of the included path, and inside gui/ the file's room
# with the included header's room.
bad=$(grep -rEn --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' $dirs 2>/dev/null | awk '
  BEGIN {
    split("platform tovre framework larkui logic Core", low, " ")
    for (i = 1; i <= 6; i++) rank[low[i]] = i
    rank["pipe"] = rank["puzzle"] = rank["gears"] = rank["glide"] = 7
    rank["gui"] = 8
    rank["tests"] = rank["bench"] = rank["tools"] = 99
    split("app dialogs menus minigames play campaign", rooms, " ")
    for (i = 1; i <= 6; i++) room[rooms[i]] = i
    room["tutor"] = room["editor"] = 7
    room["session"] = 8
  }
  {
    file = $0; sub(/:.*/, "", file)
    if (file ~ /^gui\/entry\//) next
    split(file, parts, "/"); own = parts[1]
    path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    inc = path; sub(/\/.*/, "", inc)
    if (!(inc in rank)) next
    if (rank[inc] > rank[own] || (rank[inc] == rank[own] && inc != own)) { print; next }
    if (own != "gui" || inc != "gui") next
    # A gui file outside the rooms, or a header outside them, is refused:
    # every file of gui/ sits in a room.
    split(path, target, "/")
    if (!(parts[2] in room) || !(target[2] in room)) { print; next }
    if (room[target[2]] > room[parts[2]] || (room[target[2]] == room[parts[2]] && target[2] != parts[2])) print
  }')

if [ -n "$bad" ]; then
  echo "headers of a higher layer (or room of gui/) included by a lower one:"
  printf '%s\n' "$bad"
  exit 1
fi
echo "layer order kept"
