// What the page's module is made of: the bytes of each section, and the code's bytes by the
// part of the suite (or library) each function comes from, largest first. Read from a module
// linked with its function names (em++ --profiling-funcs); the sizes are those of the bodies,
// which the names do not change.
// usage: node bench/wasm_breakdown.js kolvari.wasm [--functions N]
"use strict";
const fs = require("fs");
const child_process = require("child_process");
const zlib = require("zlib");

const args = process.argv.slice(2);
const file = args[0];
if (!file) {
  console.error("usage: node bench/wasm_breakdown.js MODULE.wasm [--functions N]");
  process.exit(64);
}
const top_functions = args.includes("--functions") ? Number(args[args.indexOf("--functions") + 1]) : 0;
const bytes = fs.readFileSync(file);

let at = 8;
const u32 = () => {
  let v = 0, shift = 0, b;
  do {
    b = bytes[at++];
    v += (b & 0x7f) * 2 ** shift;
    shift += 7;
  } while (b & 0x80);
  return v;
};
const text = (n) => { const t = bytes.toString("utf8", at, at + n); at += n; return t; };

const section_names = ["custom", "type", "import", "function", "table", "memory", "global", "export",
                       "start", "element", "code", "data", "data count", "tag"];
const sections = [];
let imported_functions = 0;
const bodies = [];  // [start, size] of each defined function, in order
const names = new Map();
while (at < bytes.length) {
  const id = bytes[at++];
  const size = u32();
  const start = at;
  let name = section_names[id] || `section ${id}`;
  if (id === 0) {
    name = `custom "${text(u32())}"`;
    if (name === 'custom "name"') {
      while (at < start + size) {
        const kind = bytes[at++];
        const sub_size = u32();
        const sub_end = at + sub_size;
        if (kind === 1) {
          for (let n = u32(); n > 0; --n) {
            const index = u32();
            names.set(index, text(u32()));
          }
        }
        at = sub_end;
      }
    }
  } else if (id === 2) {
    for (let n = u32(); n > 0; --n) {
      text(u32());
      text(u32());
      const kind = bytes[at++];
      if (kind === 0) { u32(); ++imported_functions; }
      else if (kind === 1) { at++; const flags = u32(); u32(); if (flags & 1) u32(); }
      else if (kind === 2) { const flags = u32(); u32(); if (flags & 1) u32(); }
      else if (kind === 3) { at += 2; }
      else if (kind === 4) { at++; u32(); }
    }
  } else if (id === 10) {
    for (let n = u32(); n > 0; --n) {
      const body = u32();
      bodies.push([at, body]);
      at += body;
    }
  }
  sections.push({ name, size, gzipped: zlib.gzipSync(bytes.subarray(start, start + size), { level: 9 }).length });
  at = start + size;
}

const kb = (n) => (n / 1024).toFixed(1).padStart(7);
console.log(`${file}: ${kb(bytes.length)} KB, ${kb(zlib.gzipSync(bytes, { level: 9 }).length)} KB gzipped`);
console.log("\nsections                      KB   gzipped KB (alone)");
for (const s of sections.sort((a, b) => b.size - a.size))
  console.log(`  ${s.name.padEnd(24)} ${kb(s.size)}  ${kb(s.gzipped)}`);

if (names.size === 0) {
  console.log("\n(no function names: link with --profiling-funcs for the code's parts)");
  process.exit(0);
}

// Demangled in one run of the system's demangler.
const raw = bodies.map((_, i) => names.get(imported_functions + i) || `function ${imported_functions + i}`);
const demangled = child_process.spawnSync("llvm-cxxfilt", { input: raw.join("\n") + "\n", encoding: "utf8" });
const readable = demangled.status === 0 ? demangled.stdout.split("\n") : raw;

// The part a function belongs to: our code by its folder's namespace where it has one, the
// standard library by what it is, the C library and the runtime as one each.
const parts_of = [
  [/^kolvari::progress::/, "progress (store, FSRS)"],
  [/^kolvari::lesson_file|^kolvari::toml|toml/i, "lesson files (TOML reader)"],
  [/^kolvari::(draw|macro|turtle)/i, "drawing language"],
  [/^kolvari::(music|tune|sound|synth)/i, "music language, sounds"],
  [/^kolvari::/, "kolvari (programs, core)"],
  [/^(void |bool |int |unsigned |char |long |double |float )?std::__2::__function::/, "std::function"],
  [/^(void |bool |int |unsigned |char |long |double |float )?std::__2::(basic_string|to_string|char_traits)/, "std strings"],
  [/std::__2::(basic_ostream|basic_istream|basic_ios|basic_streambuf|ios_base|locale|ctype|num_put|num_get|__num|basic_stringbuf|basic_ostringstream|basic_istringstream|basic_stringstream|codecvt|collate|moneypunct|money_|time_|messages|numpunct|__time|__money|__stdoutbuf|__stdinbuf|basic_filebuf)/, "iostreams, locale"],
  [/std::__2::(__tree|map|set|__hash|unordered)/, "std maps, sets"],
  [/std::__2::(vector|__split_buffer|deque|__deque)/, "std vectors"],
  [/regex|__match|__state|__node|__bracket|__owns/, "std::regex"],
  [/^(void |bool |int |unsigned |char |long |double |float )?std::|^std::|__cxa|__cxxabiv1|_Unwind|__gxx|typeinfo|vtable/, "std, C++ runtime"],
  [/^(dlmalloc|dlfree|dlrealloc|malloc|free|realloc|calloc|sbrk|emmalloc|internal_memalign|tmalloc|prepend_alloc|sys_alloc|init_top|dispose_chunk|.*chunk)/, "malloc"],
  [/^(asyncify_|__asyncify)/, "asyncify's own"],
  [/^(invoke_|dynCall|legalstub|legalfunc)/, "wrappers for JS"],
  [/::|\(/, "other C++"],
];
const part_of = (name) => (parts_of.find(([re]) => re.test(name)) || [null, "C library, runtime"])[1];

const parts = new Map();
const functions = [];
bodies.forEach(([start, size], i) => {
  const name = readable[i] || raw[i];
  const part = part_of(name);
  const p = parts.get(part) || { size: 0, count: 0, chunks: [] };
  p.size += size;
  p.count += 1;
  p.chunks.push(bytes.subarray(start, start + size));
  parts.set(part, p);
  functions.push([size, name]);
});
const code_total = bodies.reduce((n, [, size]) => n + size, 0);
console.log(`\ncode by part (${bodies.length} functions, ${kb(code_total)} KB)    KB   gzipped KB (alone)  functions`);
for (const [part, p] of [...parts].sort((a, b) => b[1].size - a[1].size)) {
  const gz = zlib.gzipSync(Buffer.concat(p.chunks), { level: 9 }).length;
  console.log(`  ${part.padEnd(34)} ${kb(p.size)}  ${kb(gz)}  ${String(p.count).padStart(6)}`);
}
if (top_functions > 0) {
  console.log(`\nlargest ${top_functions} functions, bytes`);
  for (const [size, name] of functions.sort((a, b) => b[0] - a[0]).slice(0, top_functions))
    console.log(`  ${String(size).padStart(7)}  ${name.slice(0, 150)}`);
}
