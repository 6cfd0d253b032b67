#!/usr/bin/env bash
# Fails when a file of a lower layer includes a header of a higher one, when
# a file of one column includes a header of the other, and when a top-level
# folder holds C++ sources without being named here.
# Layers, lowest first (a group in quotes: side by side, none includes
# another): the base platform, tovre, framework; above it two columns that
# never include each other, the UI column (larkui, then the mini-games) and
# the logic column (logic, then Core); gui on top, which includes both.
# Inside gui/ the rooms are layers too, lowest first. The program entry
# gui/entry may include anything; no layer includes tests/, bench/ or tools/,
# which may include any layer.
#
# Every include is read: "quoted" ones resolved as the compiler does (from
# the including file's folder first, then from the repository's root, which
# is the include path), <angle> ones that name a folder of the repository.
root="${1:-.}"
cd "$root" || exit 2

base=(platform tovre framework)
ui_column=(larkui "pipe puzzle gears glide")
logic_column=(logic Core)
top=(gui)
rooms=(app dialogs menus minigames play campaign "tutor editor" session)
others=(tests bench tools)
layers=("${base[@]}" "${ui_column[@]}" "${logic_column[@]}" "${top[@]}")

# Each layer's name, rank (height) and column ("-": the base and the top,
# which belong to both), as "name rank column" words for awk.
layer_specs=""
rank=0
add_layers() {
  local column="$1" group name
  shift
  for group in "$@"; do
    rank=$((rank + 1))
    for name in $group; do layer_specs="$layer_specs$name $rank $column,"; done
  done
}
add_layers - "${base[@]}"
base_rank=$rank
add_layers ui "${ui_column[@]}"
ui_rank=$rank
rank=$base_rank
add_layers logic "${logic_column[@]}"
[ "$rank" -ge "$ui_rank" ] || rank=$ui_rank
add_layers - "${top[@]}"

sources=(-name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.hxx' -o -name '*.inl' -o -name '*.inc'
         -o -name '*.ipp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.c')

# Every top-level folder holding C++ sources is named above. Build folders
# (those with a CMakeCache.txt) and hidden ones are not the repository's.
known=" ${layers[*]} ${others[*]} "
unknown=""
for dir in */; do
  dir="${dir%/}"
  [ -d "$dir" ] && [ ! -L "$dir" ] || continue
  [ -e "$dir/CMakeCache.txt" ] && continue
  case "$known" in *" $dir "*) continue ;; esac
  first=$(find "$dir" -type f \( "${sources[@]}" \) -print -quit 2>/dev/null)
  [ -n "$first" ] && unknown="$unknown  $dir/ (e.g. $first)"$'\n'
done

dirs=""
for layer in ${layers[*]}; do [ -d "$layer" ] && dirs="$dirs $layer"; done
[ -n "$dirs" ] || { echo "no layer folders under $root"; exit 2; }
files=""
for dir in ${layers[*]} ${others[*]}; do [ -d "$dir" ] && files="$files $dir"; done

# awk reads first the list of the repository's source files (to resolve a
# quoted include as the compiler does), then grep's file:line:text of every
# include of the layers' files; it compares the including file's layer with
# the included file's (rank and column), and inside gui/ the file's room with
# the header's.
room_list=$(printf '%s,' "${rooms[@]}")
bad=$(awk -v layer_specs="$layer_specs" -v room_list="$room_list" -v other_list="${others[*]}" '
  function normal(path,   n, i, part, out, k, stack) {
    n = split(path, part, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (part[i] == "" || part[i] == ".") continue
      if (part[i] == "..") { if (k == 0) return ""; k--; continue }
      stack[++k] = part[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
  }
  BEGIN {
    n = split(layer_specs, spec, ",")
    for (i = 1; i <= n; i++) {
      if (split(spec[i], word, " ") != 3) continue
      rank[word[1]] = word[2] + 0; column[word[1]] = word[3]
    }
    n = split(other_list, names, " ")
    for (i = 1; i <= n; i++) { rank[names[i]] = 999; column[names[i]] = "-" }
    n = split(room_list, group, ",")
    for (i = 1; i <= n; i++) { m = split(group[i], names, " "); for (j = 1; j <= m; j++) room[names[j]] = i }
  }
  FILENAME == ARGV[1] { exists[$0] = 1; next }
  {
    file = $0; sub(/:.*/, "", file)
    if (file ~ /^gui\/entry\//) next
    split(file, parts, "/"); own = parts[1]
    text = $0; sub(/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", text)
    if (text ~ /^"/) {
      path = substr(text, 2); sub(/".*/, "", path)
      folder = file; sub(/\/[^\/]*$/, "", folder)
      # As the compiler looks: beside the including file, then from the
      # root; a path found in neither place is taken beside the file when
      # it starts with "." and from the root otherwise.
      here = normal(folder "/" path); top = normal(path)
      if (here != "" && (here in exists)) path = here
      else if (top != "" && (top in exists)) path = top
      else path = (path ~ /^\./) ? here : top
    } else if (text ~ /^</) {
      path = substr(text, 2); sub(/>.*/, "", path)
      path = normal(path)
    } else next
    if (path == "") next
    inc = path; sub(/\/.*/, "", inc)
    if (!(inc in rank)) next
    if (rank[inc] > rank[own] || (rank[inc] == rank[own] && inc != own)) { print; next }
    # The two columns never include each other, at whatever height.
    if (column[inc] != "-" && column[own] != "-" && column[inc] != column[own]) { print; next }
    if (own != "gui" || inc != "gui") next
    # A gui file outside the rooms, or a header outside them, is refused:
    # every file of gui/ sits in a room.
    split(path, target, "/")
    if (!(parts[2] in room) || !(target[2] in room)) { print; next }
    if (room[target[2]] > room[parts[2]] || (room[target[2]] == room[parts[2]] && target[2] != parts[2])) print
  }' <(find $files -type f \( "${sources[@]}" \) 2>/dev/null | sed 's|^\./||') \
     <(grep -rEn --include='*.h' --include='*.hpp' --include='*.hh' --include='*.hxx' --include='*.inl' \
            --include='*.inc' --include='*.ipp' --include='*.cpp' --include='*.cc' --include='*.cxx' \
            --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $dirs 2>/dev/null))

status=0
if [ -n "$unknown" ]; then
  echo "top-level folders with C++ sources that are no layer of tests/check_layers.sh (add each to its list):"
  printf '%s' "$unknown"
  status=1
fi
if [ -n "$bad" ]; then
  echo "headers of a higher layer (or room of gui/) included by a lower one, or of one column by the other:"
  printf '%s\n' "$bad"
  status=1
fi
[ "$status" -eq 0 ] && echo "layer order kept"
exit "$status"
