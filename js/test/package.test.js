// The packed package as a user gets it: npm pack, then npm install of the
// tarball, offline, into an empty project; a program and the TypeScript
// consumer against the installed copy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('..', import.meta.url));
const pkg = JSON.parse(readFileSync(join(here, 'package.json'), 'utf8'));
const work = mkdtempSync(join(tmpdir(), 'morbex-package-'));
after(() => rmSync(work, { recursive: true, force: true }));

const npm = (args, cwd) =>
  execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], {
    cwd, encoding: 'utf8', env: { ...process.env, npm_config_cache: join(work, 'cache') },
  });

test('npm pack, then npm install --offline of the tarball into an empty project', () => {
  const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', work], here));
  const tarball = join(work, packed.filename);
  assert.equal(packed.filename, `morbex-${pkg.version}.tgz`);
  const files = packed.files.map((f) => f.path).sort();
  for (const file of ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'morbex.wasm', 'package.json',
    'licenses/SOURCES', 'licenses/nettle-LGPL-3.0', 'licenses/nettle-GPL-2.0', 'licenses/utf8proc-LICENSE.md']) {
    assert.ok(files.includes(file), `${file} is packed`);
  }
  assert.ok(!files.some((f) => f.startsWith('test/') || f.startsWith('node_modules/')), files.join(' '));
  const size = statSync(tarball).size;
  const wasm = statSync(join(here, 'morbex.wasm')).size;
  console.log(`# morbex.wasm ${wasm} bytes, ${packed.filename} ${size} bytes`);
  assert.ok(size <= 1 << 20, `the tarball is ${size} bytes`);

  const app = join(work, 'app');
  execFileSync('mkdir', [app]);
  writeFileSync(join(app, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
  npm(['install', '--offline', tarball], app);
  const installed = JSON.parse(readFileSync(join(app, 'node_modules/morbex/package.json'), 'utf8'));
  assert.equal(installed.version, pkg.version);
  assert.deepEqual(installed.dependencies ?? {}, {});

  writeFileSync(join(app, 'main.js'), `
import { getAllFormats, diagnose, version, ready } from 'morbex';
await ready;
const report = getAllFormats('16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu');
console.log(JSON.stringify({ version: version(), ecash: report.ecashaddr,
  positions: diagnose('bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q').positions }));
`);
  const out = JSON.parse(execFileSync(process.execPath, ['main.js'], { cwd: app, encoding: 'utf8' }));
  assert.deepEqual(out, { version: pkg.version, ecash: 'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se',
    positions: [50, 53] });

  // The consumer of the types, against the installed copy.
  copyFileSync(join(here, 'test/types/consumer.ts'), join(app, 'consumer.ts'));
  writeFileSync(join(app, 'tsconfig.json'), readFileSync(join(here, 'test/types/tsconfig.json')));
  execFileSync(process.execPath, [join(here, 'node_modules/typescript/bin/tsc'), '--strict', '--noEmit', '-p', app],
    { encoding: 'utf8' });
});
