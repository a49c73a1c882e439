#!/usr/bin/env bash
# Seeds of one harness from the files the program folder ships, in the harness's
# input form (parts separated by the line "--vxpart--"):  seeds.sh NAME BIN OUT
set -euo pipefail
name=$1 bin=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
mark=$'\n--vxpart--\n'
n=0

# seed PART...: one seed of the given files' bytes, joined by the part mark.
seed() {
    local file="$out/seed$((n += 1))" first=1
    : > "$file"
    for part in "$@"; do
        [ $first -eq 1 ] || printf '%s' "$mark" >> "$file"
        first=0
        # A part that is missing (a key naming no file) stays empty.
        if [ -f "$part" ]; then cat "$part" >> "$file"; fi
    done
    return 0
}

# The value of key in an ini file, without its line end.
ini_value() { grep -i "^$2=" "$1" | head -n 1 | cut -d= -f2- | tr -d '\r'; }

case "$name" in
    config)
        seed "$bin/VEXAL.INI"
        ;;
    skin)
        for dir in "$bin"/SKINS/*/; do
            ini="$dir/skin.ini"
            [ -f "$ini" ] || continue
            parts=("$ini")
            for key in BackgroundTexture Window_Texture Button_Texture Menu_Texture; do
                parts+=("$dir/$(ini_value "$ini" "$key")")
            done
            seed "${parts[@]}"
        done
        ;;
    brushes)
        inf="$bin/BRUSHES/BRUSH.INF"
        files=()
        while IFS= read -r line; do
            line=${line%$'\r'}
            case "$line" in ''|';'*|'['*) continue ;; esac
            files+=("$bin/BRUSHES/${line#*;}")
        done < "$inf"
        seed "$inf" "${files[@]:0:6}"
        patterns=("$bin"/PATTERNS/*.PTX)
        seed /dev/null "${patterns[@]:0:2}"
        ;;
    gradients)
        for grd in "$bin"/GRADIENT/*.GRD; do seed "$grd" "$bin/GRADIENT/DEFAULT.PAL"; done
        ;;
    selection)
        # Script files share the selection files' extension.
        for script in "$bin"/SCRIPTS/*.vxs; do seed "$script"; done
        ;;
    settings)
        for efs in "$bin"/PLUGINS/Data/*.efs; do
            if [ -f "$efs" ]; then seed "$efs"; fi
        done
        ;;
    plugins)
        # The trailer is at a library's end.
        for lib in "$bin"/PLUGINS/*.so; do
            tail -c 512 "$lib" > "$out/tail.tmp"
            seed "$out/tail.tmp"
        done
        rm -f "$out/tail.tmp"
        ;;
    filter)
        ;;
    script)
        for script in "$bin"/SCRIPTS/*.vxs; do seed "$script"; done
        seed /dev/null "$bin/VEXAL.HLP"
        ;;
esac
