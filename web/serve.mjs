#!/usr/bin/env node
// The static file server for the web build, on this machine only (127.0.0.1): sirv serves the
// files; this script adds the command line, the loopback address and a stricter guard.
//
//   node web/serve.mjs --port 8080 --dir build/web/site   # then open http://127.0.0.1:8080/
//   node web/serve.mjs --port 0                       # any free port; the line below names it
//
// Prints one line once it listens: "serving DIR at http://127.0.0.1:PORT/". GET and HEAD only;
// a path with a ".." segment (encoded or not), a backslash or a NUL, or a link that leads out of
// the served folder is refused with 403; a folder serves its index.html. A path with doubled
// slashes is sent to its single-slash spelling: a redirect to "//name/" would be read by a
// browser as another host. sirv sends each file
// with its MIME type (the wasm as application/wasm, which streaming compilation needs) and reads
// the folder afresh on each request, without caching, so a rebuild shows at the next reload.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import sirv from 'sirv';

function usage(problem) {
    process.stderr.write(`serve.mjs: ${problem}\nusage: node web/serve.mjs [--port N] [--dir FOLDER]\n`);
    process.exit(2);
}

function parseArgs(argv) {
    const options = {port: 8080, dir: 'build/web/site'};
    for (let i = 0; i < argv.length; i += 2) {
        const flag = argv[i];
        const value = argv[i + 1];
        if (flag !== '--port' && flag !== '--dir') usage(`unknown argument '${flag}'`);
        if (value === undefined) usage(`${flag} needs a value`);
        if (flag === '--port') {
            if (!/^\d+$/.test(value) || Number(value) > 65535)
                usage(`--port: '${value}' is not a port number`);
            options.port = Number(value);
        } else {
            options.dir = value;
        }
    }
    return options;
}

const inside = (root, file) => file === root || file.startsWith(root + path.sep);

// The file under `root` that sirv would read for a request path, or null when the path is refused.
// A climbing path is refused outright rather than clamped to the top, and so is a backslash,
// which other systems read as a separator.
function fileFor(root, urlPath) {
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch {
        return null;
    }
    if (decoded.includes('\0') || decoded.includes('\\') || decoded.split('/').includes('..')) return null;
    // sirv decodes with decodeURI, which leaves an encoded "/" as it is.
    return path.join(root, urlPath.includes('%') ? decodeURI(urlPath) : urlPath);
}

function refuse(res, status, text) {
    res.writeHead(
        status, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text)});
    res.end(text);
}

// The real path of `file`, or null when there is nothing there.
function realOrNull(file) {
    try {
        return fs.realpathSync(file);
    } catch {
        return null;
    }
}

export function createServer(folder) {
    const root = fs.realpathSync(path.resolve(folder));
    const files = sirv(root, {
        dev: true,  // no start-up index of the folder: a rebuilt file goes out as it is now
        etag: true,
        extensions: [],  // exactly the file checked below, no guessed ".html"
        setHeaders(res, pathname) {
            res.setHeader('X-Content-Type-Options', 'nosniff');
            // The packed content has no MIME type of its own.
            if (pathname.endsWith('.data')) res.setHeader('Content-Type', 'application/octet-stream');
        },
    });
    return http.createServer((req, res) => {
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.setHeader('Allow', 'GET, HEAD');
            return refuse(res, 405, 'method not allowed\n');
        }
        const url = req.url || '/';
        const cut = url.search(/[?#]/);
        const urlPath = cut < 0 ? url : url.slice(0, cut);
        const query = cut < 0 ? '' : url.slice(cut);
        const file = fileFor(root, urlPath);
        if (!file) return refuse(res, 403, 'forbidden\n');
        if (urlPath.includes('//')) {
            res.writeHead(301, {Location: urlPath.replace(/\/{2,}/g, '/') + query});
            return res.end();
        }
        let real = realOrNull(file);
        if (real && fs.statSync(real).isDirectory()) {
            if (!urlPath.endsWith('/')) {
                res.writeHead(301, {Location: urlPath + '/' + query});
                return res.end();
            }
            req.url = urlPath + 'index.html' + query;
            real = realOrNull(path.join(real, 'index.html'));
        }
        // A link inside the folder may still point out of it; what is missing is sirv's 404.
        if (real && !inside(root, real)) return refuse(res, 403, 'forbidden\n');
        files(req, res);
    });
}

// Listens on the loopback address only; resolves with the listening server.
export function serve(folder, port) {
    const server = createServer(folder);
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
    const options = parseArgs(process.argv.slice(2));
    if (!fs.existsSync(options.dir) || !fs.statSync(options.dir).isDirectory()) {
        usage(`--dir: '${options.dir}' is not a folder (build it first: ./scripts/web.sh)`);
    }
    serve(options.dir, options.port).then(
        (server) => {
            const {port} = server.address();
            process.stdout.write(`serving ${path.resolve(options.dir)} at http://127.0.0.1:${port}/\n`);
            for (const signal of ['SIGINT', 'SIGTERM']) {
                process.on(signal, () => {
                    server.closeAllConnections();
                    server.close(() => process.exit(0));
                });
            }
        },
        (err) => {
            process.stderr.write(`serve.mjs: ${err.message}\n`);
            process.exit(1);
        });
}
