// Reads the palette PNGs the headless front end writes (1, 2, 4 or 8 bits a pixel): width, height, the palette and
// one palette index a pixel.
"use strict";
const fs = require("fs");
const zlib = require("zlib");

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

function read_png(path) {
  const file = fs.readFileSync(path);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  if (!file.subarray(0, 8).equals(signature)) throw new Error(`${path}: not a PNG`);
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  let palette = [];
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const kind = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      interlace = body[12];
    } else if (kind === "PLTE") {
      palette = [];
      for (let i = 0; i + 2 < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (kind === "IDAT") {
      data.push(body);
    } else if (kind === "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (![1, 2, 4, 8].includes(depth) || type !== 3 || interlace !== 0)
    throw new Error(`${path}: depth ${depth}, colour type ${type}, interlace ${interlace}: only palette images`);
  // Filters work on bytes, with the byte before standing for the pixel before below 8 bits.
  const stride = Math.ceil((width * depth) / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  if (raw.length !== height * (stride + 1)) throw new Error(`${path}: ${raw.length} bytes of image data`);
  const bytes = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x > 0 ? bytes[y * stride + x - 1] : 0;
      const b = y > 0 ? bytes[(y - 1) * stride + x] : 0;
      const c = x > 0 && y > 0 ? bytes[(y - 1) * stride + x - 1] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) v += paeth(a, b, c);
      else if (filter !== 0) throw new Error(`${path}: filter ${filter} in row ${y}`);
      bytes[y * stride + x] = v & 255;
    }
  }
  const index = new Uint8Array(width * height);
  const per_byte = 8 / depth, mask = (1 << depth) - 1;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const byte = bytes[y * stride + Math.floor(x / per_byte)];
      index[y * width + x] = (byte >> (8 - depth * (1 + (x % per_byte)))) & mask;
    }
  for (const i of index) if (i >= palette.length) throw new Error(`${path}: index ${i} beyond the palette`);
  return { width, height, palette, index };
}

module.exports = { read_png };
