// Writes the golden pictures of the blur-hash provider's tests with the npm
// "blurhash" decoder (pinned in deps/): one binary PPM per line of cases.txt
// ("<name> <hash> <width> <height>"). Run once from the top of the tree:
//   node tests/data/blurhash/make_golden.js
const path = require('path');
const fs = require('fs');
const { decode } = require(path.join(__dirname, '../../../deps/node_modules/blurhash'));

for (const line of fs.readFileSync(path.join(__dirname, 'cases.txt'), 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const [name, hash, w, h] = line.trim().split(/\s+/);
  const rgba = decode(hash, Number(w), Number(h));
  const rgb = Buffer.alloc(Number(w) * Number(h) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
  }
  fs.writeFileSync(path.join(__dirname, `${name}.ppm`),
                   Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`), rgb]));
}
