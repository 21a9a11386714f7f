// What the scripts that drive the page in Chromium share (the browser tests, web/pagefps.mjs,
// web/sights.mjs): finding a program on the PATH and serving a built site on a free port.
//
//   const chromiumPath = findOnPath('chromium');          // null when it is not installed
//   const {child, origin} = await startServer(site);      // origin: 'http://127.0.0.1:PORT/'
//   ...
//   child.kill();
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The first executable file of that name in a folder of the PATH, or null.
export function findOnPath(name) {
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

// Starts web/serve.mjs on a free port over `site` and resolves with the child and its address.
export function startServer(site) {
    return new Promise((resolve, reject) => {
        const child = spawn(process.execPath, [path.join(here, 'serve.mjs'), '--port', '0', '--dir', site],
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
