// Writes the scheduler's expected due days, as an independent implementation computes them,
// for review histories both random (seeded) and chosen: `node generate.js > fsrs_cases.txt`.
//
// The reference is configured as ours works: the version's default weights (FSRS-6), desired
// retention 0.9, no fuzz, no steps within a day (enable_short_term: false, so its long-term
// scheduler runs), no learning or relearning steps, and every review at midnight UTC of its
// day, so that elapsed time is whole days.
'use strict';
const { fsrs, generatorParameters, createEmptyCard, Rating } = require('ts-fsrs');

const scheduler = fsrs(generatorParameters({
  request_retention: 0.9,
  maximum_interval: 36500,
  enable_fuzz: false,
  enable_short_term: false,
  learning_steps: [],
  relearning_steps: [],
}));

const dayMs = 24 * 60 * 60 * 1000;
const start = Date.UTC(2026, 0, 5) / dayMs;
const grades = { A: Rating.Again, H: Rating.Hard, G: Rating.Good };

// Replays a history of [day, grade letter] and gives one line: the history, then for each
// review its interval, due day, stability and difficulty.
function line(name, history) {
  let card = createEmptyCard(new Date(history[0][0] * dayMs));
  const results = history.map(([day, g]) => {
    card = scheduler.next(card, new Date(day * dayMs), grades[g]).card;
    const due = Math.round(card.due.getTime() / dayMs);
    return `${card.scheduled_days},${due},${card.stability.toFixed(8)},${card.difficulty.toFixed(8)}`;
  });
  return `${name}|${history.map(([d, g]) => `${d}:${g}`).join(' ')}|${results.join(' ')}`;
}

// mulberry32: small, and the same in every Node.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Reviews on the due day, early, late, much later or again the same day, as a learner would.
function randomHistory(rand) {
  const history = [];
  let day = start + Math.floor(rand() * 400);
  let card = createEmptyCard(new Date(day * dayMs));
  const count = 2 + Math.floor(rand() * 14);
  for (let i = 0; i < count; i++) {
    const r = rand();
    const g = r < 0.2 ? 'A' : r < 0.4 ? 'H' : 'G';
    history.push([day, g]);
    card = scheduler.next(card, new Date(day * dayMs), grades[g]).card;
    const interval = card.scheduled_days;
    const when = rand();
    if (when < 0.1) day += 0;
    else if (when < 0.3) day += Math.floor(rand() * interval);
    else if (when < 0.6) day += interval;
    else if (when < 0.9) day += interval + Math.floor(rand() * (2 * interval + 3));
    else day += Math.floor(rand() * 2000);
  }
  return history;
}

const every = (days, g, n, from = start) => Array.from({ length: n }, (_, i) => [from + i * days, g]);

// Reviews each on its due day, with the grades given.
function onTime(gradesInOrder) {
  let card = createEmptyCard(new Date(start * dayMs));
  let day = start;
  return [...gradesInOrder].map((g) => {
    const review = [day, g];
    card = scheduler.next(card, new Date(day * dayMs), grades[g]).card;
    day += card.scheduled_days;
    return review;
  });
}

const lines = [
  line('first again', [[start, 'A']]),
  line('first hard', [[start, 'H']]),
  line('first good', [[start, 'G']]),
  line('all again daily', every(1, 'A', 12)),
  line('all again same day', every(0, 'A', 6)),
  line('all good on time', onTime('G'.repeat(20))),
  line('all hard on time', onTime('H'.repeat(15))),
  line('good to the longest interval', onTime('G'.repeat(40))),
  line('lapse after long success', onTime('GGGGGGGA' + 'G'.repeat(5))),
  line('alternating', onTime('GAGAGAGAGA')),
  line('good same day repeats', every(0, 'G', 5)),
  line('long gap good', [[start, 'G'], [start + 3, 'G'], [start + 3000, 'G'], [start + 3001, 'G']]),
  line('long gap again', [[start, 'G'], [start + 3, 'G'], [start + 3000, 'A'], [start + 3001, 'G']]),
  line('early reviews', [[start, 'G'], [start + 1, 'G'], [start + 2, 'G'], [start + 3, 'H'], [start + 4, 'G']]),
  line('late reviews', [[start, 'G'], [start + 30, 'G'], [start + 200, 'H'], [start + 900, 'G']]),
  line('miss then right next day', [[start, 'A'], [start + 1, 'G'], [start + 4, 'G']]),
  line('second tries', [[start, 'H'], [start + 2, 'H'], [start + 5, 'G'], [start + 14, 'H']]),
];
const rand = random(20261225);
for (let i = 0; i < 60; i++) lines.push(line(`random ${i + 1}`, randomHistory(rand)));
process.stdout.write(lines.join('\n') + '\n');
