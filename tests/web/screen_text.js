// The text a picture of the suite's screen shows, read back with the suite's own font: the
// glyphs as runtime/font.cpp draws them, each 8 x 8 cell matched against them. It knows
// nothing of how the page's text mirror is made, so that it can check it.
"use strict";
const fs = require("fs");
const path = require("path");

const DRAWING = "\u2591";

// The 95 glyphs of codes 32-126, each eight rows of bits, in the order the font lists them.
const glyphs = (() => {
  const source = fs.readFileSync(path.join(__dirname, "../../runtime/font.cpp"), "utf8");
  const rows = [...source.slice(source.indexOf("glyphs{{")).matchAll(/0b([01]{8})/g)].map((m) => parseInt(m[1], 2));
  const out = new Map();
  for (let c = 32; c <= 126; ++c) out.set(rows.slice((c - 32) * 8, (c - 32) * 8 + 8).join(","), String.fromCharCode(c));
  if (out.size !== 95) throw new Error(`runtime/font.cpp: ${out.size} distinct glyphs read, not 95`);
  return out;
})();

// The rows of a picture {width, height, rgb} (8 x 8 cells): each cell the character whose glyph
// its pixels show in one colour on another, " " for a cell of one colour, DRAWING for anything
// else.
function picture_rows(picture) {
  const columns = picture.width / 8, rows = picture.height / 8;
  const colour = (x, y) => {
    const i = 3 * (y * picture.width + x);
    return (picture.rgb[i] << 16) | (picture.rgb[i + 1] << 8) | picture.rgb[i + 2];
  };
  const out = [];
  for (let r = 0; r < rows; ++r) {
    let line = "";
    for (let c = 0; c < columns; ++c) {
      const cell = [];
      for (let y = 0; y < 8; ++y) for (let x = 0; x < 8; ++x) cell.push(colour(c * 8 + x, r * 8 + y));
      const colours = [...new Set(cell)];
      if (colours.length === 1) { line += " "; continue; }
      let found = DRAWING;
      if (colours.length === 2)
        for (const fg of colours) {
          const bits = [];
          for (let y = 0; y < 8; ++y) {
            let b = 0;
            for (let x = 0; x < 8; ++x) if (cell[y * 8 + x] === fg) b |= 0x80 >> x;
            bits.push(b);
          }
          const g = glyphs.get(bits.join(","));
          if (g && g !== " ") { found = g; break; }
        }
      line += found;
    }
    out.push(line);
  }
  return out;
}

// A stroke of a drawing may look like a sign of punctuation ("|", "-", "/"): read near a
// drawing, such a character may be a blank in the mirror. Letters and digits never are.
function maybe_drawn(seen, r, c) {
  if (/[A-Za-z0-9]/.test(seen[r][c])) return false;
  for (let dr = -3; dr <= 3; ++dr)
    for (let dc = -3; dc <= 3; ++dc) if (seen[r + dr] && seen[r + dr][c + dc] === DRAWING) return true;
  return false;
}

// A PNG read by png.js ({width, height, index, palette}) as the picture_rows take it.
function png_picture(png) {
  const rgb = Buffer.alloc(png.index.length * 3);
  png.index.forEach((k, i) => rgb.set(png.palette[k], 3 * i));
  return { width: png.width, height: png.height, rgb };
}

// Where the mirror's rows differ from what the picture shows: a cell of a drawing may only
// be blank in the mirror, every other cell must be the same character. "" when none.
function mirror_difference(mirror, picture) {
  const seen = picture_rows(picture);
  const wrong = [];
  seen.forEach((line, r) => {
    const got = (mirror[r] || "").padEnd(line.length, " ");
    if (got.length !== line.length) { wrong.push(`row ${r + 1}: ${got.length} characters, the screen has ${line.length}`); return; }
    for (let c = 0; c < line.length; ++c) {
      const ok = line[c] === DRAWING ? got[c] === " "
        : got[c] === line[c] || (got[c] === " " && maybe_drawn(seen, r, c));
      if (!ok) { wrong.push(`row ${r + 1}: mirror "${got.trimEnd()}", screen "${line.trimEnd()}"`); return; }
    }
  });
  return wrong.join("; ");
}

module.exports = { DRAWING, picture_rows, png_picture, mirror_difference };
