// The web build in a real browser: Debian's Chromium, headless, as a phone (touch, portrait,
// pixel ratio 2). It plays the way a player does: taps PLAY on the start screen, holds the level's
// hold-to-play control and steers with a drag, asks for the skip video and closes it once it has
// paid, then reloads and finds what the first load saved;
// and it lets the game's autopilot play a level by itself.
// What it checks comes from outside the game: the developer log on the console, the pixels on
// the screen, the sound reaching Web Audio, the page's local storage.
//
//   cmake --preset web && cmake --build --preset web && (cd web && npm ci) && node --test web/test/*.test.mjs
//
// A missing build or a missing chromium fails the test; nothing is skipped.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {chromium} from 'playwright-core';
import {findOnPath, startServer} from '../harness.mjs';
import {PNG} from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../../build/web/site');
const kBuild = [
    'index.html', 'page.js', 'mobrix.css', 'mobrix.js', 'mobrix.wasm', 'mobrix.data', 'sw.js', 'manifest.webmanifest',
    'icon-192.png', 'icon-512.png'
];
const kPhone = {
    viewport: {width: 390, height: 844},
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true
};
// SwiftShader draws WebGL2 without a GPU; sound waits for a touch, as on a phone.
const kChromiumArgs = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=document-user-activation-required'
];
const kCanvasWidth = 720;
const kCanvasHeight = 1280;

let server;
let origin;
let browser;

before(async () => {
    const missing = kBuild.filter((f) => !fs.existsSync(path.join(site, f)));
    assert.deepEqual(
        missing, [],
        `build/web/site lacks ${missing.join(', ')}: run cmake --preset web && cmake --build --preset web`);
    const executablePath = findOnPath('chromium');
    assert.ok(
        executablePath, 'no chromium on PATH (Debian\'s package \'chromium\', see scripts/packages.txt)');
    ({child: server, origin} = await startServer(site));
    browser = await chromium.launch({executablePath, args: kChromiumArgs});
});

after(async () => {
    await browser?.close();
    server?.kill();
});

// ---- pixels ---------------------------------------------------------------------------------

// Where the renderer puts its 720x1280 canvas in a framebuffer (as render/Letterbox.cpp does),
// in framebuffer pixels from the top left.
function letterbox(width, height) {
    const scale = Math.min(width / kCanvasWidth, height / kCanvasHeight);
    const w = Math.min(width, Math.round(kCanvasWidth * scale));
    const h = Math.min(height, Math.round(kCanvasHeight * scale));
    const bottom = Math.floor((height - h) / 2);
    return {left: Math.floor((width - w) / 2), top: height - bottom - h, width: w, height: h};
}

// Where the game's 720x1280 reference canvas shows on a screen of `viewport` CSS pixels at
// `ratio`, in device pixels from the top left: the page's canvas element covers the whole screen
// and the renderer fits the reference canvas in its middle.
function placement(viewport, ratio) {
    return letterbox(Math.round(viewport.width * ratio), Math.round(viewport.height * ratio));
}

// The same for the interface's top bar (SKIP, the level, the coins, the progress bar, the sound
// button): it hangs from the top of the screen's safe area, whatever the screen's shape.
function barPlacement(viewport, ratio, insets = {}) {
    return {...placement(viewport, ratio), top: Math.round((insets.top ?? 0) * ratio)};
}

// A point of the game's canvas as CSS pixels of a screen where the canvas is at `place`.
function toScreenAt(place, ratio, x, y) {
    return {
        x: (place.left + (x * place.width) / kCanvasWidth) / ratio,
        y: (place.top + (y * place.height) / kCanvasHeight) / ratio
    };
}

// A point of the game's canvas as CSS pixels of the phone's screen; of its top bar's.
function toScreen(x, y) {
    const ratio = kPhone.deviceScaleFactor;
    return toScreenAt(placement(kPhone.viewport, ratio), ratio, x, y);
}
function toScreenBar(x, y) {
    const ratio = kPhone.deviceScaleFactor;
    return toScreenAt(barPlacement(kPhone.viewport, ratio), ratio, x, y);
}

// The squad's blue (#2F8CFF, lit): unlike the grey-blue track, and unlike a see-through blue
// gate, which the track behind it lightens (about 85, 150, 225).
const isSquadBlue = ([r, g, b]) => r < 65 && b > 200 && b - g > 60;

// Mean x (canvas pixels) and count of squad-blue pixels in the canvas's band y0..y1.
function blueIn(image, y0, y1) {
    const box = letterbox(image.width, image.height);
    let count = 0, sumX = 0;
    for (let y = Math.round(box.top + (y0 * box.height) / kCanvasHeight);
         y < box.top + (y1 * box.height) / kCanvasHeight; ++y) {
        for (let x = box.left; x < box.left + box.width; ++x) {
            if (isSquadBlue(image.pixel(x, y))) {
                ++count;
                sumX += ((x - box.left) * kCanvasWidth) / box.width;
            }
        }
    }
    return {count, x: count ? sumX / count : NaN};
}

// The share of the pixels in the canvas box [x0, y0, x1, y1] (canvas pixels, the canvas at
// `place`) for which `test(x, y)` holds, x and y in device pixels.
function shareWhere(place, [x0, y0, x1, y1], test) {
    let hit = 0, all = 0;
    for (let y = Math.floor(place.top + (y0 * place.height) / kCanvasHeight);
         y < place.top + (y1 * place.height) / kCanvasHeight; ++y) {
        for (let x = Math.floor(place.left + (x0 * place.width) / kCanvasWidth);
             x < place.left + (x1 * place.width) / kCanvasWidth; ++x, ++all) {
            if (test(x, y)) ++hit;
        }
    }
    return all ? hit / all : 0;
}

// ... of the image's pixels for which `test(rgb)` holds.
const share = (image, place, box, test) => shareWhere(place, box, (x, y) => test(image.pixel(x, y)));
// ... where `test` answers differently for two images.
const differing = (a, b, place, box, test) =>
    shareWhere(place, box, (x, y) => test(a.pixel(x, y)) !== test(b.pixel(x, y)));

const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
const isWhite = ([r, g, b]) => r > 235 && g > 235 && b > 235;
const isDark = (c) => luma(c) < 110;
// The progress bar's fill (#4CD964): a screen element's own colour, which no light touches.
const isProgressGreen = ([r, g, b]) => Math.abs(r - 76) + Math.abs(g - 217) + Math.abs(b - 100) < 12;

// Where the level screen puts what matters, in canvas pixels (content/templates/level_canvas.json);
// SKIP, the sound button and the progress bar are on the top bar.
const kSkip = [34, 45, 164, 105];
const kSoundButton = [34, 158, 164, 218];
const kSoundButtonCentre = {x: 99, y: 188};
const kProgressBar = [200, 135, 520, 147];
const kProgressRow = [194, 140, 526, 142];
const kHintCaption = [150, 1207, 570, 1237];
const kSlider = [150, 990, 570, 1070];
const kPausedTitle = [200, 500, 520, 575];

// The screenshot as width, height and the [r, g, b] of a pixel from the top left.
// The pixel at a point of the game's canvas, from a screenshot of the phone's screen.
function canvasPixel(image, x, y) {
    const box = letterbox(image.width, image.height);
    return image.pixel(
        Math.round(box.left + (x * box.width) / kCanvasWidth), Math.round(box.top + (y * box.height) / kCanvasHeight));
}

// The ad video's close control (the ad network's top-right corner), canvas pixels: where to tap
// it, and a spot of its disc beside the dark X.
const kClose = {x: 654, y: 66};
const kCloseDisc = {x: 624, y: 66};

async function screen(page) {
    const {width, height, data} = PNG.sync.read(await page.screenshot());
    const pixel = (x, y) => {
        const i = (y * width + x) * 4;
        return [data[i], data[i + 1], data[i + 2]];
    };
    return {width, height, pixel};
}

// The loudest sample that reaches Web Audio over half a second (silence is exactly 0).
function loudest(page) {
    return page.evaluate(async () => {
        const {ctx, node} = Module.mobrixAudio[0];
        const listen = ctx.createAnalyser();
        node.connect(listen);
        const samples = new Float32Array(listen.fftSize);
        let peak = 0;
        for (let i = 0; i < 10; ++i) {
            await new Promise((resolve) => setTimeout(resolve, 50));
            listen.getFloatTimeDomainData(samples);
            peak = Math.max(peak, ...samples.map(Math.abs));
        }
        node.disconnect(listen);
        return peak;
    });
}

// ---- the phone ------------------------------------------------------------------------------

// The page with its console lines and a touch screen driven through the DevTools protocol.
async function openPhone() {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    const lines = [];
    const problems = [];
    page.on('console', (m) => {
        if (m.type() === 'log') lines.push(m.text());
        if (m.type() === 'error') problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('response', (r) => r.status() >= 400 && problems.push(`${r.status()} ${r.url()}`));
    const cdp = await context.newCDPSession(page);
    const touchWith = (map) => (type, x, y) => {
        const points = type === 'touchEnd' ? [] : [{...map(x, y), id: 1}];
        return cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
    };
    // `touch` reaches the middle of the screen, `touchBar` the top bar.
    return {context, page, lines, problems, touch: touchWith(toScreen), touchBar: touchWith(toScreenBar)};
}

async function loadAndWait(page, action) {
    await action();
    await page.waitForFunction(() => window.mobrixFirstFrame || window.mobrixError, null, {timeout: 60000});
    const error = await page.evaluate(() => window.mobrixError);
    assert.equal(error, undefined, `the page reported: ${error}`);
    return page.evaluate(() => window.mobrixFirstFrame);
}

async function waitForLine(page, lines, line, count = 1) {
    const deadline = Date.now() + 30000;
    while (lines.filter((l) => l === line).length < count) {
        assert.ok(
            Date.now() < deadline,
            `no ${count}x "${line}" in the log; it has: ${JSON.stringify(lines.slice(-20))}`);
        await page.waitForTimeout(50);
    }
}

// The start screen's PLAY button, in the lower part of the canvas.
async function tapPlay(touch) {
    await touch('touchStart', 360, 973);
    await new Promise((resolve) => setTimeout(resolve, 120));
    await touch('touchEnd');
}

// Slides the finger from `from` to `to` in eight moves a few frames apart, then holds it there.
async function drag(page, touch, from, to, holdMs) {
    for (let i = 1; i <= 8; ++i) {
        await touch('touchMove', from.x + ((to.x - from.x) * i) / 8, from.y + ((to.y - from.y) * i) / 8);
        await page.waitForTimeout(40);
    }
    await page.waitForTimeout(holdMs);
}

test('the served folder holds what the page loads and nothing of the build', async () => {
    assert.deepEqual(fs.readdirSync(site).sort(), [...kBuild].sort());
    for (const url of ['CMakeCache.txt', 'compile_commands.json', 'Makefile', 'include/', '../CMakeCache.txt']) {
        const res = await fetch(new URL(url, origin), {redirect: 'manual'});
        assert.ok(res.status === 403 || res.status === 404, `${url}: ${res.status}`);
    }
});

test('the download stays under 2 MB gzipped', (t) => {
    let total = 0;
    for (const file of ['mobrix.wasm', 'mobrix.js', 'mobrix.data', 'index.html', 'page.js', 'mobrix.css']) {
        const size = zlib.gzipSync(fs.readFileSync(path.join(site, file)), {level: 9}).length;
        t.diagnostic(`${file}: ${size} bytes gzipped`);
        total += size;
    }
    t.diagnostic(`total: ${total} bytes gzipped`);
    assert.ok(total < 2 * 1024 * 1024, `${total} bytes`);
});

test('a phone plays the game: tap PLAY, hold to play, steer; a reload keeps what was saved', async (t) => {
    const {context, page, lines, problems, touch, touchBar} = await openPhone();
    try {
        const firstFrame = await loadAndWait(page, () => page.goto(origin));
        t.diagnostic(`first frame ${Math.round(firstFrame)} ms after navigation`);

        await t.test('the start screen comes up with a fresh store', async () => {
            // The services that come with the start screen have set up.
            await waitForLine(page, lines, 'Set user properties.');
            // The store made its item at once, empty.
            assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('mobrix.prefs'))), {});
            const image = await screen(page);
            assert.deepEqual([image.width, image.height], [780, 1688], 'the canvas follows the pixel ratio');
            // The canvas fitted in the middle, and the start screen's blue backdrop over the whole
            // screen around it too: no black bars.
            const box = letterbox(image.width, image.height);
            assert.ok(box.top > 100);
            assert.ok(isSquadBlue(image.pixel(390, Math.floor(box.top / 2))), 'the backdrop fills the screen');
            assert.ok(
                blueIn(image, 0, kCanvasHeight / 2).count > 0.5 * box.width * (box.height / 2),
                'the sky fills the top half of the canvas');
            // Browsers may hold sound back until the page is touched; this one may not, so it is made to.
            await page.evaluate(() => Module.mobrixAudio[0].ctx.suspend());
            assert.equal(await page.evaluate(() => Module.mobrixAudio[0].ctx.state), 'suspended');
        });

        await t.test('PLAY opens the first level, and its squad is on screen', async () => {
            await tapPlay(touch);
            // The level's screen logs the level it resumes at.
            await waitForLine(page, lines, 'Level is3');
            assert.equal(
                await page.evaluate(() => Module.mobrixAudio[0].ctx.state), 'running',
                'the tap woke the sound');
            await page.waitForTimeout(300);
            const squad = blueIn(await screen(page), 600, 1100);
            assert.ok(squad.count > 500, `squad-blue pixels: ${squad.count}`);
            assert.ok(Math.abs(squad.x - 360) < 60, `the squad starts in the middle, at ${squad.x}`);
        });

        await t.test('holding the control starts the run and a drag steers the squad', async () => {
            const start = {x: 360, y: 1000};
            await touch('touchStart', start.x, start.y);
            // The level's start is reported to analytics, whose line is the level number.
            await waitForLine(page, lines, '1');
            await page.waitForTimeout(300);
            const before = blueIn(await screen(page), 600, 1100);
            const right = {x: 620, y: 1000};
            await drag(page, touch, start, right, 800);
            const atRight = blueIn(await screen(page), 600, 1100);
            const left = {x: 100, y: 1000};
            await drag(page, touch, right, left, 800);
            const atLeft = blueIn(await screen(page), 600, 1100);
            // The run's looping sound, mixed in wasm, reaches Web Audio (silence is exactly 0).
            const peak = await loudest(page);
            await touch('touchEnd');
            assert.ok(peak > 0.001, `the sound's peak while running: ${peak}`);
            assert.ok(atRight.x > before.x + 25, `right: ${before.x} -> ${atRight.x}`);
            assert.ok(atLeft.x < atRight.x - 50, `left: ${atRight.x} -> ${atLeft.x}`);
        });

        await t.test('SKIP asks for a video only while the browser is online', async () => {
            // SKIP on the level's top bar; its video request logs only when the network is there.
            const tapSkip = async () => {
                await touchBar('touchStart', 99, 74);
                await page.waitForTimeout(120);
                await touchBar('touchEnd');
            };
            await context.setOffline(true);
            await tapSkip();
            await page.waitForTimeout(2500);
            assert.ok(!lines.includes('Requesting Rewarded ad.'), 'offline, yet a video was asked for');
            await context.setOffline(false);
            await tapSkip();
            await waitForLine(page, lines, 'Requesting Rewarded ad.');
        });

        await t.test('the video plays full screen, and its reward skips the level; the player closes it', async () => {
            await waitForLine(page, lines, 'Rewarded ad opening.');
            await page.waitForTimeout(500);
            const playing = await screen(page);
            // The video's picture over the whole canvas: a purple sky, an orange ground, no squad.
            const [sr, sg, sb] = canvasPixel(playing, 360, 420);
            assert.ok(sb > sg + 60 && sr > sg + 25, `the sky: ${[sr, sg, sb]}`);
            const [gr, , gb] = canvasPixel(playing, 100, 900);
            assert.ok(gr > 200 && gb < 110, `the ground: ${[gr, gb]}`);
            assert.equal(blueIn(playing, 0, kCanvasHeight).count, 0, 'the level does not show through');
            assert.ok(luma(canvasPixel(playing, kCloseDisc.x, kCloseDisc.y)) < 60, 'no close control yet');

            await waitForLine(page, lines, 'Rewarded ad granted a reward: SkipReward');
            // Level 2 starts behind the video, which waits for the player to close it.
            await waitForLine(page, lines, 'Level is4');
            assert.ok(!lines.includes('Rewarded ad closed.'));
            assert.ok(luma(canvasPixel(await screen(page), kCloseDisc.x, kCloseDisc.y)) > 200, 'the close control');
            await touch('touchStart', kClose.x, kClose.y);
            await page.waitForTimeout(120);
            await touch('touchEnd');
            await waitForLine(page, lines, 'Rewarded ad closed.');
            await page.waitForTimeout(300);
            const squad = blueIn(await screen(page), 600, 1100);
            assert.ok(squad.count > 500, `level 2's squad, once the video is closed: ${squad.count}`);
            assert.equal((await page.evaluate(() => window.mobrix.prefs())).LevelNo, 4);
        });

        await t.test('a value saved in the first load is read back after a reload', async () => {
            await page.evaluate(() => window.mobrix.setPref('LevelNo', 4));
            const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('mobrix.prefs')));
            assert.equal(stored.LevelNo, 4);
            lines.length = 0;
            await loadAndWait(page, () => page.reload());
            assert.equal((await page.evaluate(() => window.mobrix.prefs())).LevelNo, 4);
            // The game itself goes by it: PLAY opens level 2.
            await waitForLine(page, lines, 'Set user properties.');
            await tapPlay(touch);
            await waitForLine(page, lines, 'Level is4');
        });

        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
    }
});

// The page's repaints per second over `ms`, counted in the page by its own animation frames.
function framesPerSecond(page, ms) {
    return page.evaluate((span) => new Promise((resolve) => {
        let frames = 0;
        let start = -1;
        const tick = (now) => {
            if (start < 0) start = now;
            else ++frames;
            if (now - start < span) requestAnimationFrame(tick);
            else resolve((frames * 1000) / (now - start));
        };
        requestAnimationFrame(tick);
    }), ms);
}

// A measurement for the record, printed with the test: nothing here is asserted on the numbers.
test('frame rate of a level run against a blank WebGL2 page in the same browser', async (t) => {
    const blankContext = await browser.newContext(kPhone);
    let blank = 0;
    try {
        const page = await blankContext.newPage();
        // The game's canvas, cleared every frame and nothing else.
        await page.setContent(`<canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas>
            <script>
              const c = document.getElementById('c');
              c.width = Math.round(innerWidth * devicePixelRatio);
              c.height = Math.round(innerHeight * devicePixelRatio);
              const gl = c.getContext('webgl2');
              const frame = (now) => {
                gl.clearColor(0.3, 0.6, 0.9 + 0.1 * Math.sin(now / 500), 1);
                gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
                requestAnimationFrame(frame);
              };
              requestAnimationFrame(frame);
            </script>`);
        assert.ok(await page.evaluate(() => !!document.getElementById('c').getContext('webgl2')));
        await page.waitForTimeout(1000);
        blank = await framesPerSecond(page, 4000);
    } finally {
        await blankContext.close();
    }

    const {context, page, lines, problems, touch} = await openPhone();
    try {
        // Level 1 at once; holding its control starts the run, which then goes on for the count.
        await loadAndWait(page, () => page.goto(`${origin}/?scene=3`));
        await waitForLine(page, lines, 'Level is3');
        await touch('touchStart', 360, 1000);
        await page.waitForTimeout(4000);  // the render scale settles, if the game lowers it
        const level = await framesPerSecond(page, 4000);
        await touch('touchEnd');
        const scale = await page.evaluate(() => Module.mobrixRenderScaleNow);
        t.diagnostic(`blank WebGL2 page: ${blank.toFixed(1)} fps; level 1 running: ${level.toFixed(1)} fps ` +
                     `(render scale ${scale}); ratio ${(level / blank).toFixed(2)}`);
        assert.ok(blank > 0 && level > 0);
        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
    }
});

test('?autopilot=good plays by itself: it holds hold-to-play and steers through a gate', async () => {
    const {context, page, lines, problems} = await openPhone();
    try {
        // No touch from here: the game's own finger starts the run and takes the first gate
        // (about five seconds of running in).
        await loadAndWait(page, () => page.goto(`${origin}/?scene=3&autopilot=good`));
        const deadline = Date.now() + 30000;
        while (!lines.some((l) => l.startsWith('msign'))) {
            assert.ok(Date.now() < deadline, `no gate fired; the log has: ${JSON.stringify(lines.slice(-20))}`);
            await page.waitForTimeout(100);
        }
        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
    }
});

// The same scripted run in the browser and through the headless runner (the native build the
// tests made) logs the same lines, numbers included: the verdict's "Win" and the squad's count (say
// "Win100") must not read "Win1e+02".
test('a scripted run logs the same lines in the browser as headless', async () => {
    const input = path.resolve(here, '../../content/tests/inputs/tutorial_good.json');
    const binary = process.env.MOBRIX_BINARY ||
        ['debug', 'release'].map((p) => path.resolve(here, `../../build/${p}/mobrix`)).find((f) => fs.existsSync(f));
    assert.ok(binary, 'no native build (build/debug/mobrix or build/release/mobrix) to compare with');
    const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mobrix-web-')), 'run.log');
    const run = ['--scene', '3', '--seed', '1', '--seconds', '66', '--input', input, '--log', log];
    assert.equal(spawnSync(binary, ['--headless', ...run]).status, 0, 'the headless run');
    const headless = fs.readFileSync(log, 'utf8').split('\n').filter((l) => l !== '');
    assert.ok(headless.some((l) => /^Win[0-9]+$/.test(l)) && headless.includes('PlayerWin'), 'the scripted run wins');

    const {context, page, lines, problems} = await openPhone();
    try {
        const query = new URLSearchParams({scene: '3', seed: '1', speed: '8', input: fs.readFileSync(input, 'utf8')});
        await loadAndWait(page, () => page.goto(`${origin}?${query}`));
        const deadline = Date.now() + 120000;
        while (lines.length < headless.length && Date.now() < deadline) await page.waitForTimeout(100);
        assert.deepEqual(lines.slice(0, headless.length), headless);
        assert.deepEqual(problems, []);
    } finally {
        await context.close();
    }
});

// ?level= reaches the game, and a generated level is the same draw, proven the same way, in the
// page as in the headless runner: the same number and seed make the same level everywhere.
test('?level=27 serves the same generated level as the headless runner', async () => {
    const binary = process.env.MOBRIX_BINARY ||
        ['debug', 'release'].map((p) => path.resolve(here, `../../build/${p}/mobrix`)).find((f) => fs.existsSync(f));
    assert.ok(binary, 'no native build (build/debug/mobrix or build/release/mobrix) to compare with');
    const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mobrix-web-')), 'run.log');
    const run = spawnSync(binary, ['--headless', '--level', '27', '--seed', '1', '--frames', '2', '--log', log]);
    assert.equal(run.status, 0, 'the headless run');
    const served = fs.readFileSync(log, 'utf8').split('\n').filter((l) => l.startsWith('Generated level 27:'));
    assert.equal(served.length, 1, 'the runner serves level 27');

    const {context, page, lines, problems} = await openPhone();
    try {
        await loadAndWait(page, () => page.goto(`${origin}/?level=27&seed=1`));
        const deadline = Date.now() + 30000;
        while (!lines.some((l) => l.startsWith('Generated level 27:'))) {
            assert.ok(Date.now() < deadline, `no level 27; the log has: ${JSON.stringify(lines.slice(-20))}`);
            await page.waitForTimeout(100);
        }
        assert.deepEqual(lines.filter((l) => l.startsWith('Generated level 27:')), served);
        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
    }
});

// Every frame the world has stepped, and whether the game is paused (the page's test hooks).
const framesOf = (page) => page.evaluate(() => window.mobrix.frames());
const pausedOf = (page) => page.evaluate(() => window.mobrix.paused());
// The game goes on at the first frame after the tap; a slow software renderer may take a while.
const goesOn = (page) => page.waitForFunction(() => !window.mobrix.paused(), null, {timeout: 5000});
const audioState = (page) => page.evaluate(() => Module.mobrixAudio[0].ctx.state);
// The context resumes a little after it is asked to.
const audioRunning = (page) =>
    page.waitForFunction(() => Module.mobrixAudio[0].ctx.state === 'running', null, {timeout: 5000});
const tapAt = async (page, touch, x, y) => {
    await touch('touchStart', x, y);
    await page.waitForTimeout(120);
    await touch('touchEnd');
};

// The globe of the start screen, top left of the canvas.
const kGlobe = {x: 159, y: 62};  // on the start screen's top bar

test('the page speaks the browser\'s language, ?lang= wins, and the globe keeps the next one', async (t) => {
    for (const [query, next] of [['', 5], ['?lang=tr', 7]]) {
        await t.test(query || 'navigator.languages (de-DE)', async () => {
            const context = await browser.newContext({...kPhone, locale: 'de-DE'});
            try {
                const page = await context.newPage();
                const lines = [];
                page.on('console', (m) => m.type() === 'log' && lines.push(m.text()));
                const cdp = await context.newCDPSession(page);
                const touch = (type, x, y) =>
                    cdp.send('Input.dispatchTouchEvent',
                             {type, touchPoints: type === 'touchEnd' ? [] : [{...toScreenBar(x, y), id: 1}]});
                await loadAndWait(page, () => page.goto(origin + query));
                await waitForLine(page, lines, 'Set user properties.');
                const saved = async () => JSON.parse(await page.evaluate(() => localStorage.getItem('mobrix.prefs')));
                assert.deepEqual(await saved(), {}, 'the browser\'s language is followed, not saved');
                // German (id 4) moves on to Italian (5); Turkish (6) to Indonesian (7).
                await tapAt(page, touch, kGlobe.x, kGlobe.y);
                await page.waitForFunction(() => (localStorage.getItem('mobrix.prefs') || '').includes('language'));
                assert.deepEqual(await saved(), {'mobrix.language': next});
            } finally {
                await context.close();
            }
        });
    }
});

test('a phone\'s comforts: the first hint, the progress bar, a hidden page, vibration, sound off', async (t) => {
    const {context, page, lines, problems, touch, touchBar} = await openPhone();
    await page.addInitScript(() => {
        window.vibrations = [];
        Object.defineProperty(Navigator.prototype, 'vibrate', {
            configurable: true,
            value: (pattern) => {
                window.vibrations.push(pattern);
                return true;
            }
        });
        // Headless Chromium never hides a page: the test tells the page, as a browser does when
        // the tab goes to the background or the phone locks.
        window.setHidden = (hidden) => {
            Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
            Object.defineProperty(
                document, 'visibilityState', {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
            document.dispatchEvent(new Event('visibilitychange'));
        };
    });
    const place = placement(kPhone.viewport, kPhone.deviceScaleFactor);
    const bar = barPlacement(kPhone.viewport, kPhone.deviceScaleFactor);
    const fill = async () => share(await screen(page), bar, kProgressRow, isProgressGreen);
    try {
        // Level 2: its first trap, a spike disc, stands by the left edge of the track.
        await loadAndWait(page, () => page.goto(origin + '?scene=4'));
        await waitForLine(page, lines, 'Level is3');  // the saved level, 3 on a fresh store

        await t.test('a first run shows a finger sliding over hold-to-play', async () => {
            const before = await screen(page);
            assert.ok(share(before, place, kHintCaption, isWhite) > 0.05, 'the hint\'s caption');
            await page.waitForTimeout(400);
            const after = await screen(page);
            // Over the slider, the white of the hand is somewhere else a moment later.
            assert.ok(share(before, place, kSlider, isWhite) > 0.05, 'the hand over the slider');
            const changed = differing(before, after, place, kSlider, isWhite);
            assert.ok(changed > 0.03, `the hand moved along the slider (${changed} of the band changed)`);
        });

        await t.test('the progress bar is empty before the run and fills as the squad runs', async () => {
            assert.equal(await fill(), 0);
            const start = await framesOf(page);
            await touch('touchStart', 360, 1000);
            await page.waitForTimeout(2500);
            const ran = (await framesOf(page)) - start;
            const got = await fill();
            // Level 2's road: 5 units a second, 105 of them to the finish line.
            const expected = (5 * ran) / 60 / 105;
            assert.ok(got > 0.02 && Math.abs(got - expected) < 0.02, `${got} after ${ran} frames, not ${expected}`);
            assert.equal(share(await screen(page), place, kHintCaption, isWhite), 0, 'the hint went with the run');
            await touch('touchEnd');
        });

        await t.test('a hidden page stops the game and its sound; shown again, it waits for a tap', async () => {
            await audioRunning(page);  // the touch woke the sound
            assert.ok((await loudest(page)) > 0.001, 'the run is heard');
            const litTrack = share(await screen(page), place, [100, 700, 620, 1200], (c) => luma(c) > 170);
            await page.evaluate(() => window.setHidden(true));
            assert.equal(await pausedOf(page), true);
            const at = await framesOf(page);
            await page.waitForTimeout(1000);
            assert.equal(await framesOf(page), at, 'the world did not step');
            assert.equal(await audioState(page), 'suspended');

            await page.evaluate(() => window.setHidden(false));
            await page.waitForTimeout(500);
            assert.equal(await pausedOf(page), true, 'back, the game waits for the player');
            assert.equal(await framesOf(page), at);
            await audioRunning(page);
            assert.equal(await loudest(page), 0, 'the sound waits with it');
            const overlay = await screen(page);
            assert.ok(share(overlay, place, kPausedTitle, isWhite) > 0.1, 'PAUSED over the run');
            assert.ok(
                share(overlay, place, [100, 700, 620, 1200], (c) => luma(c) > 170) < litTrack / 2,
                'the run dimmed behind it');

            await tapAt(page, touch, 360, 700);
            await goesOn(page);
            await page.waitForTimeout(100);
            assert.ok((await framesOf(page)) > at, 'the run goes on');
            assert.ok((await loudest(page)) > 0.001, 'and is heard again');
            for (const line of [`App: in the background at frame ${at}; the game stands still`,
                                `App: back at frame ${at}; waiting for a tap to continue`,
                                `App: the game goes on at frame ${at}`]) {
                assert.ok(lines.includes(line), `no "${line}" in ${JSON.stringify(lines.slice(-10))}`);
            }
        });

        await t.test('a window that only loses the focus plays on', async () => {
            // Browsers blur a page for passing reasons and may never say it is back.
            const at = await framesOf(page);
            await page.evaluate(() => window.dispatchEvent(new Event('blur')));
            await page.waitForTimeout(300);
            assert.equal(await pausedOf(page), false);
            assert.ok((await framesOf(page)) > at);
        });

        await t.test('members lost at a trap vibrate the phone', async () => {
            assert.deepEqual(await page.evaluate(() => window.vibrations), []);
            // Hard left, into the spike disc by the left edge of the track.
            await touch('touchStart', 360, 1000);
            await drag(page, touch, {x: 360, y: 1000}, {x: 60, y: 1000}, 0);
            const deadline = Date.now() + 40000;
            while ((await page.evaluate(() => window.vibrations.length)) === 0) {
                assert.ok(Date.now() < deadline, 'no vibration in 40 s');
                await page.waitForTimeout(200);
            }
            await touch('touchEnd');
            assert.ok(lines.includes('blue'), 'a trap took members');
            const pulses = await page.evaluate(() => window.vibrations);
            assert.ok(pulses.every((p) => p === 25), JSON.stringify(pulses));
        });

        await t.test('the sound button turns every sound off, and the choice outlives a reload', async () => {
            const button = share(await screen(page), bar, kSoundButton, isWhite);
            assert.ok(button > 0.5, 'a white button, its sound on');
            await tapAt(page, touchBar, kSoundButtonCentre.x, kSoundButtonCentre.y);
            await page.waitForFunction(() => window.mobrix.prefs()['mobrix.sound'] === 0, null, {timeout: 5000});
            // What the context had already taken from the mix plays out first.
            await page.waitForTimeout(200);
            assert.equal(await loudest(page), 0, 'the run plays on unheard');
            assert.ok(share(await screen(page), bar, kSoundButton, isWhite) < 0.1, 'the button greys');
            const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('mobrix.prefs')));
            assert.equal(stored['mobrix.sound'], 0);
            assert.equal(stored['mobrix.hintShown'], 1);
            assert.equal(stored.CoinNo, undefined, 'none of the game\'s own keys');

            lines.length = 0;
            await loadAndWait(page, () => page.reload());
            await waitForLine(page, lines, 'Level is3');
            const fresh = await screen(page);
            assert.ok(share(fresh, bar, kSoundButton, isWhite) < 0.1, 'still off');
            assert.equal(share(fresh, place, kHintCaption, isWhite), 0, 'the hint is not shown twice');
            await touch('touchStart', 360, 1000);
            await page.waitForTimeout(500);
            await touch('touchEnd');
            await audioRunning(page);
            assert.equal(await loudest(page), 0, 'the run unheard from its start');
        });

        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
    }
});

test('a run fills the screen of tall phones and a tablet; the top bar keeps to the safe area', async (t) => {
    const shapes = [
        {what: '19.5:9 phone with a notch', viewport: {width: 390, height: 844}, insets: {top: 47, bottom: 34}},
        {what: '20:9 phone with a camera hole', viewport: {width: 360, height: 800}, insets: {top: 36, bottom: 16}},
        {what: '4:3 tablet', viewport: {width: 768, height: 1024}, insets: {top: 24, bottom: 20}},
        {what: 'a phone held on its side', viewport: {width: 844, height: 390}, insets: {left: 47, right: 47, bottom: 21}},
    ];
    for (const shape of shapes) {
        await t.test(shape.what, async () => {
            const ratio = 2;
            const context = await browser.newContext({...kPhone, viewport: shape.viewport, deviceScaleFactor: ratio});
            try {
                const page = await context.newPage();
                const cdp = await context.newCDPSession(page);
                await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 0, right: 0, bottom: 0, left: 0, ...shape.insets}});
                const lines = [];
                page.on('console', (m) => m.type() === 'log' && lines.push(m.text()));
                await loadAndWait(page, () => page.goto(origin + '?scene=3'));
                await waitForLine(page, lines, 'Level is3');
                const place = placement(shape.viewport, ratio);
                const bar = barPlacement(shape.viewport, ratio, shape.insets);
                const cdpTouch = (type, at) =>
                    cdp.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchEnd' ? [] : [{...at, id: 1}]});
                // The run, the finger held on the hold-to-play control.
                await cdpTouch('touchStart', toScreenAt(place, ratio, 360, 1000));
                await page.waitForTimeout(1200);
                const image = await screen(page);
                await cdpTouch('touchEnd');
                assert.deepEqual(
                    [image.width, image.height], [shape.viewport.width * ratio, shape.viewport.height * ratio]);
                // No row of the screen is black bars (nearly every pixel of it under 40), the insets
                // included: the run's view covers them.
                const nearBlack = ([r, g, b]) => Math.max(r, g, b) < 40;
                for (let y = 0; y < image.height; y += 2) {
                    let dark = 0, all = 0;
                    for (let x = 0; x < image.width; x += 4, ++all) dark += nearBlack(image.pixel(x, y)) ? 1 : 0;
                    assert.ok(dark < 0.9 * all, `row ${y} of ${image.height} is black`);
                }
                // The top bar right under the top inset: white buttons with dark captions, the
                // progress bar's dark glass over the sky (darker than any of the sky).
                for (const box of [kSkip, kSoundButton]) {
                    assert.ok(share(image, bar, box, isWhite) > 0.5, `white at ${box}`);
                    assert.ok(share(image, bar, box, isDark) > 0.02, `a caption at ${box}`);
                }
                assert.ok(share(image, bar, kProgressBar, (c) => luma(c) < 130) > 0.6, 'the progress bar');
                // A finger finds the sound button where it shows.
                const at = toScreenAt(bar, ratio, kSoundButtonCentre.x, kSoundButtonCentre.y);
                await cdpTouch('touchStart', at);
                await page.waitForTimeout(120);
                await cdpTouch('touchEnd', at);
                await page.waitForFunction(() => window.mobrix.prefs()['mobrix.sound'] === 0, null, {timeout: 5000});
            } finally {
                await context.close();
            }
        });
    }
});

test('the page installs, and after one visit it starts and plays with no network', async () => {
    // A server of its own, stopped halfway: the network is really gone, not only emulated away.
    const own = await startServer(site);
    const {context, page, lines, problems, touch, touchBar} = await openPhone();
    try {
        await loadAndWait(page, () => page.goto(own.origin + '?seed=3'));
        const cdp = await context.newCDPSession(page);
        const manifest = await cdp.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, [], 'the manifest reads cleanly');
        assert.equal(JSON.parse(manifest.data).name, 'Mobrix');
        // A test browser's context is a private window, where nothing installs; nothing else may stand
        // in the way (icons, worker, manifest fields).
        const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(
            installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), [],
            'the browser would offer to install the page');
        // The worker is active only once it holds every file the page needs.
        const kept = await page.evaluate(async () => {
            await navigator.serviceWorker.ready;
            const cache = await caches.open('mobrix');
            return (await cache.keys()).map((r) => new URL(r.url).pathname);
        });
        assert.deepEqual(kept.sort(), ['/', ...kBuild.filter((f) => f !== 'sw.js').map((f) => '/' + f)].sort());

        await new Promise((resolve) => {
            own.child.once('exit', resolve);
            own.child.kill();
        });
        await context.setOffline(true);
        lines.length = 0;
        await loadAndWait(page, () => page.reload());
        // Chromium's emulated offline does not reach a page its worker answered; said again, it does.
        await context.setOffline(false);
        await context.setOffline(true);
        assert.equal(await page.evaluate(() => navigator.onLine), false);
        await waitForLine(page, lines, 'Set user properties.');
        const image = await screen(page);
        assert.ok(isSquadBlue(image.pixel(390, 40)), 'the start screen shows');
        await tapPlay(touch);
        await waitForLine(page, lines, 'Level is3');
        // Holding the control starts the run, whose start analytics records (its line is the level).
        await touch('touchStart', 360, 1000);
        await waitForLine(page, lines, '1');
        await page.waitForTimeout(500);
        await touch('touchEnd');
        const squad = blueIn(await screen(page), 600, 1100);
        assert.ok(squad.count > 500, `squad-blue pixels: ${squad.count}`);
        // The simulated ad network knows it is offline: SKIP asks for no video.
        await touchBar('touchStart', 99, 74);
        await page.waitForTimeout(120);
        await touchBar('touchEnd');
        await page.waitForTimeout(1500);
        assert.ok(!lines.includes('Requesting Rewarded ad.'), 'offline, yet a video was asked for');
        assert.deepEqual(problems, [], 'errors on the page');
    } finally {
        await context.close();
        own.child.kill();
    }
});

test('a corrupt saved store is moved aside and the game starts from defaults', async () => {
    const {context, page, lines, problems, touch} = await openPhone();
    try {
        // Written before the page's own scripts run, as a damaged earlier save would be there.
        await page.addInitScript(() => {
            if (!sessionStorage.getItem('seeded')) {
                sessionStorage.setItem('seeded', '1');
                localStorage.setItem('mobrix.prefs', '{"LevelNo": 4,');
            }
        });
        await loadAndWait(page, () => page.goto(origin));
        await waitForLine(page, lines, 'Set user properties.');
        assert.ok(
            lines.includes(
                'Prefs: mobrix.prefs is corrupt (it is not valid JSON); moved it to ' +
                'mobrix.prefs.corrupt and starting from defaults'),
            JSON.stringify(lines));
        assert.equal(
            await page.evaluate(() => localStorage.getItem('mobrix.prefs.corrupt')), '{"LevelNo": 4,');
        assert.deepEqual(await page.evaluate(() => window.mobrix.prefs()), {});
        // From the defaults: PLAY opens level 1, not the level the damaged save held.
        await tapPlay(touch);
        await waitForLine(page, lines, 'Level is3');
        assert.ok(!lines.includes('Level is4'));
        assert.deepEqual(problems, []);
    } finally {
        await context.close();
    }
});

test('one bad saved value and a bad reminder schedule cost neither the other values nor the start', async () => {
    const {context, page, lines, problems} = await openPhone();
    try {
        await page.addInitScript(() => {
            if (!sessionStorage.getItem('seeded')) {
                sessionStorage.setItem('seeded', '1');
                localStorage.setItem('mobrix.prefs', '{"CoinNo":500,"LevelNo":6,"mobrix.sound":1.5}');
                localStorage.setItem('mobrix.notifications', '{"notifications":[{"id":"x"}]}');
            }
        });
        await loadAndWait(page, () => page.goto(origin));
        await waitForLine(page, lines, 'Set user properties.');
        const prefs = await page.evaluate(() => window.mobrix.prefs());
        assert.equal(prefs.CoinNo, 500);
        assert.equal(prefs.LevelNo, 6);
        assert.ok(!('mobrix.sound' in prefs), JSON.stringify(prefs));
        assert.equal(await page.evaluate(() => localStorage.getItem('mobrix.prefs.corrupt')), null);
        assert.equal(
            await page.evaluate(() => localStorage.getItem('mobrix.notifications.corrupt')),
            '{"notifications":[{"id":"x"}]}');
        const schedule = JSON.parse(await page.evaluate(() => localStorage.getItem('mobrix.notifications')));
        assert.ok(Array.isArray(schedule.notifications));
        assert.ok(lines.some((l) => l.startsWith('Notifications: the page\'s mobrix.notifications cannot be read')),
            JSON.stringify(lines));
        assert.deepEqual(problems, []);
    } finally {
        await context.close();
    }
});

// A store the browser will not keep: the game plays on from memory and says so once, however
// often it writes afterwards.
test('with local storage turned off or full the game plays on and says so once', async (t) => {
    const stores = {
        'turned off': {
            // As a browser that blocks site data: touching localStorage throws.
            cripple: () => Object.defineProperty(window, 'localStorage', {
                get() { throw new DOMException('The operation is insecure.', 'SecurityError'); }
            }),
            line: 'Prefs: the browser\'s local storage cannot be used; saved values will last only until the game quits',
        },
        'full': {
            cripple: () => {
                Storage.prototype.setItem = function() {
                    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
                };
            },
            line: 'Prefs: cannot save mobrix.prefs in the browser\'s local storage (full or turned off); ' +
                'keeping values in memory',
        },
    };
    for (const [name, {cripple, line}] of Object.entries(stores)) {
        await t.test(name, async () => {
            const {context, page, lines, problems, touch} = await openPhone();
            try {
                await page.addInitScript(cripple);
                await loadAndWait(page, () => page.goto(origin));
                await waitForLine(page, lines, 'Set user properties.');
                // Writes after the first keep to memory without another word.
                await page.evaluate(() => window.mobrix.setPref('CoinNo', 7));
                await page.evaluate(() => window.mobrix.setPref('CoinNo', 8));
                assert.equal((await page.evaluate(() => window.mobrix.prefs())).CoinNo, 8);
                await tapPlay(touch);
                await waitForLine(page, lines, 'Level is3');
                const said = lines.filter((l) => l.startsWith('Prefs: '));
                assert.deepEqual(said, [line]);
                assert.deepEqual(problems, []);
            } finally {
                await context.close();
            }
        });
    }
});

// The browser's notifications as a recording stand-in, with the player's answer `permission`, and
// a clock the test can move on (the reminders count in the player's time).
function fakeNotificationsAndClock(permission) {
    return ({permission}) => {
        window.shownNotifications = [];
        window.clockShift = 0;
        const realNow = Date.now.bind(Date);
        Date.now = () => realNow() + window.clockShift;
        window.Notification = class {
            constructor(title, options) {
                window.shownNotifications.push({title, body: options && options.body});
            }
            static get permission() {
                return permission;
            }
            static requestPermission() {
                return Promise.resolve(permission);
            }
        };
    };
}

test('the page keeps the analytics and the week of reminders, and shows a due one once allowed', async () => {
    const {context, page, lines, problems, touch} = await openPhone();
    try {
        await page.addInitScript(fakeNotificationsAndClock(), {permission: 'granted'});
        await loadAndWait(page, () => page.goto(origin));
        await waitForLine(page, lines, 'Set user properties.');
        await tapPlay(touch);
        await waitForLine(page, lines, 'Level is3');
        const calls = await page.evaluate(() => window.mobrix.analytics());
        assert.deepEqual(
            calls.map((c) => [c.call, c.name || c.value || c.status || '']).slice(0, 6),
            [['initialize', ''], ['checkDependencies', 'Available'], ['setAnalyticsCollectionEnabled', true],
             ['setUserProperty', 'sign_up_method'], ['setCustomDimension01', 'Splash'], ['logEvent', 'Mobrix_splash']]);

        const week = await page.evaluate(() => window.mobrix.notifications());
        assert.equal(week.notifications.length, 22);
        assert.match(week.pushAppId, /^[0-9a-f-]{36}$/);
        assert.deepEqual(await page.evaluate(() => window.shownNotifications), []);
        // Six hours on, the first reminder is shown, once, and leaves the schedule.
        await page.evaluate(() => { window.clockShift = 6 * 3600 * 1000 + 1000; });
        await page.waitForFunction(() => window.shownNotifications.length > 0, null, {timeout: 10000});
        await page.waitForTimeout(1500);
        assert.deepEqual(
            await page.evaluate(() => window.shownNotifications),
            [{title: week.notifications[0].title, body: week.notifications[0].message}]);
        assert.equal((await page.evaluate(() => window.mobrix.notifications())).notifications.length, 21);
        assert.deepEqual(problems, []);
    } finally {
        await context.close();
    }
});

test('a player who says no to notifications is told about once in the log', async () => {
    const {context, page, lines, problems} = await openPhone();
    try {
        await page.addInitScript(fakeNotificationsAndClock(), {permission: 'denied'});
        await loadAndWait(page, () => page.goto(origin));
        const line = 'Notifications: the player has not allowed this page\'s notifications; ' +
            'reminders are kept in the page\'s local storage but not shown';
        await waitForLine(page, lines, line);
        await page.evaluate(() => { window.clockShift = 7 * 3600 * 1000; });
        await page.waitForTimeout(2500);
        assert.equal(lines.filter((l) => l === line).length, 1);
        assert.deepEqual(await page.evaluate(() => window.shownNotifications), []);
        assert.equal((await page.evaluate(() => window.mobrix.notifications())).notifications.length, 22);
        assert.deepEqual(problems, []);
    } finally {
        await context.close();
    }
});

test('without WebGL2 the page says so', async (t) => {
    // A browser without the API at all, and one whose canvas refuses the context (a blocked GPU).
    const browsers = {
        'no API: the game is not downloaded': () => delete window.WebGL2RenderingContext,
        'no context: the game finds out itself': () => {
            const getContext = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function(
                type, ...rest) { return type === 'webgl2' ? null : getContext.call(this, type, ...rest); };
        },
    };
    for (const [name, cripple] of Object.entries(browsers)) {
        await t.test(name, async () => {
            const context = await browser.newContext(kPhone);
            try {
                const page = await context.newPage();
                await page.addInitScript(cripple);
                const requests = [];
                page.on('request', (r) => requests.push(new URL(r.url()).pathname));
                await page.goto(origin);
                await page.waitForFunction(() => window.mobrixError);
                assert.match(await page.locator('#message').innerText(), /needs WebGL2/);
                assert.ok(await page.locator('#loading').isHidden());
                assert.equal(requests.includes('/mobrix.wasm'), name.startsWith('no context'));
            } finally {
                await context.close();
            }
        });
    }
});
