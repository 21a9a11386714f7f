#!/usr/bin/env node
// pagefps: the phone page's frame rate with a big squad, set against a blank WebGL2 page's in the
// same browser, as a player's phone would show them: Debian's Chromium, headless, drawing WebGL2
// with SwiftShader (no GPU), a 390x844 portrait screen at pixel ratio 2, as the browser test's.
//
//   cmake --preset web && cmake --build --preset web && (cd web && npm ci)
//   node web/pagefps.mjs                      # 1,000 members, then 100, then the blank page
//   node web/pagefps.mjs --seconds 8 --scale 1 --shot crowd.png
//   node web/pagefps.mjs --repeat 3           # each page three times over, and the medians
//
// The game page opens content/bench/crowd_N.json (level 1 whose first gates add up to N members:
// the squad's own MakeStickMan puts them in its ring) with level 1's good input script, so the run
// starts and steers as a player's would. The page's frame rate is counted in the page itself (one
// requestAnimationFrame callback a repaint, the game's loop being one of them), from the fifth second
// of the run, once the squad is whole, for --seconds (the squad stays whole to about the fifteenth).
// The blank page is a canvas of the same size and context attributes, cleared every frame.
// --scale 1 draws every device pixel (the page's ?scale=1); without it the game lowers its drawing
// scale by itself while it repaints slowly, as it does for a player (Web.cpp). --shot writes what
// the phone shows at the end of the 1,000 members' count, to look at.
//
// Prints one line per page (frames per second, the median and slowest interval) and the ratio to
// the blank page's. SwiftShader draws on every core, so the figure moves with whatever else the
// machine runs: --repeat takes turns between the pages and gives the median of each, with the load
// average before and after. A figure, not a test: nothing here passes or fails on speed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {findOnPath, startServer} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const site = path.join(root, 'build/web/site');
const kPhone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
// As the browser test's: SwiftShader draws WebGL2 without a GPU.
const kChromiumArgs = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=document-user-activation-required'
];
const kBlankPage = 'pagefps-blank.html';
const kRunFrom = 5;  // seconds into the run: the first gate made the squad whole a second before

function usage(problem) {
    process.stderr.write(`pagefps: ${problem}\n` +
                         'usage: node web/pagefps.mjs [--seconds S] [--scale 1] [--members N,...] [--repeat K] [--shot FILE]\n');
    process.exit(2);
}

function parseArgs(argv) {
    const o = {seconds: 8, scale: null, members: [1000, 100], shot: null, repeat: 1};
    for (let i = 0; i < argv.length; i += 2) {
        const [flag, value] = [argv[i], argv[i + 1]];
        if (value === undefined) usage(`${flag} needs a value`);
        if (flag === '--seconds') {
            o.seconds = Number(value);
            if (!(o.seconds > 0 && o.seconds <= 10)) usage('--seconds: from 0 to 10 (the squad is whole for ten)');
        } else if (flag === '--scale') {
            o.scale = Number(value);
            if (!(o.scale > 0 && o.scale <= 1)) usage('--scale: above 0, at most 1');
        } else if (flag === '--members') {
            o.members = value.split(',').map(Number);
            for (const n of o.members) {
                if (!fs.existsSync(path.join(root, `content/bench/crowd_${n}.json`)))
                    usage(`--members: no content/bench/crowd_${n}.json`);
            }
        } else if (flag === '--repeat') {
            o.repeat = Number(value);
            if (!(Number.isInteger(o.repeat) && o.repeat >= 1 && o.repeat <= 9)) usage('--repeat: 1 to 9');
        } else if (flag === '--shot') {
            o.shot = value;
        } else {
            usage(`unknown argument '${flag}'`);
        }
    }
    return o;
}

// Counts the page's repaints for `ms`: the intervals between requestAnimationFrame callbacks.
function countFrames(page, ms) {
    return page.evaluate((ms) => new Promise((resolve) => {
        const gaps = [];
        let first = -1, last = -1;
        function tick(t) {
            if (first < 0) first = t;
            else gaps.push(t - last);
            last = t;
            if (t - first < ms) requestAnimationFrame(tick);
            else resolve({gaps, ms: t - first});
        }
        requestAnimationFrame(tick);
    }), ms);
}

function summary(what, {gaps, ms}) {
    const sorted = [...gaps].sort((a, b) => a - b);
    const fps = (1000 * gaps.length) / ms;
    const median = sorted[Math.floor(sorted.length / 2)] ?? NaN;
    const worst = sorted[sorted.length - 1] ?? NaN;
    console.log(`${what}: ${fps.toFixed(1)} fps over ${(ms / 1000).toFixed(1)} s (${gaps.length} frames), ` +
                `interval median ${median.toFixed(1)} ms, slowest ${worst.toFixed(1)} ms`);
    return fps;
}

// The blank page: a canvas over the whole screen at the device's pixels, with the game's context
// attributes (Web.cpp), cleared every frame.
const kBlankHtml = `<!doctype html><html><head><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body {margin: 0; height: 100%; overflow: hidden; background: #000}
canvas {position: fixed; inset: 0; width: 100vw; height: 100vh; display: block}</style></head>
<body><canvas id="c"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio);
c.height = Math.round(innerHeight * devicePixelRatio);
const gl = c.getContext('webgl2', {alpha: false, depth: true, stencil: true, antialias: false});
window.ready = !!gl;
function frame() {
    gl.clearColor(0.06, 0.07, 0.09, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    requestAnimationFrame(frame);
}
if (gl) requestAnimationFrame(frame);
</script></body></html>`;

async function measureGame(browser, origin, members, o) {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const input = fs.readFileSync(path.join(root, 'content/tests/inputs/level1_good.json'), 'utf8');
    const query = new URLSearchParams({'scene-file': `/content/bench/crowd_${members}.json`, input});
    if (o.scale) query.set('scale', String(o.scale));
    await page.goto(`${origin}index.html?${query}`);
    await page.waitForFunction(() => window.mobrixFirstFrame !== undefined || window.mobrixError !== undefined,
                               null, {timeout: 120000});
    const failed = await page.evaluate(() => window.mobrixError);
    if (failed) throw new Error(`the game page stopped: ${failed}`);
    // The world steps 60 times a game second.
    await page.waitForFunction((frames) => window.mobrix.frames() >= frames, kRunFrom * 60,
                               {timeout: 120000, polling: 200});
    const counted = await countFrames(page, o.seconds * 1000);
    const scale = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return c.width / (c.clientWidth * devicePixelRatio);
    });
    if (o.shot && members === o.members[0]) await page.screenshot({path: o.shot});
    if (errors.length) throw new Error(`the game page threw: ${errors[0]}`);
    await context.close();
    return summary(`game page, ${members} members, drawing scale ${scale.toFixed(2)}`, counted);
}

async function measureBlank(browser, origin, o) {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    await page.route(`${origin}${kBlankPage}`, (route) => route.fulfill({contentType: 'text/html', body: kBlankHtml}));
    await page.goto(`${origin}${kBlankPage}`);
    if (!(await page.evaluate(() => window.ready))) throw new Error('the blank page has no WebGL2 context');
    await countFrames(page, 1000);  // the context settles
    const fps = summary('blank WebGL2 page', await countFrames(page, o.seconds * 1000));
    await context.close();
    return fps;
}

const o = parseArgs(process.argv.slice(2));
if (!fs.existsSync(path.join(site, 'mobrix.wasm'))) usage('no build/web/site: cmake --preset web && cmake --build --preset web');
const executablePath = findOnPath('chromium');
if (!executablePath) usage('no chromium on PATH (Debian\'s package \'chromium\')');
const {child: server, origin} = await startServer(site);
const browser = await chromium.launch({executablePath, args: kChromiumArgs});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
try {
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    const games = new Map(o.members.map((n) => [n, []]));
    const blanks = [];
    for (let round = 0; round < o.repeat; ++round) {
        for (const n of o.members) games.get(n).push(await measureGame(browser, origin, n, o));
        blanks.push(await measureBlank(browser, origin, o));
    }
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    const blank = median(blanks);
    for (const [n, fps] of games) {
        console.log(`${n} members: ${median(fps).toFixed(1)} fps, ${(median(fps) / blank).toFixed(2)} of the blank ` +
                    `page's ${blank.toFixed(1)}` + (o.repeat > 1 ? ` (medians of ${o.repeat})` : ''));
    }
} finally {
    await browser.close();
    server.kill();
}
