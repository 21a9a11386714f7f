// The page around the game: checks for WebGL2, turns the query string into the game's command
// line, shows a loading indicator until the game draws its first frame, then loads mobrix.js.
//
//   index.html?scene=3          start at build index 3 (the first level) instead of 0
//   index.html?seed=7&offline   the world's random seed; behave as if there were no network
//   index.html?ads=nofill       how the simulated ad network answers (the runner's --ads)
//   index.html?autopilot=good   the game plays itself (good, bad or casual), as --autopilot does
//   index.html?lang=es          play in this language (--lang); without it the player's choice,
//                               else the first of navigator.languages the game ships, else English
//   index.html?input=[...]&speed=8   replay an input script given as its JSON text (a test's),
//                               with the game's clock running 8 times as fast as the wall clock
//   index.html?level=27         play level 27 as the player numbers it, hand-made or generated, in a
//                               save of its own (the runner's --level)
//   index.html?scene-file=/content/bench/crowd_1000.json   open that scene file of the page's
//                               content (the runner's --scene-file) instead of a listed scene
//   index.html?autopilot=good&sights=16   shoot each piece of a course at its first sight: the
//                               game runs up to 16 fixed steps a repaint and holds still on each
//                               frame a piece first comes into view, until Module.mobrixSightHeld
//                               is false again (web/sights.mjs takes the shots)
//   index.html?scale=0.5        draw half the device's pixels and let the browser scale them up
//                               (0 < scale <= 1; without it the game lowers the scale itself
//                               while the page repaints too slowly)
//
// What the game tells the page comes through Module: onMobrixFirstFrame once it has drawn,
// onMobrixNoWebGL2 when the canvas has no WebGL2 context, and onMobrixFail with one line when it
// cannot go on. window.mobrixFirstFrame (milliseconds since
// navigation) and window.mobrixError let a test or a person see where it got to; window.mobrix
// reads and sets the saved values and tells how many frames the world has stepped and whether the
// game is paused (test hooks).
'use strict';

(() => {
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const loadingText = document.getElementById('loading-text');
    const message = document.getElementById('message');
    const messageText = document.getElementById('message-text');

    function show(text) {
        loading.hidden = true;
        messageText.textContent = text;
        message.hidden = false;
    }

    function fail(text) {
        window.mobrixError = text;
        show(text);
    }

    const noWebGL2 = () => fail(
        'Mobrix needs WebGL2, which this browser does not offer or has turned off. ' +
        'A current Chrome, Firefox, Safari or Edge has it.');

    // A browser without the API is told before the download. One with it may still refuse a
    // context (a blocked GPU): the game asks for its own and reports that through the same message.
    // A trial context here would cost as much as the game's (half a second on a software GPU).
    if (!('WebGL2RenderingContext' in window)) {
        noWebGL2();
        return;
    }

    function commandLine() {
        const query = new URLSearchParams(location.search);
        const args = [];
        for (const name of ['scene', 'scene-file', 'level', 'seed', 'ads', 'autopilot', 'lang']) {
            if (query.has(name)) args.push('--' + name, query.get(name));
        }
        if (query.has('offline')) args.push('--offline');
        return args;
    }

    // The game's reminders may be shown while the page is open once the player allows them; a
    // browser asks only in answer to a touch, so the first one on the canvas asks.
    if ('Notification' in window && Notification.permission === 'default') {
        canvas.addEventListener('pointerdown', () => {
            Notification.requestPermission().catch(() => {});
        }, {once: true});
    }

    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    // iOS Safari zooms on a pinch even with user-scalable=no.
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    canvas.addEventListener('webglcontextlost', (e) => {
        e.preventDefault();
        show('The graphics were lost. Tap to reload; your progress is saved.');
        message.addEventListener('click', () => location.reload(), {once: true});
    });

    // Once the game runs, the service worker (sw.js) copies its files so the next start needs no
    // network; only then, so the copy does not slow the first download. Browsers offer workers
    // only to secure pages (https, or this machine over http).
    function keepForOffline() {
        if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
        navigator.serviceWorker.register('sw.js').catch((e) => console.warn('No offline copy: ' + e));
    }

    const scale = Number(new URLSearchParams(location.search).get('scale'));
    window.Module = {
        arguments: commandLine(),
        canvas,
        mobrixRenderScale: scale > 0 && scale <= 1 ? scale : undefined,
        // The developer log, one console line per log line.
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        // Emscripten reports the download of mobrix.data as "... (done/total)".
        setStatus: (text) => {
            const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
            if (m && Number(m[2]) > 0) {
                loadingText.textContent = 'Loading ' + Math.floor((100 * Number(m[1])) / Number(m[2])) + '%';
            }
        },
        onMobrixFirstFrame: () => {
            window.mobrixFirstFrame = performance.now();
            loading.hidden = true;
            keepForOffline();
        },
        onMobrixNoWebGL2: noWebGL2,
        onMobrixFail: (line) => fail('The game stopped: ' + line),
        // Read by the game at start (Web.cpp).
        mobrixInput: new URLSearchParams(location.search).get('input') ?? undefined,
        mobrixSpeed: Number(new URLSearchParams(location.search).get('speed')) || 1,
        mobrixSights: Number(new URLSearchParams(location.search).get('sights')) || 0,
        // Each first sight as one console line, for the script that shoots them.
        onMobrixSight: (line) => console.log('mobrix sight ' + line),
        onAbort: (what) => fail('The game stopped: ' + what),
    };

    window.mobrix = {
        // What the game recorded: the analytics calls, one object per call, and the reminder schedule.
        analytics: () => (localStorage.getItem('mobrix.analytics') || '').split('\n').filter(Boolean).map((l) => JSON.parse(l)),
        notifications: () => JSON.parse(localStorage.getItem('mobrix.notifications') || 'null'),
        prefs: () => JSON.parse(Module.ccall('mobrix_prefs_json', 'string', ['number'], [Module.mobrixGame])),
        setPref: (key, value) => Module.ccall(
            'mobrix_set_pref', null, ['number', 'string', 'number'], [Module.mobrixGame, key, value]),
        frames: () => Module.ccall('mobrix_world_frames', 'number', ['number'], [Module.mobrixGame]),
        paused: () => Module.ccall('mobrix_paused', 'number', ['number'], [Module.mobrixGame]) === 1,
    };

    const script = document.createElement('script');
    script.src = 'mobrix.js';
    script.onerror = () =>
        fail('The game could not be downloaded (mobrix.js). Check the connection and reload.');
    document.body.appendChild(script);
})();
