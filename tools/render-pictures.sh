#!/usr/bin/env bash
# Draws the four lessons on both boards as schematic, breadboard and illustration, to SVG and PNG,
# for looking at the pictures:  tools/render-pictures.sh [build folder] [output folder]
# Needs the WebAssembly module (cmake --build <build folder> --target voltwise_core_wasm) and
# rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/pictures}
module=$(realpath "$build/wasm/voltwise-core.node.mjs")
mkdir -p "$out"
node --input-type=module - "$module" "$out" <<'EOF'
import { writeFileSync } from 'node:fs';

const [modulePath, out] = process.argv.slice(2);
const core = await (await import(modulePath)).default();
for (const board of ['mega', 'esp32']) {
  for (const lesson of JSON.parse(core.lessonsForBoard(board))) {
    const model = JSON.stringify(lesson.circuitModel);
    const pictures = {
      schematic: core.renderSchematic(model, board),
      breadboard: core.renderBreadboard(model, board),
      illustration: lesson.circuit,
    };
    for (const [view, svg] of Object.entries(pictures)) {
      if (svg === null) {
        console.log(`${lesson.id} on ${board}: the ${view} cannot be drawn`);
        continue;
      }
      // A standalone file needs the namespace that markup inside the page does without.
      const file = svg.replace('<svg ', '<svg xmlns="http://www.w3.org/2000/svg" ');
      writeFileSync(`${out}/${lesson.id}-${board}-${view}.svg`, file);
    }
  }
}
EOF
for svg in "$out"/*.svg; do
  rsvg-convert --zoom 2 --background-color white "$svg" -o "${svg%.svg}.png"
done
echo "Pictures in $out"
