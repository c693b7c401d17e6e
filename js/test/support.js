// What the tests of the package run against: the morbex command named by
// MORBEX_COMMAND (else `morbex` on PATH), whose report the package must
// agree with, and the native C library through the Python package
// (python/morbex, with MORBEX_LIBRARY naming libmorbex.so), whose
// diagnoses it must give.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

export const source = fileURLToPath(new URL('../..', import.meta.url));

function bytesOf(text) {
  return typeof text === 'string' ? new TextEncoder().encode(text) : text;
}

function run(program, args, input) {
  const result = spawnSync(program, args, { input, maxBuffer: 1 << 28 });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    throw new Error(`${program} exited with ${result.status}: ${result.stderr}`);
  }
  return result;
}

// xargs -0 passes each text as one argument, bytes as they are (a string
// argument of Node's would be UTF-8).
function runCommand(texts) {
  const command = process.env.MORBEX_COMMAND || 'morbex';
  const input = Buffer.concat(texts.flatMap((t) => [Buffer.from(bytesOf(t)), Buffer.from([0])]));
  return run('xargs', ['-0', '-x', '-s', String(1 << 20), command, '--'], input);
}

/**
 * The command's report on `texts`: the records of those it converts, by
 * their text as a string (latin1 of the bytes), and the message of each
 * that it refuses (one run per refused text).
 */
export function commandReport(texts) {
  const report = JSON.parse(runCommand(texts).stdout.toString('utf8'));
  const records = new Map();
  const messages = new Map();
  for (const text of texts) {
    const key = Buffer.from(bytesOf(text)).toString('utf8');
    if (Object.hasOwn(report, key) && Buffer.from(key, 'utf8').equals(Buffer.from(bytesOf(text)))) {
      records.set(text, report[key]);
      continue;
    }
    // unable to decode address "TEXT": MESSAGE, or unable to convert ...
    const line = runCommand([text]).stderr.toString('latin1').replace(/\n$/, '');
    messages.set(text, line.slice(line.lastIndexOf('": ') + 3));
  }
  return { records, messages };
}

/** The native library's diagnosis of each of `texts` (byte offsets), through the Python package. */
export function nativeDiagnoses(texts) {
  const script = `
import json, sys, morbex
for line in sys.stdin:
    d = morbex.diagnose(bytes.fromhex(line.strip()))
    print(json.dumps({"form": int(d.form), "reason": None if d.reason is None else int(d.reason),
                      "positions": list(d.positions), "detail": d.detail}))
`;
  const input = texts.map((t) => Buffer.from(bytesOf(t)).toString('hex')).join('\n') + '\n';
  const env = { ...process.env, PYTHONPATH: `${source}/python`, PYTHONDONTWRITEBYTECODE: '1' };
  const result = spawnSync('python3', ['-c', script], { input, env, maxBuffer: 1 << 28 });
  if (result.status !== 0) throw new Error(`python3: ${result.stderr}`);
  return result.stdout.toString('utf8').trim().split('\n').map((line) => JSON.parse(line));
}
