// The suite runs here, off the page's own thread, so that its waits and its work cost the
// page nothing but showing what it presents. The page's side is `kolvari_page` in index.html.
//
// What the suite asks of the page goes over in one message each time it yields: a present,
// its hold and its title are one task on the page. What the page holds for the suite (keys,
// ticks, lessons, the audio's rate) comes over as it happens, each message numbered, and is
// kept here to be read at once; every batch back says up to which number the suite has the
// page's messages and what it has not yet read of them.
"use strict";

let calls = [];
let moving = [];
let flush_due = false;
// The number of the page's last message, what the suite has not read, whether it waits for a
// key with no time set.
let seen = 0;
let keys = [];
let flips = 0;
const opened = [];
let download_asked = false;
let waiting = false;

function flush() {
  flush_due = false;
  const batch = [seen, keys.length, flips, waiting, calls];
  const transfer = moving;
  calls = [];
  moving = [];
  postMessage(batch, transfer);
}
function send(name, args, transfer) {
  calls.push([0, name, ...args]);
  if (transfer) moving.push(transfer);
  if (!flush_due) {
    flush_due = true;
    queueMicrotask(flush);
  }
}
// A call whose answer the suite waits for: the page's reply, by number.
let asked = 0;
const answers = new Map();
function ask(name, ...args) {
  asked += 1;
  const id = asked;
  calls.push([id, name, ...args]);
  flush();
  return new Promise((resolve) => answers.set(id, resolve));
}
const tell = (name) => (...args) => send(name, args);

// --- Waiting: until the time or a key, a tick or a lesson from the page.
let sleeper = null, timer = 0;
function wake_sleeper() {
  const wake_up = sleeper;
  if (timer) clearTimeout(timer);
  timer = 0;
  sleeper = null;
  waiting = false;
  wake_up();
}
function wake() {
  if (sleeper) wake_sleeper();
}

let period = 1 / 60, rate = 0, failure = "", failure_told = false;
let link = { state: 0, parts: ["", ""] };
let kept = [];
let progress = { tables: [], summary: 0, damaged: 0, cut: 0, problem: "" };
// Records of the tables made anew, gathered before they go to the page at once.
let staged = [];
// The class the page was launched into: [statements address, school, learner], or null.
let joined = null;
let taking = null;

// What the suite calls (frontends/web/web.cpp); the names are the page's.
self.kolvari_page = {
  search: "",
  // The comforts the browser asks for (reduced motion: slow), by their URL names.
  wishes: [],
  frame_period: () => period,
  // `part` lies in the suite's memory: its pixels are copied and handed over whole.
  present: (part, x, y, width, height, surround, row, column, colour) => {
    const data = part ? part.data.slice() : null;
    send("present", [data, part ? part.width : 0, part ? part.height : 0, x, y, width, height, surround,
                     row, column, colour], data && data.buffer);
  },
  text: tell("text"),
  announce: tell("announce"),
  show_sound: tell("show_sound"),
  take_key: () => (keys.length ? keys.shift() : -1),
  pending: () => (keys.length ? 1 : 0) | (flips ? 2 : 0) | (opened.length ? 4 : 0) | (download_asked ? 8 : 0),
  take_comforts: () => { const f = flips; flips = 0; return f; },
  take_download: () => { download_asked = false; },
  download: tell("download"),
  show_comforts: tell("show_comforts"),
  offer_keys: tell("offer_keys"),
  stored_settings: () => ask("stored_settings"),
  store_settings: tell("store_settings"),
  sleep: (ms, wake_up) => {
    sleeper = wake_up;
    if (keys.length || flips || download_asked) { wake_sleeper(); return; }
    if (ms >= 0) timer = setTimeout(() => { timer = 0; wake_sleeper(); }, Math.ceil(ms));
    else waiting = true;
  },
  sample_rate: () => {
    if (rate <= 0) send("count_skipped", []);
    return rate;
  },
  play: (samples, pairs) => send("play", [samples, pairs], samples.buffer),
  set_title: tell("set_title"),
  hold: tell("hold"),
  message: tell("message"),
  suite_ended: async () => {
    keys = [];
    flips = 0;
    await ask("suite_ended");
    // Typed while the suite had ended, before the page knew: for no program.
    keys = [];
    flips = 0;
  },
  take_lesson: (part) => {
    if (part === 0) taking = opened.shift() || null;
    return taking ? taking[part] : null;
  },
  read_kept_lessons: async () => { kept = await ask("kept_lessons"); return kept.length; },
  kept_lesson: (i, part) => kept[i][part],
  keep_lesson: (name, source, text) => ask("keep_lesson", name, source, text),
  link_read: async () => { link = await ask("link"); return link.state; },
  link_part: (part) => link.parts[part],
  forget_link: tell("forget_link"),
  show_faults: tell("show_faults"),
  offer_share: tell("offer_share"),
  progress_read: async (tables) => {
    progress = await ask("progress_read", tables);
    return progress.ok;
  },
  progress_summary: () => progress.summary,
  progress_damaged: () => progress.damaged,
  progress_cut: () => progress.cut,
  progress_count: (t) => (progress.tables[t] || []).length,
  progress_field: (t, i, k) => (progress.tables[t][i] ? progress.tables[t][i][k] : null),
  progress_forget: () => { progress.tables = []; },
  progress_problem: () => progress.problem,
  progress_answers: async () => {
    const read = await ask("progress_answers");
    progress.tables = [read.records];
    progress.cut = read.cut;
    return read.records.length;
  },
  progress_item_answers: async (kind, lesson, item) => {
    progress.tables = [await ask("progress_item_answers", kind, lesson, item)];
    return progress.tables[0].length;
  },
  progress_stage: (t, values) => { (staged[t] = staged[t] || []).push(values); },
  progress_remake: (damaged, cut) => {
    send("progress_remake", [staged, damaged, cut]);
    staged = [];
  },
  progress_keep: tell("progress_keep"),
  queue_statement: tell("queue_statement"),
  class_read: async () => { joined = await ask("joined_class"); return joined ? 1 : 0; },
  class_part: (i) => joined[i],
  // Told once, at the suite's first look after the page found it.
  progress_failure: () => {
    if (!failure || failure_told) return "";
    failure_told = true;
    return failure;
  },
};

const from_page = {
  key: (code) => { keys.push(code); wake(); },
  // Esc takes the newest place of a full queue.
  esc: () => { if (keys.length) keys[keys.length - 1] = 27; else keys.push(27); wake(); },
  flip: (bits) => { flips ^= bits; wake(); },
  lesson: (source, text) => { opened.push([source, text]); wake(); },
  download: () => { download_asked = true; wake(); },
  rate: (r) => { rate = r; },
  period: (p) => { period = p; },
  failure: (why) => { failure = failure || why; },
  reply: (id, value) => {
    const resolve = answers.get(id);
    answers.delete(id);
    resolve(value);
  },
};

const failed = (why) => {
  send("failed", [why]);
  flush();
};
self.addEventListener("unhandledrejection", (e) => failed(String(e.reason)));

self.onmessage = (e) => {
  const [number, kind, ...values] = e.data;
  seen = number;
  if (kind === "start") {
    const [page_search, wasm, wishes] = values;
    self.kolvari_page.search = page_search;
    self.kolvari_page.wishes = wishes.split(" ").filter((w) => w);
    self.Module = {
      wasmBinary: wasm,
      print: (text) => send("log", [text]),
      printErr: (text) => send("warn", [text]),
      onAbort: (what) => failed(String(what)),
      onRuntimeInitialized: () => send("started", []),
    };
    try {
      importScripts("kolvari.js");
    } catch (err) {
      failed("kolvari.js did not load");
    }
  } else {
    from_page[kind](...values);
  }
  // Whatever the suite did with it, the page learns that it has it.
  if (!flush_due) flush();
};
