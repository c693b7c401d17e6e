// The wallet page: what an address is, in all its forms, or what is wrong
// with it and where. Every verdict, reason and position comes from the
// morbex library; the page only puts them into words. It never writes a
// corrected address: a text with several mistakes can be "corrected" into
// somebody else's valid address, so it shows the characters to compare
// with the address the user was given instead.

const field = document.getElementById('address');
const status = document.getElementById('status');
const result = document.getElementById('result');
const copied = document.getElementById('copied');

let morbex;
try {
  morbex = await import('../index.js');
  await morbex.ready;
} catch (error) {
  status.textContent = `The morbex library did not load: ${error.message}`;
  status.dataset.verdict = 'broken';
  throw error;
}

const { AddressType, DiagnosedForm, ErrorCode, Form, Network } = morbex;

// Labels of the report's members, by their keys; the keys and their order
// are the library's.
const reportLabels = {
  ecashaddr: 'eCash',
  bitcoincashaddr: 'Bitcoin Cash',
  legacy: 'Legacy',
  copay: 'Copay',
  hash: 'Hash',
};

// The forms convert writes, for a token-aware text (which the report
// refuses) and for the token-aware forms of any address.
const formLabels = new Map([
  [Form.ECASH, 'eCash'],
  [Form.BITCOINCASH, 'Bitcoin Cash'],
  [Form.LEGACY, 'Legacy'],
  [Form.COPAY, 'Copay'],
  [Form.HASH, 'Hash'],
  [Form.ECASH_TOKENS, 'eCash, token-aware'],
  [Form.BITCOINCASH_TOKENS, 'Bitcoin Cash, token-aware'],
]);
const plainForms = [Form.ECASH, Form.BITCOINCASH, Form.LEGACY, Form.COPAY, Form.HASH];
const tokenForms = [Form.ECASH_TOKENS, Form.BITCOINCASH_TOKENS];

const networkNames = new Map([
  [Network.MAIN, 'main network'],
  [Network.TEST, 'test network'],
  [Network.REGTEST, 'regression-test network'],
]);

const typeNames = new Map([
  [AddressType.P2KH, 'pays to a public-key hash (P2KH)'],
  [AddressType.P2SH, 'pays to a script hash (P2SH)'],
  [AddressType.TOKEN_P2KH, 'token-aware, pays to a public-key hash'],
  [AddressType.TOKEN_P2SH, 'token-aware, pays to a script hash'],
]);
const tokenTypes = new Set([AddressType.TOKEN_P2KH, AddressType.TOKEN_P2SH]);

const diagnosedNames = new Map([
  [DiagnosedForm.CASHADDR, 'a CashAddr address with its prefix'],
  [DiagnosedForm.CASHADDR_WITHOUT_PREFIX, 'a CashAddr address without a prefix'],
  [DiagnosedForm.BASE58CHECK, 'a legacy (Base58Check) address'],
  [DiagnosedForm.BECH32, 'a Bech32 address'],
]);

function element(name, attributes = {}, ...children) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === 'class') node.className = value;
    else if (key.startsWith('data-')) node.setAttribute(key, value);
    else node[key] = value;
  }
  node.append(...children.filter((child) => child !== null && child !== undefined));
  return node;
}

// The letters and digits each alphabet leaves out: the usual mistakes.
const base32Gaps = ['1', 'b', 'i', 'o'];
const base58Gaps = ['0', 'O', 'I', 'l'];

// A character as the library names it in a detail: the character itself in
// quotes, or its code point ("U+200B") where it cannot be seen.
function characterName(detail) {
  if (detail === ' ') return 'a space';
  return /^U\+[0-9A-F]{4,}$/.test(detail) ? detail : `“${detail}”`;
}

// Why a character is out of an alphabet, with the note on the characters
// it leaves out when it is one of them.
function foreign(detail, alphabet, gaps) {
  const note = gaps.includes(detail) ? ` (it leaves out ${gaps.join(', ')})` : '';
  return `${characterName(detail)} is not a ${alphabet} character${note}`;
}

// The detail of a reason in words, or null where the reason has none.
function detailWords(reason, detail) {
  if (detail === '') return null;
  switch (reason) {
    case ErrorCode.INVALID_ADDRESS_NETWORK:
      return `did you mean ${detail}?`;
    case ErrorCode.INVALID_BASE32:
      return foreign(detail, 'CashAddr', base32Gaps);
    case ErrorCode.INVALID_BASE58_CHARACTER:
      return foreign(detail, 'Base58', base58Gaps);
    case ErrorCode.MIXED_CASE:
      return `${characterName(detail)} is not in the case of the other letters`;
    case ErrorCode.UNKNOWN_ADDRESS_TYPE:
      return `version byte ${detail}, which is neither Bitcoin Cash’s nor eCash’s`;
    case ErrorCode.INVALID_ADDRESS_SIZE:
      return `a hash of ${detail} bytes`;
    case ErrorCode.INVALID_SIZE_INFORMATION:
      return `(${detail})`;
    case ErrorCode.INVALID_ADDRESS_TYPE:
      return `type ${detail}`;
    case ErrorCode.MISSING_PREFIX:
      return `this one needs the prefix “${detail}:” in front`;
    case ErrorCode.VALID_UNDER_OTHER_PREFIX:
      return `“${detail}”`;
    case ErrorCode.PREFIX_OF_NO_NETWORK:
      return `“${detail}” names no Bitcoin Cash or eCash network`;
    case ErrorCode.WHITE_SPACE:
      return characterName(detail);
    case ErrorCode.INVISIBLE_CHARACTER:
      return `${detail}, which cannot be seen`;
    case ErrorCode.OTHER_CHAIN_BECH32:
      return `“${detail}” is another chain’s prefix, not Bitcoin Cash’s or eCash’s`;
    default:
      return detail;
  }
}

// The length in UTF-16 code units of the character at `index`.
function characterLength(text, index) {
  return text.codePointAt(index) > 0xffff ? 2 : 1;
}

// The 1-based place of the character at `index`, counted in characters as a
// reader counts them.
function place(text, index) {
  return [...text.slice(0, index)].length + 1;
}

// The text with the ranges [start, end) marked, ascending and apart.
function marked(text, ranges) {
  const code = element('code');
  let at = 0;
  for (const [start, end] of ranges) {
    code.append(text.slice(at, start), element('mark', {}, text.slice(start, end)));
    at = end;
  }
  code.append(text.slice(at));
  return code;
}

async function copyText(text, label, button) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without the clipboard interface (a page served over plain HTTP to
    // another machine), the selection is copied the old way.
    const range = document.createRange();
    range.selectNodeContents(button.previousElementSibling);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    document.execCommand('copy');
  }
  copied.textContent = `Copied the ${label} form.`;
  button.textContent = 'Copied';
  button.classList.add('done');
  setTimeout(() => {
    button.textContent = 'Copy';
    button.classList.remove('done');
  }, 1500);
}

// One row of copyable forms: the label, the text and its Copy button.
function formList(rows) {
  const list = element('ul', { class: 'forms' });
  for (const { key, label, text } of rows) {
    const button = element('button', { type: 'button', class: 'copy' }, 'Copy');
    button.setAttribute('aria-label', `Copy the ${label} form`);
    button.addEventListener('click', () => copyText(text, label, button));
    list.append(
      element(
        'li',
        { 'data-form': key },
        element('span', { class: 'label' }, label),
        element('code', { class: 'value' }, text),
        button,
      ),
    );
  }
  return list;
}

function converted(text, forms) {
  return forms.map((form) => ({
    key: String(form),
    label: formLabels.get(form),
    text: morbex.convert(text, form),
  }));
}

function describeWords(description) {
  const { form, prefix, currency, upperCase } = description;
  if (form === morbex.TextForm.LEGACY)
    return ['Legacy address', 'Base58Check; Bitcoin Cash and eCash share this form'];
  if (form === morbex.TextForm.COPAY)
    return ['Copay address', 'Base58Check with the version bytes of the Copay wallet'];
  const name = currency === morbex.Currency.ECASH ? 'eCash address' : 'Bitcoin Cash address';
  const how = prefix ? `CashAddr with the prefix “${prefix}”` : 'CashAddr without a prefix';
  return [name, upperCase ? `${how}, in upper case` : how];
}

function showValid(text, description, report) {
  const [name, how] = describeWords(description);
  const token = tokenTypes.has(description.type);
  const network = networkNames.get(description.network);
  const facts = element(
    'ul',
    { class: 'facts' },
    element('li', {}, how),
    element('li', {}, network),
    element('li', {}, typeNames.get(description.type)),
    element('li', {}, `${description.payload.length}-byte hash`),
  );
  status.textContent = `Valid ${token ? 'token-aware ' : ''}${name} on the ${network}.`;
  status.dataset.verdict = 'valid';
  result.className = 'valid';
  if (token) {
    // The report refuses the token-aware types, as the command does; their
    // forms come from convert, the token-aware ones first.
    result.replaceChildren(
      facts,
      element('h2', {}, 'Token-aware forms'),
      formList(converted(text, tokenForms)),
      element('h2', {}, 'Plain forms'),
      element(
        'p',
        { class: 'note' },
        'The same hash without the token signal: wallets send no tokens to these.',
      ),
      formList(converted(text, plainForms)),
    );
  } else {
    result.replaceChildren(
      facts,
      element('h2', {}, 'All forms'),
      formList(
        Object.entries(report).map(([key, value]) => ({
          key,
          label: reportLabels[key] ?? key,
          text: value,
        })),
      ),
      element('h2', {}, 'Token-aware forms'),
      element(
        'p',
        { class: 'note' },
        'For a wallet that holds CashTokens: the same hash, marked as able to receive tokens.',
      ),
      formList(converted(text, tokenForms)),
    );
  }
}

// What the user can do about a text that fails: which characters to
// compare with the address they were given, never what to write instead.
function advice(text, reason, positions, detail) {
  const places = positions.map((p) => place(text, p));
  const which =
    places.length === 1 ? `character ${places[0]}` : `characters ${places.join(' and ')}`;
  if (reason === ErrorCode.VALID_UNDER_OTHER_PREFIX) {
    return (
      `Its checksum belongs to the prefix “${detail}”, not to the one it has: ` +
      'the prefix was most likely changed by hand. ' +
      'Ask for the address again, in the form your wallet takes.'
    );
  }
  if (places.length === 0) {
    return 'No single character can be pointed out: check the whole address, or ask for it again.';
  }
  switch (reason) {
    case ErrorCode.WHITE_SPACE:
    case ErrorCode.INVISIBLE_CHARACTER:
      return (
        `Character ${places[0]}, marked above, is no part of an address: ` +
        'paste the address again without it.'
      );
    case ErrorCode.MISSING_CHARACTER:
      if (places.length === 2) {
        return (
          `A character seems to be missing between ${which}, marked above: ` +
          'compare them with the address you were given.'
        );
      }
      break;
    case ErrorCode.EXTRA_CHARACTER:
      if (places.length === 1) {
        return (
          `${which[0].toUpperCase()}${which.slice(1)}, marked above, seems to be one too many: ` +
          'compare it with the address you were given.'
        );
      }
      break;
  }
  return `Compare ${which}, marked above, with the address you were given.`;
}

function showDiagnosis(text, diagnosis) {
  const { form, reason, positions, detail } = diagnosis;
  const words = detailWords(reason, detail);
  const ranges = positions.map((p) => [p, p + characterLength(text, p)]);
  // The prefix is what is wrong there: it is marked whole.
  const otherPrefix = reason === ErrorCode.VALID_UNDER_OTHER_PREFIX;
  if (otherPrefix) ranges.push([0, text.indexOf(':')]);

  const because = words ? `${morbex.errorText(reason)}: ${words}` : morbex.errorText(reason);
  // A detail that asks ("did you mean ecash?") ends the sentence itself.
  status.textContent = `Not a valid address: ${because}${because.endsWith('?') ? '' : '.'}`;
  status.dataset.verdict = 'invalid';
  result.className = 'invalid';
  const children = [];
  const looks = diagnosedNames.get(form);
  if (looks) children.push(element('p', { class: 'looks' }, `This looks like ${looks}.`));
  children.push(
    element(
      'p',
      { class: 'reason' },
      element('span', { class: 'reason-text' }, morbex.errorText(reason)),
      words ? element('span', { class: 'detail' }, `: ${words}`) : null,
    ),
  );
  if (text.length <= 256) children.push(element('p', { class: 'echo' }, marked(text, ranges)));

  children.push(element('p', { class: 'advice' }, advice(text, reason, positions, detail)));
  result.replaceChildren(...children);
}

function show() {
  const text = field.value;
  copied.textContent = '';
  if (text === '') {
    status.textContent = 'Waiting for an address.';
    status.dataset.verdict = 'empty';
    result.hidden = true;
    result.replaceChildren();
    return;
  }
  try {
    // describe reads the token-aware types too, which the report refuses;
    // a text it cannot read, or one the report cannot write, is diagnosed.
    let description = null;
    let report = null;
    try {
      description = morbex.describe(text);
      if (!tokenTypes.has(description.type)) report = morbex.getAllFormats(text);
    } catch (error) {
      if (!(error instanceof morbex.MorbexError)) throw error;
      description = null;
    }
    if (description) showValid(text, description, report);
    else showDiagnosis(text, morbex.diagnose(text));
  } catch (error) {
    status.textContent = `The library failed: ${error.message}`;
    status.dataset.verdict = 'broken';
    result.replaceChildren();
  }
  result.hidden = result.childElementCount === 0;
}

document.getElementById('check').addEventListener('submit', (event) => event.preventDefault());
field.addEventListener('input', show);
document.getElementById('version').textContent = `morbex ${morbex.version()}`;
field.disabled = false;
field.focus();
show();
