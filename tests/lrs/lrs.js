#!/usr/bin/env node
// A real Learning Record Store on loopback for tests: the statements service with in-memory
// storage, its Redis, and a control port to make it misbehave. Every port is the system's
// pick. Once it answers it prints one line of JSON:
//   {"endpoint": "http://127.0.0.1:P/xAPI/", "proxy": "http://127.0.0.1:Q/xAPI/",
//    "control": "http://127.0.0.1:R/"}
// and runs until its standard input closes (a test that dies takes it along) or a signal.
//
// endpoint: the LRS itself. proxy: the same LRS through a proxy that drops one request in
// five, alternately before passing it on and after the LRS has answered it.
// control (all answer JSON):
//   POST /fault/none | /fault/500 | /fault/401   how the endpoint answers from now on
//   POST /fault/slow       each statements POST is stored at once and answered 3 s later
//   POST /fault/hang       each statements POST is stored at once and answered a minute later
//   POST /fault/stop-mid   the next statements POST is stored, then its connection is cut and
//                          the endpoint stops listening until POST /start
//   POST /stop | /start    the endpoint stops listening (open connections cut) or starts again
//   GET  /statements       every statement stored, as read back through the LRS's own GET
//                          and its `more` links, without stored, authority and version
//   GET  /validate         {"count": N, "problems": [{"id": ..., "warnings": [...]}]}
//   GET  /counts           {"posts": N}: the statements POSTs the endpoint was sent
//
// Usage: node lrs.js [--redis PATH_TO_REDIS_SERVER]
'use strict';
const http = require('http');
const net = require('net');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const args = process.argv.slice(2);
const redisBinary = args[0] === '--redis' ? args[1] : 'redis-server';
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kolvari-lrs-'));
let redis = null;
let ended = false;

function end(status) {
  if (ended) return;
  ended = true;
  if (redis) redis.kill('SIGKILL');
  fs.rmSync(dir, { recursive: true, force: true });
  process.exit(status);
}
process.on('SIGTERM', () => end(0));
process.on('SIGINT', () => end(0));
process.stdin.on('end', () => end(0));
process.stdin.on('error', () => end(0));
process.stdin.resume();

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Redis takes a port number, not a socket: the system picks one, and another pick is tried
// should something take it first.
async function startRedis() {
  for (let attempt = 0; attempt < 8; ++attempt) {
    const port = await freePort();
    const child = spawn(redisBinary, ['--port', String(port), '--bind', '127.0.0.1', '--save', '',
                                      '--appendonly', 'no', '--dir', dir],
                        { stdio: ['ignore', 'pipe', 'pipe'] });
    const up = await new Promise((resolve) => {
      let out = '';
      const timer = setTimeout(() => resolve(false), 20000);
      child.stdout.on('data', (d) => {
        out += d;
        if (out.includes('Ready to accept connections')) { clearTimeout(timer); resolve(true); }
      });
      child.on('exit', () => { clearTimeout(timer); resolve(false); });
      child.on('error', () => { clearTimeout(timer); resolve(false); });
    });
    if (up) {
      child.stdout.resume();
      child.stderr.resume();
      child.on('exit', () => { if (!ended) { process.stderr.write('lrs: redis ended\n'); end(1); } });
      redis = child;
      return port;
    }
    child.kill('SIGKILL');
  }
  throw new Error('redis-server did not start');
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

async function main() {
  const redisPort = await startRedis();
  Object.assign(process.env, {
    AUTH_REPO: 'test', MODELS_REPO: 'memory', STORAGE_REPO: 'memory', EVENTS_REPO: 'redis',
    REDIS_URL: `redis://127.0.0.1:${redisPort}/0`, FS_LOCAL_STORAGE_DIR: dir,
    EXPRESS_MORGAN_DIRECTORY: path.join(dir, 'access'), WINSTON_CONSOLE_LEVEL: 'error',
    AWS_SDK_JS_SUPPRESS_MAINTENANCE_MODE_MESSAGE: '1',
  });
  const dist = path.join(__dirname, 'node_modules', 'xapi-statements', 'dist');
  const express = require(path.join(__dirname, 'node_modules', 'express'));
  const config = require(path.join(dist, 'config')).default;
  const routes = require(path.join(dist, 'utils', 'constants'));
  const service = require(path.join(dist, 'serviceFactory')).default();
  const presenter = require(path.join(dist, 'expressPresenter')).default({
    llClientInfoEndpoint: config.llClientInfoEndpoint,
    customRoute: config.express.customRoute,
    customRouteText: config.express.customRouteText,
    morganDirectory: config.express.morganDirectory,
    bodyParserLimit: config.express.bodyParserLimit,
    service,
    tracker: require(path.join(dist, 'tracker')).default,
    translator: require(path.join(dist, 'translatorFactory')).default(),
    logger: require(path.join(dist, 'logger')).default,
  });
  const app = express();

  let fault = 'none';
  const counts = { posts: 0 };
  const sockets = new Set();
  app.use((req, res, next) => {
    if (req.method === 'POST' && req.path.startsWith(routes.statementsRoute)) {
      counts.posts += 1;
    }
    // A page's preflight is answered as ever, and a fault as the LRS would, readable across
    // origins.
    if (req.method === 'OPTIONS') { next(); return; }
    if (fault === '500' || fault === '401') {
      res.set('Access-Control-Allow-Origin', req.headers.origin || '*');
      res.set('Access-Control-Allow-Credentials', 'true');
    }
    if (fault === '500') { res.status(500).json({ message: 'made to fail' }); return; }
    if (fault === '401') { res.status(401).json({ message: 'credentials refused' }); return; }
    if ((fault === 'slow' || fault === 'hang') && req.method === 'POST') {
      // Stored at once, answered later.
      const end = res.end.bind(res);
      res.end = (...a) => { setTimeout(() => end(...a), fault === 'slow' ? 3000 : 60000); return res; };
    }
    if (fault === 'stop-mid' && req.method === 'POST') {
      fault = 'none';
      // Stored by the LRS, then cut before the answer reaches the client.
      res.writeHead = () => res;
      res.end = () => { req.socket.destroy(); stopListening(); return res; };
      res.write = () => true;
    }
    next();
  });
  app.use(routes.aboutRoute, presenter.aboutRouter);
  app.use(routes.fullActivitiesRoute, presenter.fullActivitiesRouter);
  app.use(routes.statementsRoute, presenter.statementsRouter);

  const lrs = http.createServer(app);
  lrs.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  let lrsPort = 0;
  let listening = false;
  function listen(port) {
    return new Promise((resolve, reject) => {
      lrs.once('error', reject);
      lrs.listen(port, '127.0.0.1', () => { lrs.off('error', reject); listening = true; resolve(lrs.address().port); });
    });
  }
  function stopListening() {
    if (!listening) return;
    listening = false;
    lrs.close();
    for (const s of sockets) s.destroy();
  }
  lrsPort = await listen(0);

  // The proxy: every fifth request is dropped, alternately unsent and unanswered.
  let proxied = 0;
  const proxy = http.createServer(async (req, res) => {
    const n = ++proxied;
    const body = await readBody(req).catch(() => null);
    if (body === null) return;
    const drop = n % 5 === 0 ? (n % 10 === 0 ? 'after' : 'before') : '';
    if (drop === 'before') { req.socket.destroy(); return; }
    const out = http.request({ host: '127.0.0.1', port: lrsPort, method: req.method, path: req.url,
                               headers: req.headers }, (answer) => {
      readBody(answer).then((data) => {
        if (drop === 'after') { req.socket.destroy(); return; }
        res.writeHead(answer.statusCode, answer.headers);
        res.end(data);
      }, () => req.socket.destroy());
    });
    out.on('error', () => req.socket.destroy());
    out.end(body);
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));

  // Reads every statement through the LRS's own GET, following `more`.
  function get(url) {
    return new Promise((resolve, reject) => {
      http.get(url, { headers: { 'X-Experience-API-Version': '1.0.3',
                                 Authorization: 'Basic ' + Buffer.from('test:test').toString('base64') } },
               (answer) => readBody(answer).then((b) => {
                 if (answer.statusCode !== 200) reject(new Error(`GET ${url}: ${answer.statusCode} ${b}`));
                 else resolve(JSON.parse(String(b)));
               }, reject)).on('error', reject);
    });
  }
  async function everyStatement() {
    const base = `http://127.0.0.1:${lrsPort}`;
    const all = [];
    let next = `${base}${routes.statementsRoute}?limit=500`;
    for (let pages = 0; next && pages < 10000; ++pages) {
      const page = await get(next);
      for (const s of page.statements) {
        delete s.stored; delete s.authority; delete s.version;
        all.push(s);
      }
      next = page.more ? base + page.more : '';
    }
    return all;
  }

  const validate = require(path.join(__dirname, 'node_modules', '@learninglocker', 'xapi-validation')).default;
  const control = http.createServer(async (req, res) => {
    const answer = (code, value) => {
      res.writeHead(code, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(value));
    };
    try {
      const route = req.url.split('?')[0];
      await readBody(req);
      if (req.method === 'POST' && route.startsWith('/fault/')) {
        const mode = route.slice('/fault/'.length);
        if (!['none', '500', '401', 'stop-mid', 'slow', 'hang'].includes(mode)) return answer(404, { error: mode });
        fault = mode;
        return answer(200, { fault });
      }
      if (req.method === 'POST' && route === '/stop') { stopListening(); return answer(200, { listening }); }
      if (req.method === 'POST' && route === '/start') {
        if (!listening) await listen(lrsPort);
        return answer(200, { listening });
      }
      if (req.method === 'GET' && route === '/counts') return answer(200, counts);
      if (req.method === 'GET' && route === '/statements') {
        if (!listening) await listen(lrsPort);
        return answer(200, await everyStatement());
      }
      if (req.method === 'GET' && route === '/validate') {
        if (!listening) await listen(lrsPort);
        const all = await everyStatement();
        const problems = [];
        for (const s of all) {
          const warnings = validate(s);
          if (warnings.length) problems.push({ id: s.id, warnings: warnings.map(String) });
        }
        return answer(200, { count: all.length, problems });
      }
      return answer(404, { error: route });
    } catch (e) {
      return answer(500, { error: String(e && e.stack || e) });
    }
  });
  await new Promise((resolve) => control.listen(0, '127.0.0.1', resolve));

  // Ready only once the LRS answers through its own route.
  await get(`http://127.0.0.1:${lrsPort}${routes.aboutRoute}`);
  process.stdout.write(JSON.stringify({
    endpoint: `http://127.0.0.1:${lrsPort}/xAPI/`,
    proxy: `http://127.0.0.1:${proxy.address().port}/xAPI/`,
    control: `http://127.0.0.1:${control.address().port}/`,
  }) + '\n');
}

main().catch((e) => {
  process.stderr.write(`lrs: ${e && e.stack || e}\n`);
  end(1);
});
