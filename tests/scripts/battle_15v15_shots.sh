#!/usr/bin/env bash
# Screenshots of a 15-against-15 battle at 540x960, to look at by eye: every fighter apart, every gold
# label legible. The stage tables hold at most twelve enemies, so the script builds a copy of the
# content package whose stage 3 is fifteen enemies (melee and ranged, levels 1-10), and a player record
# with all fifteen cells filled.
#   usage: tests/scripts/battle_15v15_shots.sh [BUILD_DIR] [OUT_DIR]   (default build/release, /tmp/muster-15v15)
# Needs no display (SDL's offscreen driver). Writes OUT_DIR/board.png and OUT_DIR/battle-N.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
out=${2:-/tmp/muster-15v15}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package with the crowded stage.
mkdir -p "$work/stage"
(cd "$work/stage" && cmake -E tar xf "$build/indata")
enemies="110,109,108,107,106,105,104,103,102,101,210,208,206,204,202"
cells="11,12,13,14,15,6,7,8,9,10,1,2,3,4,5"
for table in StageData101 StageData103; do
  sed -E "s/^\"3\",\"[^\"]*\",\"[^\"]*\",/\"3\",\"$enemies\",\"$cells\",/" \
    "content/tables/$table.csv" >"$work/$table.csv"
  "$build/tablegen" "$work/$table.csv" "$work/stage/Assets/AssetsPackage/Bin/$table.bytes" >/dev/null
done
(cd "$work/stage" && cmake -E tar cf "$work/indata" --format=zip Assets)

# A player at stage 3 with fifteen fighters of both kinds.
data="$work/data"
"$build/muster" --data-dir "$data" settings set ABVERSION_NEW1 int 7 >/dev/null
"$build/muster" --data-dir "$data" settings set USER_DATA string \
  '{"gold":500,"currentStage":3,"actorDict":{"11":110,"12":108,"13":106,"14":104,"15":102,"6":109,"7":107,"8":105,"9":103,"10":101,"1":210,"2":207,"3":205,"4":203,"5":201}}' >/dev/null

cat >"$work/script.txt" <<SCRIPT
wait 4.5
shot $out/board.png
tap Canvas/ShowInfoPage//playBtn
wait 1.5
shot $out/battle-1.png
wait 1
shot $out/battle-2.png
wait 1
shot $out/battle-3.png
wait 1.5
shot $out/battle-4.png
wait 2
shot $out/battle-5.png
quit
SCRIPT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state" \
  "$build/muster" --size 540x960 --data-dir "$data" --package "$work/indata" --script "$work/script.txt"
echo "screenshots in $out"
