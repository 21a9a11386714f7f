// web/serve.mjs on a folder made for the test: what it serves, with which type, and that nothing
// outside the folder can be had through it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {createServer} from '../serve.mjs';

let top;
let server;
let port;

before(async () => {
    // top/secret.txt lies outside the served folder top/site.
    top = fs.mkdtempSync(path.join(os.tmpdir(), 'mobrix-serve-'));
    const site = path.join(top, 'site');
    fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
    fs.writeFileSync(path.join(top, 'secret.txt'), 'secret');
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html>');
    fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'sub');
    fs.writeFileSync(path.join(site, 'mobrix.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    fs.writeFileSync(path.join(site, 'mobrix.js'), 'var Module;');
    fs.writeFileSync(path.join(site, 'mobrix.data'), 'data');
    fs.writeFileSync(path.join(site, 'mobrix.css'), 'body{}');
    fs.symlinkSync(path.join(top, 'secret.txt'), path.join(site, 'link-out.txt'));
    server = createServer(site);
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    port = server.address().port;
});

after(() => {
    server?.closeAllConnections();
    server?.close();
    fs.rmSync(top, {recursive: true, force: true});
});

// The raw request path goes out as written: no client-side normalising of dots.
function get(rawPath, method = 'GET') {
    return new Promise((resolve, reject) => {
        const req = http.request({host: '127.0.0.1', port, path: rawPath, method}, (res) => {
            let body = '';
            res.setEncoding('latin1');
            res.on('data', (chunk) => (body += chunk));
            res.on('end', () => resolve({status: res.statusCode, type: res.headers['content-type'], body}));
        });
        req.on('error', reject);
        req.end();
    });
}

test('files go out with their types; folders with their index', async () => {
    const cases = [
        ['/', 200, 'text/html; charset=utf-8', '<!doctype html>'],
        ['/index.html', 200, 'text/html; charset=utf-8', '<!doctype html>'],
        ['/index.html?scene=3', 200, 'text/html; charset=utf-8', '<!doctype html>'],
        ['/mobrix.wasm', 200, 'application/wasm', '\0asm'],
        ['/mobrix.js', 200, 'text/javascript; charset=utf-8', 'var Module;'],
        ['/mobrix.data', 200, 'application/octet-stream', 'data'],
        ['/mobrix.css', 200, 'text/css; charset=utf-8', 'body{}'],
        ['/sub/', 200, 'text/html; charset=utf-8', 'sub'],
        ['/sub', 301, undefined, ''],
        ['/missing.js', 404, 'text/plain; charset=utf-8', 'not found\n'],
    ];
    for (const [url, status, type, body] of cases) {
        const res = await get(url);
        assert.deepEqual([res.status, res.type, res.body], [status, type, body], url);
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
    assert.equal((await get('/', 'HEAD')).status, 200);
    assert.equal((await get('/', 'HEAD')).body, '');
    assert.equal((await get('/', 'POST')).status, 405);
    assert.equal((await get('/index.html', 'PUT')).status, 405);
});
