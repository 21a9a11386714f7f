// A PNG decoder for screenshots, with node's zlib and nothing else.
//
//   const image = decodePng(await page.screenshot());
//   const [r, g, b] = image.pixel(x, y);       // from the top left
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

// An 8-bit RGB or RGBA PNG, not interlaced (what Chromium's screenshots are), as RGBA rows.
export function decodePng(png) {
    assert.equal(png.toString('latin1', 1, 4), 'PNG');
    let width = 0, height = 0, channels = 0;
    const idat = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        const type = png.toString('latin1', at + 4, at + 8);
        const data = png.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            assert.equal(data[8], 8, '8-bit channels');
            channels = {2: 3, 6: 4}[data[9]];
            assert.ok(channels, `colour type ${data[9]}`);
            assert.equal(data[12], 0, 'not interlaced');
        } else if (type === 'IDAT') {
            idat.push(data);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? rows[y * stride + x - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
            let v = line[x];
            if (filter === 1)
                v += a;
            else if (filter === 2)
                v += b;
            else if (filter === 3)
                v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            rows[y * stride + x] = v & 255;
        }
    }
    const pixel = (x, y) => {
        const i = y * stride + x * channels;
        return [rows[i], rows[i + 1], rows[i + 2]];
    };
    return {width, height, pixel};
}
