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
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {chromium} from 'playwright-core';
import {PNG} from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../../build/web/site');
const kBuild = ['index.html', 'page.js', 'mobrix.css', 'mobrix.js', 'mobrix.wasm', 'mobrix.data'];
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

function findOnPath(name) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        const file = path.join(dir, name);
        try {
            fs.accessSync(file, fs.constants.X_OK);
            return file;
        } catch {
        }
    }
    return null;
}

// Starts web/serve.mjs on a free port and resolves with its address.
function startServer() {
    return new Promise((resolve, reject) => {
        const child = spawn(
            process.execPath, [path.join(here, '../serve.mjs'), '--port', '0', '--dir', site],
            {stdio: ['ignore', 'pipe', 'inherit']});
        const timer = setTimeout(() => reject(new Error('serve.mjs did not start within 10 s')), 10000);
        child.on('exit', (code) => reject(new Error(`serve.mjs exited with ${code}`)));
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (text) => {
            const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
            if (!m) return;
            clearTimeout(timer);
            resolve({child, origin: m[1]});
        });
    });
}

before(async () => {
    const missing = kBuild.filter((f) => !fs.existsSync(path.join(site, f)));
    assert.deepEqual(
        missing, [],
        `build/web/site lacks ${missing.join(', ')}: run cmake --preset web && cmake --build --preset web`);
    const executablePath = findOnPath('chromium');
    assert.ok(
        executablePath, 'no chromium on PATH (Debian\'s package \'chromium\', see scripts/packages.txt)');
    ({child: server, origin} = await startServer());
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

// A point of the game's canvas as CSS pixels of the phone's screen.
function toScreen(x, y) {
    const ratio = kPhone.deviceScaleFactor;
    const box = letterbox(kPhone.viewport.width * ratio, kPhone.viewport.height * ratio);
    return {
        x: (box.left + (x * box.width) / kCanvasWidth) / ratio,
        y: (box.top + (y * box.height) / kCanvasHeight) / ratio
    };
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

// The screenshot as width, height and the [r, g, b] of a pixel from the top left.
// The pixel at a point of the game's canvas, from a screenshot of the phone's screen.
function canvasPixel(image, x, y) {
    const box = letterbox(image.width, image.height);
    return image.pixel(
        Math.round(box.left + (x * box.width) / kCanvasWidth), Math.round(box.top + (y * box.height) / kCanvasHeight));
}

const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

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
    const touch = (type, x, y) => {
        const points = type === 'touchEnd' ? [] : [{...toScreen(x, y), id: 1}];
        return cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
    };
    return {context, page, lines, problems, touch};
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
    const {context, page, lines, problems, touch} = await openPhone();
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
            // The letterbox bars above and below, the start screen's blue backdrop inside.
            const box = letterbox(image.width, image.height);
            assert.ok(box.top > 100);
            assert.ok(!isSquadBlue(image.pixel(390, Math.floor(box.top / 2))), 'a bar is not the backdrop');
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
            const peak = await page.evaluate(async () => {
                const {ctx, node} = Module.mobrixAudio[0];
                const listen = ctx.createAnalyser();
                node.connect(listen);
                const samples = new Float32Array(listen.fftSize);
                let loudest = 0;
                for (let i = 0; i < 10; ++i) {
                    await new Promise((resolve) => setTimeout(resolve, 50));
                    listen.getFloatTimeDomainData(samples);
                    loudest = Math.max(loudest, ...samples.map(Math.abs));
                }
                node.disconnect(listen);
                return loudest;
            });
            await touch('touchEnd');
            assert.ok(peak > 0.001, `the sound's peak while running: ${peak}`);
            assert.ok(atRight.x > before.x + 25, `right: ${before.x} -> ${atRight.x}`);
            assert.ok(atLeft.x < atRight.x - 50, `left: ${atRight.x} -> ${atLeft.x}`);
        });

        await t.test('SKIP asks for a video only while the browser is online', async () => {
            // SKIP on the level's top bar; its video request logs only when the network is there.
            const tapSkip = async () => {
                await touch('touchStart', 99, 74);
                await page.waitForTimeout(120);
                await touch('touchEnd');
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
// tests made) logs the same lines, numbers included: the verdict's "Win100" must not read "Win1e+02".
test('a scripted run logs the same lines in the browser as headless', async () => {
    const input = path.resolve(here, '../../content/tests/inputs/level1_good.json');
    const binary = process.env.MOBRIX_BINARY ||
        ['debug', 'release'].map((p) => path.resolve(here, `../../build/${p}/mobrix`)).find((f) => fs.existsSync(f));
    assert.ok(binary, 'no native build (build/debug/mobrix or build/release/mobrix) to compare with');
    const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mobrix-web-')), 'run.log');
    const run = ['--scene', '3', '--seed', '1', '--seconds', '66', '--input', input, '--log', log];
    assert.equal(spawnSync(binary, ['--headless', ...run]).status, 0, 'the headless run');
    const headless = fs.readFileSync(log, 'utf8').split('\n').filter((l) => l !== '');
    assert.ok(headless.includes('Win100'), 'the scripted run wins');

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
