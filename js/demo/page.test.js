// The wallet page in a real browser: Debian's chromium driven by
// playwright-core (which starts the system's browser and downloads
// nothing), the page served from the package's folder by a small static
// server of the test, as any static server would serve it.
//
//     node --test demo/page.test.js        (in js/, after the module is built)
//
// CHROMIUM names the browser when it is not `chromium` on the PATH. The
// test saves demo/screenshot.png, the page as it shows two located typos.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const demo = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(demo);

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Files under `root`, with the types a static server gives them.
function serve(request, response) {
  const { pathname } = new URL(request.url, 'http://localhost');
  let file = path.join(root, decodeURIComponent(pathname));
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  if (pathname.endsWith('/')) file = path.join(file, 'index.html');
  readFile(file).then(
    (body) => {
      const type = contentTypes[path.extname(file)] ?? 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type }).end(body);
    },
    () => response.writeHead(404).end(),
  );
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

let server;
let browser;
let page;
const pageErrors = [];

before(async () => {
  server = createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  browser = await chromium.launch({ executablePath: findChromium() });
  const context = await browser.newContext({
    viewport: { width: 900, height: 720 },
    colorScheme: 'light',
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/demo/`);
  await page.getByLabel('Address', { exact: true }).waitFor({ state: 'visible' });
  await page.waitForFunction(() => !document.getElementById('address').disabled);
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Types `text` into the empty field, key by key, as a user would.
async function type(text) {
  const field = page.getByLabel('Address', { exact: true });
  await field.fill('');
  await field.pressSequentially(text);
}

// The marks of the echoed text: [offset in UTF-16 code units, text].
function marks() {
  return page.$$eval('.echo mark', (nodes) =>
    nodes.map((mark) => {
      let offset = 0;
      for (let node = mark.previousSibling; node; node = node.previousSibling)
        offset += node.textContent.length;
      return [offset, mark.textContent];
    }),
  );
}

// The rows of the nth list of forms: [label, text].
function rows(n) {
  return page.locator('.forms').nth(n).locator('li').evaluateAll((items) =>
    items.map((item) => [
      item.querySelector('.label').textContent,
      item.querySelector('.value').textContent,
    ]),
  );
}

test('the page loads the module and waits for an address', async () => {
  assert.equal(await page.locator('#status').textContent(), 'Waiting for an address.');
  assert.equal(await page.locator('#status').getAttribute('aria-live'), 'polite');
  assert.equal(await page.locator('#result').isHidden(), true);
  assert.match(await page.locator('#version').textContent(), /^morbex \d+\.\d+\.\d+/);
});

test('a valid address: its form and network, its five forms, its token-aware forms', async () => {
  await type('ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2');
  assert.equal(
    await page.locator('#status').textContent(),
    'Valid eCash address on the main network.',
  );
  assert.deepEqual(await page.locator('.facts li').allTextContents(), [
    'CashAddr with the prefix “ecash”',
    'main network',
    'pays to a public-key hash (P2KH)',
    '20-byte hash',
  ]);
  // The command's report on the same address.
  assert.deepEqual(await rows(0), [
    ['eCash', 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2'],
    ['Bitcoin Cash', 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a'],
    ['Legacy', '1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu'],
    ['Copay', 'CTH8H8Zj6DSnXFBKQeDG28ogAS92iS16Bp'],
    ['Hash', '0x76A04053BDA0A88BDA5177B86A15C3B29F559873'],
  ]);
  assert.deepEqual(await rows(1), [
    ['eCash, token-aware', 'ecash:zpm2qsznhks23z7629mms6s4cwef74vcwv6ddac6re'],
    ['Bitcoin Cash, token-aware', 'bitcoincash:zpm2qsznhks23z7629mms6s4cwef74vcwvrqekrq9w'],
  ]);
});

test('a token-aware address: its token-aware forms first, then the plain ones', async () => {
  // The report refuses the token-aware types, as the command does.
  await type('ecash:zpm2qsznhks23z7629mms6s4cwef74vcwv6ddac6re');
  assert.equal(
    await page.locator('#status').textContent(),
    'Valid token-aware eCash address on the main network.',
  );
  assert.equal(
    await page.locator('.facts li').nth(2).textContent(),
    'token-aware, pays to a public-key hash',
  );
  assert.deepEqual(await rows(0), [
    ['eCash, token-aware', 'ecash:zpm2qsznhks23z7629mms6s4cwef74vcwv6ddac6re'],
    ['Bitcoin Cash, token-aware', 'bitcoincash:zpm2qsznhks23z7629mms6s4cwef74vcwvrqekrq9w'],
  ]);
  assert.deepEqual(await rows(1), [
    ['eCash', 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2'],
    ['Bitcoin Cash', 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a'],
    ['Legacy', '1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu'],
    ['Copay', 'CTH8H8Zj6DSnXFBKQeDG28ogAS92iS16Bp'],
    ['Hash', '0x76A04053BDA0A88BDA5177B86A15C3B29F559873'],
  ]);
});

test('each form is copied from the keyboard', async () => {
  await type('ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2');
  // From the field, Tab reaches the first Copy button.
  await page.getByLabel('Address', { exact: true }).focus();
  await page.keyboard.press('Tab');
  assert.equal(
    await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
    'Copy the eCash form',
  );
  await page.getByRole('button', { name: 'Copy the Legacy form' }).focus();
  await page.keyboard.press('Enter');
  await page.locator('#copied').getByText('Copied the Legacy form.').waitFor();
  assert.equal(
    await page.evaluate(() => navigator.clipboard.readText()),
    '1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu',
  );
});

// Texts that fail: the reason in words, the characters marked, and never
// the address the text was made from (`original`) anywhere on the page.
const failures = [
  {
    name: 'one mistyped character',
    text: 'qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q',
    original: 'qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a',
    looks: 'This looks like a CashAddr address without a prefix.',
    reason: 'checksum verification failed',
    marks: [[41, 'q']],
    advice: 'Compare character 42, marked above, with the address you were given.',
  },
  {
    name: 'two mistyped characters',
    text: 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q',
    original: 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a',
    looks: 'This looks like a CashAddr address with its prefix.',
    reason: 'checksum verification failed',
    marks: [
      [50, 'q'],
      [53, 'q'],
    ],
    advice: 'Compare characters 51 and 54, marked above, with the address you were given.',
    screenshot: true,
  },
  {
    name: 'a Base58 text with 0',
    text: '1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu',
    original: '1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu',
    looks: 'This looks like a legacy (Base58Check) address.',
    reason: 'invalid base58 character',
    detail: ': “0” is not a Base58 character (it leaves out 0, O, I, l)',
    marks: [[31, '0']],
    advice: 'Compare character 32, marked above, with the address you were given.',
  },
  {
    name: "a text under the other currency's prefix",
    text: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a',
    original: 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a',
    looks: 'This looks like a CashAddr address with its prefix.',
    reason: 'address is valid under another prefix',
    detail: ': “bitcoincash”',
    marks: [[0, 'ecash']],
    advice:
      'Its checksum belongs to the prefix “bitcoincash”, not to the one it has: ' +
      'the prefix was most likely changed by hand. ' +
      'Ask for the address again, in the form your wallet takes.',
  },
  {
    name: 'a missing character',
    text: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rku2',
    original: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2',
    looks: 'This looks like a CashAddr address with its prefix.',
    reason: 'address is missing a character',
    marks: [
      [44, 'k'],
      [45, 'u'],
    ],
    advice:
      'A character seems to be missing between characters 45 and 46, marked above: ' +
      'compare them with the address you were given.',
  },
  {
    name: 'a space after the address',
    text: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2 ',
    original: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2',
    looks: 'This looks like a CashAddr address with its prefix.',
    reason: 'address contains white space',
    detail: ': a space',
    marks: [[48, ' ']],
    advice:
      'Character 49, marked above, is no part of an address: paste the address again without it.',
  },
  {
    name: 'a misspelt prefix',
    text: 'ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2',
    original: 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2',
    looks: 'This looks like a CashAddr address with its prefix.',
    reason: 'invalid address network',
    detail: ': did you mean ecash?',
    marks: [],
    advice:
      'No single character can be pointed out: check the whole address, or ask for it again.',
  },
];

for (const failure of failures) {
  test(`a text that fails: ${failure.name}`, async () => {
    await type(failure.text);
    const detail = failure.detail ?? '';
    const verdict = `Not a valid address: ${failure.reason}${detail}`;
    assert.equal(
      await page.locator('#status').textContent(),
      verdict.endsWith('?') ? verdict : `${verdict}.`,
    );
    assert.equal(await page.locator('.looks').textContent(), failure.looks);
    assert.equal(await page.locator('.reason-text').textContent(), failure.reason);
    assert.equal(await page.locator('.reason').textContent(), failure.reason + detail);
    // The text as typed, with the characters at fault marked.
    assert.equal(await page.locator('.echo').textContent(), failure.text);
    assert.deepEqual(await marks(), failure.marks);
    assert.equal(await page.locator('.advice').textContent(), failure.advice);
    assert.equal(await page.locator('.forms').count(), 0);
    // The text as typed may hold the address, as with a space after it.
    const shown = (await page.locator('body').innerText()).replaceAll(failure.text, '');
    assert.equal(shown.includes(failure.original), false, 'the page shows a corrected address');
    if (failure.screenshot) {
      await page.screenshot({ path: path.join(demo, 'screenshot.png'), fullPage: true });
    }
  });
}

test('an emptied field clears the result', async () => {
  await page.getByLabel('Address', { exact: true }).fill('');
  assert.equal(await page.locator('#status').textContent(), 'Waiting for an address.');
  assert.equal(await page.locator('#result').isHidden(), true);
  assert.deepEqual(pageErrors, []);
});
