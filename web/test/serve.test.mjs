// web/serve.mjs on a folder made for the test: what the script adds to sirv, which serves the
// files. It listens on 127.0.0.1 only, at the port asked for; nothing outside the folder can be had
// through it, a link leading out included; GET and HEAD only; a folder's index; and a rebuilt file
// goes out as it is now.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {serve} from '../serve.mjs';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '../serve.mjs');

let top;
let site;
let server;
let port;

before(async () => {
    // top/secret.txt lies outside the served folder top/site.
    top = fs.mkdtempSync(path.join(os.tmpdir(), 'mobrix-serve-'));
    site = path.join(top, 'site');
    fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
    fs.mkdirSync(path.join(site, 'out'));
    fs.writeFileSync(path.join(top, 'secret.txt'), 'secret');
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html>');
    fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'sub');
    fs.writeFileSync(path.join(site, 'mobrix.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    fs.writeFileSync(path.join(site, 'mobrix.data'), 'data');
    fs.symlinkSync(path.join(top, 'secret.txt'), path.join(site, 'link-out.txt'));
    fs.symlinkSync(path.join(top, 'secret.txt'), path.join(site, 'out', 'index.html'));
    fs.symlinkSync(path.join(site, 'mobrix.data'), path.join(site, 'link-in.data'));
    server = await serve(site, 0);
    port = server.address().port;
});

after(() => {
    server?.closeAllConnections();
    server?.close();
    fs.rmSync(top, {recursive: true, force: true});
});

// The raw request path goes out as written: no client-side normalising of dots.
function get(rawPath, method = 'GET', at = port) {
    return new Promise((resolve, reject) => {
        const req = http.request({host: '127.0.0.1', port: at, path: rawPath, method, agent: false}, (res) => {
            let body = '';
            res.setEncoding('latin1');
            res.on('data', (chunk) => (body += chunk));
            res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body}));
        });
        req.on('error', reject);
        req.end();
    });
}

// Runs the script; resolves with its exit code and output once it exits or prints its line.
function run(args) {
    return new Promise((resolve) => {
        const child = spawn(process.execPath, [script, ...args], {stdio: ['ignore', 'pipe', 'pipe']});
        let out = '', err = '';
        child.stdout.setEncoding('utf8');
        child.stderr.setEncoding('utf8');
        child.stderr.on('data', (text) => (err += text));
        child.stdout.on('data', (text) => {
            out += text;
            if (out.includes('\n')) resolve({child, out, err});
        });
        child.on('exit', (code) => resolve({code, out, err}));
    });
}

test('it listens on the loopback address only, at the port of the command line', async () => {
    assert.equal(server.address().address, '127.0.0.1');
    const {child, out} = await run(['--port', '0', '--dir', site]);
    assert.ok(child, 'the server exited');
    try {
        const m = /^serving (.+) at http:\/\/127\.0\.0\.1:(\d+)\/\n$/.exec(out);
        assert.ok(m, out);
        assert.equal(m[1], site);
        const res = await get('/', 'GET', Number(m[2]));
        assert.deepEqual([res.status, res.body], [200, '<!doctype html>']);
    } finally {
        child.kill();
    }
});

test('a bad command line ends it with status 2 and says why', async () => {
    const cases = [
        [['--port', 'http'], /--port: 'http' is not a port number/],
        [['--port', '65536'], /is not a port number/],
        [['--port'], /--port needs a value/],
        [['--host', '0.0.0.0'], /unknown argument '--host'/],
        [['--dir', path.join(top, 'missing')], /is not a folder/],
    ];
    for (const [args, why] of cases) {
        const {code, out, err} = await run(args);
        assert.equal(code, 2, args.join(' '));
        assert.equal(out, '');
        assert.match(err, why);
        assert.match(err, /^serve\.mjs: /);
    }
});

test('folders serve their index; the page finds its wasm and data', async () => {
    const cases = [
        ['/', 200, '<!doctype html>'],
        ['/index.html?scene=3', 200, '<!doctype html>'],
        ['/?scene=3', 200, '<!doctype html>'],
        ['/sub/', 200, 'sub'],
        ['/sub', 301, ''],
        ['/link-in.data', 200, 'data'],
        ['/missing.js', 404, ''],
    ];
    for (const [url, status, body] of cases) {
        const res = await get(url);
        assert.deepEqual([res.status, res.body], [status, body], url);
    }
    assert.equal((await get('/sub?x=1')).headers.location, '/sub/?x=1');
    // A doubled slash goes to the single-slash path on this host: "//sub/" would be another host.
    const doubled = [['//sub', '/sub'], ['//sub/', '/sub/'], ['///index.html?scene=3', '/index.html?scene=3'],
                     ['/sub//index.html', '/sub/index.html']];
    for (const [url, location] of doubled) {
        const res = await get(url);
        assert.deepEqual([res.status, res.headers.location], [301, location], url);
    }
    const types = [['/mobrix.wasm', 'application/wasm'], ['/mobrix.data', 'application/octet-stream']];
    for (const [url, type] of types) {
        const res = await get(url);
        assert.equal(res.headers['content-type'], type, url);
        assert.equal(res.headers['x-content-type-options'], 'nosniff', url);
    }
});

test('nothing outside the folder is served, however the path is spelled', async () => {
    const cases = [
        '/../secret.txt',
        '/sub/../../secret.txt',
        '/%2e%2e/secret.txt',
        '/%2E%2E%2Fsecret.txt',
        '/sub/..%2f..%2fsecret.txt',
        '/..%5csecret.txt',
        '/link-out.txt',
        '/out/',
        '/%00index.html',
        '/%zz',
    ];
    for (const url of cases) {
        const res = await get(url);
        assert.equal(res.status, 403, url);
        assert.ok(!res.body.includes('secret'), url);
    }
});

test('only GET and HEAD are answered', async () => {
    const head = await get('/', 'HEAD');
    assert.deepEqual([head.status, head.body], [200, '']);
    assert.equal((await get('/', 'POST')).status, 405);
    assert.equal((await get('/index.html', 'PUT')).status, 405);
});

test('a file made or rebuilt after the start goes out as it is now', async () => {
    const file = path.join(site, 'fresh.js');
    fs.writeFileSync(file, 'var a;');
    assert.equal((await get('/fresh.js')).body, 'var a;');
    fs.writeFileSync(file, 'var rebuilt, longer;');
    const res = await get('/fresh.js');
    assert.equal(res.body, 'var rebuilt, longer;');
    assert.equal(res.headers['content-length'], '20');
    assert.equal(res.headers['cache-control'], 'no-cache');
});
