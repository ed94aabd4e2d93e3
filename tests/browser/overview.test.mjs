// Loads the overview page of `korvane serve` in headless Chromium and checks
// what a person sees: the tables, the status colours, a host name shown
// literally, and a screenshot written into the build folder.
// Usage: node overview.test.mjs <korvane binary> <build folder>
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

const [korvane, buildDir] = process.argv.slice(2);
if (!korvane || !buildDir) {
  console.error('usage: node overview.test.mjs <korvane binary> <build folder>');
  process.exit(2);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.error('playwright-core is missing: run scripts/setup test (npm ci in tests/browser)');
  process.exit(1);
}

// Debian's Chromium; the test never fetches a browser of its own.
const kChromium = '/usr/bin/chromium';
const kChromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];

// One operation of each status, a host whose name is markup, and no secret
// references, so the third table shows its "(keine)" row.
const kFixture = `
INSERT INTO host(id, name, arch, os, rolle, vpn_ip) VALUES
  ('h1', '<b>&amp;db', 'arm64', 'alpine', NULL, NULL),
  ('h2', 'web-1', 'amd64', 'debian', 'web', '10.8.0.1');
INSERT INTO vorgang(id, typ, dienst, admin, status, host_id, erstellt_am) VALUES
  ('11111111aaaaaaaaaaaaaaaaaaaaaaaa', 'install', 'nginx', 'root', 'erfolg', 'h2', '2025-03-01 09:15:00'),
  ('22222222bbbbbbbbbbbbbbbbbbbbbbbb', 'update', 'postgres', 'root', 'fehler', 'h1', '2025-03-02 10:30:00'),
  ('33333333cccccccccccccccccccccccc', 'reconfig', 'wireguard', 'root', 'laufend', NULL, '2025-03-03 11:45:00');
`;

const env = { ...process.env };
delete env.KORVANE_DB;

const temp = mkdtempSync(path.join(os.tmpdir(), 'korvane-browser-'));
const storeDir = path.join(temp, 'store');
const profileDir = path.join(temp, 'profile');
let server;
let browser;

// Ends the server however the test ends.
process.on('exit', () => server?.kill('SIGKILL'));

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function connects(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

// Starts `korvane serve` and waits until it takes connections.
async function startServer(port) {
  const child = spawn(korvane, ['serve', `127.0.0.1:${port}`], { cwd: storeDir, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const limit = Date.now() + 30000;
  while (Date.now() < limit) {
    if (child.exitCode !== null) throw new Error(`korvane serve ended: ${output}`);
    if (await connects(port)) return child;
    await new Promise((r) => setTimeout(r, 50));
  }
  child.kill('SIGKILL');
  throw new Error(`korvane serve did not come up: ${output}`);
}

let page;

before(async () => {
  execFileSync('mkdir', ['-p', storeDir]);
  execFileSync(korvane, ['init'], { cwd: storeDir, env });
  execFileSync('sqlite3', [path.join(storeDir, 'korvane.db')], { input: kFixture });
  const port = await freePort();
  server = await startServer(port);
  browser = await chromium.launchPersistentContext(profileDir, {
    executablePath: kChromium, headless: true, args: kChromiumArgs,
    viewport: { width: 1100, height: 700 },
  });
  page = browser.pages()[0] ?? await browser.newPage();
  const response = await page.goto(`http://127.0.0.1:${port}/`);
  assert.equal(response.status(), 200);
});

after(async () => {
  await browser?.close();
  server?.kill('SIGKILL');
  rmSync(temp, { recursive: true, force: true });
});

test('three tables under their headings', async () => {
  assert.equal(await page.title(), 'Korvane Overview');
  assert.equal(await page.locator('header h1').innerText(), 'Korvane read-only overview');
  const headings = await page.locator('main h2').allInnerTexts();
  assert.deepEqual(headings, ['Hosts', 'Letzte Vorgänge', 'Secret-Referenzen (nur Verweise – nie Werte)']);
  const labels = await page.locator('main table').evaluateAll((tables) =>
    tables.map((t) => [...t.rows[0].cells].map((c) => c.innerText)));
  assert.deepEqual(labels, [
    ['Host', 'Arch', 'OS', 'Rolle', 'VPN-IP'],
    ['ID', 'Typ', 'Dienst', 'Status', 'Host', 'Wann'],
    ['Host', 'Dienst', 'Name', 'Speicher', 'Rotiert'],
  ]);
  const operations = await page.locator('main table').nth(1).evaluate((t) =>
    [...t.rows].slice(1).map((r) => [...r.cells].map((c) => c.innerText)));
  assert.deepEqual(operations, [
    ['33333333', 'reconfig', 'wireguard', 'laufend', '-', '2025-03-03 11:45'],
    ['22222222', 'update', 'postgres', 'fehler', '<b>&amp;db', '2025-03-02 10:30'],
    ['11111111', 'install', 'nginx', 'erfolg', 'web-1', '2025-03-01 09:15'],
  ]);
  const empty = page.locator('main table').nth(2).locator('td');
  assert.equal(await empty.count(), 1);
  assert.equal(await empty.innerText(), '(keine)');
  assert.equal(await empty.getAttribute('colspan'), '5');
});

test('dark style and status colours', async () => {
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(background, 'rgb(15, 17, 21)');
  const colours = {
    erfolg: 'rgb(94, 194, 122)',
    fehler: 'rgb(224, 108, 108)',
    laufend: 'rgb(216, 184, 74)',
  };
  for (const [status, colour] of Object.entries(colours)) {
    const cell = page.locator(`td.s-${status}`);
    assert.equal(await cell.innerText(), status);
    assert.equal(await cell.evaluate((c) => getComputedStyle(c).color), colour, status);
  }
});

test('a host name holding markup is shown as written', async () => {
  const hostCell = page.locator('main table').first().locator('tr').nth(1).locator('td').first();
  assert.equal(await hostCell.innerText(), '<b>&amp;db');
  assert.equal(await page.locator('main b').count(), 0);
});

test('screenshot', async () => {
  const file = path.join(buildDir, 'overview.png');
  await page.screenshot({ path: file, fullPage: true });
  console.log(`screenshot: ${file}`);
});
