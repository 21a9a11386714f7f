// First-sight sheets: each piece of every level (traps, switches, gates, groups, pads, the finish,
// the boss) as the player first sees it, one contact sheet per level, to look at.
//
//   node web/sights.mjs page RAW [--seed N] [--last L] [--steps S]
//       plays the built page (build/web/site) in headless Chromium as a 390x844 phone, from a
//       fresh save with the good autopilot, through level L (26 unless told), and writes the
//       page's picture at each first sight into RAW with RAW/sights.jsonl, as the window's
//       --shot-at-first-sight writes them (S fixed steps per repaint, 16 unless told)
//   node web/sights.mjs sheets RAW OUT [--title TEXT] [--last L]
//       one sheet per level from such a folder (the window's or the page's): OUT/levelNN.png,
//       a cell per piece with the whole frame (the piece outlined), a close-up of it, and what it
//       is, its name in the level and its distance from the camera
//
// scripts/sight-sheets.sh runs both front ends and builds both sets of sheets.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {findOnPath, startServer} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../build/web/site');
const kPhone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const kChromiumArgs = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'
];
// A whole game is about 1,600 s of game time; the page's software GPU takes several times that.
const kPageTimeoutMs = 60 * 60 * 1000;

function option(args, name, fallback) {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

function chromiumPath() {
    const file = findOnPath('chromium');
    if (!file) throw new Error('chromium is not on the PATH');
    return file;
}

function frameFile(level, frame) {
    return `level${String(level).padStart(2, '0')}-f${String(frame).padStart(7, '0')}.png`;
}

async function shootPage(args) {
    const raw = args[0];
    const seed = option(args, '--seed', '1');
    const last = Number(option(args, '--last', '26'));
    const steps = Number(option(args, '--steps', '16'));
    if (!fs.existsSync(path.join(site, 'mobrix.wasm'))) throw new Error(`no page build in ${site}`);
    fs.mkdirSync(raw, {recursive: true});
    const list = path.join(raw, 'sights.jsonl');
    fs.writeFileSync(list, '');
    const {child, origin} = await startServer(site);
    const browser = await chromium.launch({executablePath: chromiumPath(), args: kChromiumArgs});
    try {
        const page = await (await browser.newContext(kPhone)).newPage();
        let queue = Promise.resolve();
        let done;
        const finished = new Promise((resolve, reject) => {
            done = resolve;
            page.on('pageerror', (e) => reject(e));
            setTimeout(() => reject(new Error('the page did not reach the end in time')), kPageTimeoutMs).unref();
        });
        page.on('console', (message) => {
            const text = message.text();
            if (text.startsWith('mobrix: ')) console.error(text);
            if (!text.startsWith('mobrix sight ')) return;
            const sight = JSON.parse(text.slice('mobrix sight '.length));
            queue = queue.then(async () => {
                if (sight.level > last) return done();
                const file = frameFile(sight.level, sight.frame);
                await page.screenshot({path: path.join(raw, file), scale: 'css'});
                // Boxes in CSS pixels, as the picture is.
                const k = kPhone.viewport.width / sight.view[0];
                for (const p of sight.pieces) {
                    const line = {
                        file, level: sight.level, scene: sight.scene, frame: sight.frame, kind: p.kind, name: p.name,
                        distance: p.distance, box: p.box.map((v) => v * k), throughGate: p.throughGate,
                        view: [kPhone.viewport.width, kPhone.viewport.height]
                    };
                    fs.appendFileSync(list, JSON.stringify(line) + '\n');
                }
                console.log(`level ${sight.level} frame ${sight.frame}: ${sight.pieces.map((p) => p.kind).join(', ')}`);
                // The boss is the last piece of a level.
                if (sight.level === last && sight.pieces.some((p) => p.kind === 'boss')) return done();
                await page.evaluate(() => {
                    Module.mobrixSightHeld = false;
                });
            });
        });
        await page.goto(`${origin}index.html?autopilot=good&seed=${seed}&sights=${steps}`);
        await finished;
    } finally {
        await browser.close();
        child.kill();
    }
}

function readSights(raw) {
    const lines = fs.readFileSync(path.join(raw, 'sights.jsonl'), 'utf8').split('\n').filter(Boolean);
    return lines.map((l) => JSON.parse(l));
}

function escapeHtml(text) {
    return String(text).replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c]);
}

// One cell: the whole frame with the piece outlined, a close-up around it, and the words.
function cell(raw, s, images) {
    const [vw, vh] = s.view;
    const frameW = 180, frameH = Math.round(frameW * vh / vw);
    const k = frameW / vw;
    const [x0, y0, x1, y1] = s.box;
    // The close-up: a square around the piece, at least 60 window pixels across.
    const side = Math.max(60, (x1 - x0) * 1.6, (y1 - y0) * 1.6);
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const zoomSide = 200, z = zoomSide / side;
    if (!images.has(s.file))
        images.set(s.file, 'data:image/png;base64,' + fs.readFileSync(path.join(raw, s.file)).toString('base64'));
    const src = images.get(s.file);
    return `<div class="cell">
  <div class="frame" style="width:${frameW}px;height:${frameH}px">
    <img src="${src}" style="width:${frameW}px;height:${frameH}px">
    <div class="box" style="left:${x0 * k - 2}px;top:${y0 * k - 2}px;width:${(x1 - x0) * k}px;height:${(y1 - y0) * k}px"></div>
  </div>
  <div class="zoom" style="width:${zoomSide}px;height:${zoomSide}px">
    <img src="${src}" style="width:${vw * z}px;height:${vh * z}px;left:${-(cx - side / 2) * z}px;top:${-(cy - side / 2) * z}px">
  </div>
  <div class="words"><b>${escapeHtml(s.kind)}</b><br>${escapeHtml(s.name)} &middot; ${s.distance.toFixed(0)} units &middot; frame ${s.frame}${s.throughGate ? '<br><span class="behind">behind a gate</span>' : ''}</div>
</div>`;
}

async function buildSheets(args) {
    const [raw, out] = args;
    const title = option(args, '--title', path.basename(path.resolve(raw)));
    const last = Number(option(args, '--last', '26'));
    fs.mkdirSync(out, {recursive: true});
    const byLevel = new Map();
    for (const s of readSights(raw)) {
        if (s.level > last) continue;
        if (!byLevel.has(s.level)) byLevel.set(s.level, []);
        const pieces = byLevel.get(s.level);
        // A level played again after a loss shows its pieces again: the first time counts.
        if (!pieces.some((p) => p.name === s.name && p.kind === s.kind)) pieces.push(s);
    }
    const browser = await chromium.launch({executablePath: chromiumPath(), args: ['--no-first-run']});
    try {
        const page = await browser.newPage({viewport: {width: 1700, height: 400}});
        for (const [level, pieces] of [...byLevel].sort((a, b) => a[0] - b[0])) {
            const images = new Map();
            const cells = pieces.map((s) => cell(raw, s, images)).join('\n');
            const html = `<!doctype html><html><head><style>
body{margin:0;background:#222;color:#eee;font:14px sans-serif}
h1{margin:8px 12px;font-size:20px}
.grid{display:flex;flex-wrap:wrap;gap:10px;padding:0 12px 12px}
.cell{display:grid;grid-template-columns:auto auto;grid-template-rows:auto auto;gap:6px;background:#333;padding:6px;width:400px}
.frame{position:relative;grid-row:1/3}
.frame img{display:block}
.box{position:absolute;border:2px solid #0ff;box-sizing:content-box}
.zoom{position:relative;overflow:hidden;background:#000}
.zoom img{position:absolute;image-rendering:pixelated}
.words{align-self:start}
.behind{color:#ff0}
</style></head><body><h1>Level ${level} &middot; ${escapeHtml(title)} &middot; first sight of each piece</h1>
<div class="grid">${cells}</div></body></html>`;
            await page.setContent(html);
            const file = path.join(out, `level${String(level).padStart(2, '0')}.png`);
            await page.screenshot({path: file, fullPage: true});
            console.log(`${file}: ${pieces.map((p) => p.kind).join(', ')}`);
        }
    } finally {
        await browser.close();
    }
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === 'page' && rest.length >= 1) {
    await shootPage(rest);
} else if (mode === 'sheets' && rest.length >= 2) {
    await buildSheets(rest);
} else {
    console.error('usage: node web/sights.mjs page RAW [--seed N] [--last L] [--steps S]\n' +
                  '       node web/sights.mjs sheets RAW OUT [--title TEXT] [--last L]');
    process.exit(2);
}
