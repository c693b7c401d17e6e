// A program written against the package's types: tsc --strict --noEmit
// must accept it (npm run typecheck), and the lines marked @ts-expect-error
// must be refused.
import {
  AddressType,
  type CashAddr,
  Currency,
  type Description,
  DiagnosedForm,
  type Diagnosis,
  ErrorCode,
  Form,
  type Formats,
  MorbexError,
  Network,
  type Text,
  TextForm,
  convert,
  decodeAnyPrefix,
  describe,
  diagnose,
  electrumScriptHash,
  encode,
  encodeWithPrefix,
  errorText,
  fromLockingBytecode,
  getAllFormats,
  getAllFormatsMany,
  isValid,
  lockingBytecode,
  payloadHex,
  ready,
  version,
} from 'morbex';

await ready;
const text: Text = 'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se';
const bytes: Text = new TextEncoder().encode(text);

const formats: Formats = getAllFormats(text);
const keys: Array<keyof Formats> = ['ecashaddr', 'bitcoincashaddr', 'legacy', 'copay', 'hash'];
const legacy: string = formats.legacy;
for (const result of getAllFormatsMany([text, bytes, 'hello'])) {
  if (result instanceof MorbexError) {
    const code: ErrorCode = result.code;
    const message: string = result.message;
    void [code, message];
  } else {
    const ecash: string = result.ecashaddr;
    void ecash;
  }
}

const d: Description = describe(bytes);
const form: TextForm = d.form;
const currency: Currency | null = d.currency;
const prefix: string | null = d.prefix;
const payload: Uint8Array = d.payload;
const network: Network = d.network;
const type: AddressType = d.type;
const upper: boolean = d.upperCase;

const valid: boolean = isValid(text);
const converted: string = convert(text, Form.ECASH_TOKENS);
const hex: string = payloadHex(text);
const bytecode: Uint8Array = lockingBytecode(text);
const back: string = fromLockingBytecode(bytecode, Network.TEST, Form.LEGACY);
const fromDefaults: string = fromLockingBytecode(bytecode);
const scriptHash: string = electrumScriptHash(text);
const encoded: string = encode(AddressType.P2SH, payload, Network.REGTEST, Form.BITCOINCASH);
const withPrefix: string = encodeWithPrefix('etoken', 15, payload);
const parts: CashAddr = decodeAnyPrefix(withPrefix);
const partType: number = parts.type;

const diagnosis: Diagnosis = diagnose('1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu');
const diagnosed: DiagnosedForm = diagnosis.form;
const reason: ErrorCode | null = diagnosis.reason;
const positions: number[] = diagnosis.positions;
const reasonText: string = reason === null ? 'valid' : errorText(reason);
const isChecksum: boolean = reason === ErrorCode.CHECKSUM_FAILED;
const v: string = version();

try {
  convert('1Wh4bh', Form.ECASH);
} catch (e) {
  if (e instanceof MorbexError && e.code === ErrorCode.INVALID_ADDRESS_SIZE) {
    const named: 'MorbexError' = e.name;
    void named;
  }
}

// @ts-expect-error: a number is no text
isValid(12);
// @ts-expect-error: a form is one of Form's numbers
convert(text, 9);
// @ts-expect-error: the constants are read-only
Form.ECASH = 1;
// @ts-expect-error: a payload is a Uint8Array
encode(AddressType.P2KH, [1, 2, 3]);
// @ts-expect-error: records have no other members
void formats.cashaddr;

void [keys, legacy, form, currency, prefix, network, type, upper, valid, converted, hex, back,
  fromDefaults, scriptHash, encoded, partType, diagnosed, positions, reasonText, isChecksum, v];
