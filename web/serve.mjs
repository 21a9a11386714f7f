#!/usr/bin/env node
// A small static file server for the web build, on this machine only (127.0.0.1); no dependencies.
//
//   node web/serve.mjs --port 8080 --dir build/web    # then open http://127.0.0.1:8080/
//   node web/serve.mjs --port 0                       # any free port; the line below names it
//
// Prints one line once it listens: "serving DIR at http://127.0.0.1:PORT/". GET and HEAD only;
// a path with a ".." segment (encoded or not), a backslash, or a link that leads out of the served
// folder is refused with 403; a folder serves its index.html. Every file goes out with its MIME type (the
// wasm as application/wasm, which streaming compilation needs) and without caching, so a rebuild shows at the
// next reload.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
    '.ttf': 'font/ttf',
    '.webmanifest': 'application/manifest+json',
};

function usage(problem) {
    process.stderr.write(`serve.mjs: ${problem}\nusage: node web/serve.mjs [--port N] [--dir FOLDER]\n`);
    process.exit(2);
}

function parseArgs(argv) {
    const options = {port: 8080, dir: 'build/web'};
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

// The file under `root` that a request path names, or null when it would lie outside.
export function resolveUnder(root, urlPath) {
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch {
        return null;
    }
    // A climbing path is refused outright rather than clamped to the top, and so is a backslash,
    // which other systems read as a separator.
    if (decoded.includes('\0') || decoded.includes('\\')) return null;
    if (decoded.split('/').includes('..')) return null;
    const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
    return file === root || file.startsWith(root + path.sep) ? file : null;
}

function send(res, status, text) {
    res.writeHead(
        status, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text)});
    res.end(text);
}

export function createServer(folder) {
    const root = fs.realpathSync(path.resolve(folder));
    return http.createServer((req, res) => {
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.setHeader('Allow', 'GET, HEAD');
            send(res, 405, 'method not allowed\n');
            return;
        }
        const urlPath = (req.url || '/').split(/[?#]/, 1)[0];
        const file = resolveUnder(root, urlPath);
        if (!file) return send(res, 403, 'forbidden\n');
        fs.realpath(file, (err, real) => {
            if (err) return send(res, 404, 'not found\n');
            // A link inside the folder may still point out of it.
            if (real !== root && !real.startsWith(root + path.sep)) return send(res, 403, 'forbidden\n');
            fs.stat(real, (statErr, stat) => {
                if (statErr) return send(res, 404, 'not found\n');
                if (stat.isDirectory()) {
                    if (!urlPath.endsWith('/')) {
                        res.writeHead(301, {Location: urlPath + '/'});
                        res.end();
                        return;
                    }
                    real = path.join(real, 'index.html');
                }
                fs.stat(real, (indexErr, info) => {
                    if (indexErr || !info.isFile()) return send(res, 404, 'not found\n');
                    res.writeHead(200, {
                        'Content-Type':
                            kTypes[path.extname(real).toLowerCase()] || 'application/octet-stream',
                        'Content-Length': info.size,
                        'Cache-Control': 'no-cache',
                        'X-Content-Type-Options': 'nosniff',
                    });
                    if (req.method === 'HEAD') return res.end();
                    const stream = fs.createReadStream(real);
                    stream.on('error', () => res.destroy());
                    stream.pipe(res);
                });
            });
        });
    });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
    const options = parseArgs(process.argv.slice(2));
    if (!fs.existsSync(options.dir) || !fs.statSync(options.dir).isDirectory()) {
        usage(`--dir: '${options.dir}' is not a folder (build it first: ./scripts/web.sh)`);
    }
    const server = createServer(options.dir);
    server.on('error', (err) => {
        process.stderr.write(`serve.mjs: ${err.message}\n`);
        process.exit(1);
    });
    server.listen(options.port, '127.0.0.1', () => {
        const {port} = server.address();
        process.stdout.write(`serving ${path.resolve(options.dir)} at http://127.0.0.1:${port}/\n`);
    });
    for (const signal of ['SIGINT', 'SIGTERM']) {
        process.on(signal, () => {
            server.closeAllConnections();
            server.close(() => process.exit(0));
        });
    }
}
