// Types of the morbex package (index.js): Bitcoin Cash and eCash addresses
// through the morbex C library compiled to WebAssembly.

/** A text: a string (read as its UTF-8) or its bytes exactly, which need not be UTF-8. */
export type Text = string | Uint8Array;

/** The error codes of the library (MORBEX_ERROR_...). */
export declare const ErrorCode: Readonly<{
  UNABLE_TO_DECODE_ADDRESS: 1;
  UNKNOWN_ADDRESS_TYPE: 2;
  INVALID_ADDRESS_NETWORK: 3;
  INVALID_ADDRESS_TYPE: 4;
  INVALID_ADDRESS_SIZE: 5;
  NO_VIABLE_PREFIX: 6;
  MIXED_CASE: 7;
  INVALID_BASE32: 8;
  INVALID_BYTE: 9;
  CHECKSUM_FAILED: 10;
  INSUFFICIENT_PACKED_DATA: 11;
  NON_ZERO_PADDING: 12;
  INVALID_SIZE_INFORMATION: 13;
  INSUFFICIENT_DECODED_DATA: 14;
  EMPTY_BASE58_INPUT: 15;
  INVALID_BASE58_CHARACTER: 16;
  NO_LOCKING_BYTECODE: 17;
  UNSUPPORTED_LOCKING_BYTECODE: 18;
  BUFFER_TOO_SMALL: 19;
  OUT_OF_MEMORY: 20;
  INVALID_ARGUMENT: 21;
  TEXT_TOO_LONG: 22;
  INVALID_PREFIX: 23;
  MISSING_CHARACTER: 24;
  EXTRA_CHARACTER: 25;
  INVALID_LENGTH: 26;
  OTHER_CHAIN_BECH32: 27;
  MISSING_PREFIX: 28;
  EMPTY_ADDRESS: 29;
  VALID_UNDER_OTHER_PREFIX: 30;
  PREFIX_OF_NO_NETWORK: 31;
  WHITE_SPACE: 32;
  INVISIBLE_CHARACTER: 33;
}>;
export type ErrorCode = (typeof ErrorCode)[keyof typeof ErrorCode];

/** The forms that convert, encode and fromLockingBytecode write (MORBEX_FORM_...). */
export declare const Form: Readonly<{
  ECASH: 0;
  BITCOINCASH: 1;
  LEGACY: 2;
  COPAY: 3;
  HASH: 4;
  ECASH_TOKENS: 5;
  BITCOINCASH_TOKENS: 6;
}>;
export type Form = (typeof Form)[keyof typeof Form];

/** The networks (MORBEX_NETWORK_...). */
export declare const Network: Readonly<{ MAIN: 0; TEST: 1; REGTEST: 2 }>;
export type Network = (typeof Network)[keyof typeof Network];

/** How a text is written (MORBEX_TEXT_...). */
export declare const TextForm: Readonly<{ CASHADDR: 0; LEGACY: 1; COPAY: 2 }>;
export type TextForm = (typeof TextForm)[keyof typeof TextForm];

/** The currency a CashAddr prefix names (MORBEX_CURRENCY_...). */
export declare const Currency: Readonly<{ BITCOINCASH: 1; ECASH: 2 }>;
export type Currency = (typeof Currency)[keyof typeof Currency];

/** CashAddr type numbers (MORBEX_TYPE_...). */
export declare const AddressType: Readonly<{ P2KH: 0; P2SH: 1; TOKEN_P2KH: 2; TOKEN_P2SH: 3 }>;
export type AddressType = (typeof AddressType)[keyof typeof AddressType];

/** The text form that diagnose finds a text most resembles (MORBEX_DIAGNOSED_...). */
export declare const DiagnosedForm: Readonly<{
  UNKNOWN: 0;
  CASHADDR: 1;
  CASHADDR_WITHOUT_PREFIX: 2;
  BASE58CHECK: 3;
  BECH32: 4;
}>;
export type DiagnosedForm = (typeof DiagnosedForm)[keyof typeof DiagnosedForm];

/** A failure of the library: `code` and the library's exact message. */
export declare class MorbexError extends Error {
  constructor(code: ErrorCode, message: string, options?: { cause?: unknown });
  readonly name: 'MorbexError';
  code: ErrorCode;
}

/** The command's report for one address: its five members, in the report's order. */
export interface Formats {
  ecashaddr: string;
  bitcoincashaddr: string;
  legacy: string;
  copay: string;
  hash: string;
}

/** What a text is: how it is written and the address it holds. */
export interface Description {
  form: TextForm;
  /** The CashAddr prefix as written; null for a legacy text and a text without one. */
  prefix: string | null;
  /** null for a legacy text, which both currencies share. */
  currency: Currency | null;
  upperCase: boolean;
  network: Network;
  type: AddressType;
  payload: Uint8Array;
}

/** A CashAddr text with any prefix, taken apart. */
export interface CashAddr {
  /** In lower case, without the ":". */
  prefix: string;
  /** The type number, 0 to 31. */
  type: number;
  payload: Uint8Array;
}

/** What is wrong with a text. */
export interface Diagnosis {
  form: DiagnosedForm;
  /** null for a text that isValid accepts, else the one specific reason. */
  reason: ErrorCode | null;
  /**
   * The characters at fault, ascending, at most two: indexes of UTF-16 code
   * units in a string, of bytes in a Uint8Array.
   */
  positions: number[];
  /** What the reason names ("ecash" for a prefix typo, "0" for a digit outside Base58), or "". */
  detail: string;
}

/** Resolves when the module is loaded; importing the package waits for it already. */
export declare const ready: Promise<void>;

/** What `text` is: any text the command reads, and the token-aware CashAddr texts. */
export declare function describe(text: Text): Description;
/** Whether the morbex command converts `text`. */
export declare function isValid(text: Text): boolean;
/** `text`, in any form the command reads, written in `form`, which decides token awareness. */
export declare function convert(text: Text, form: Form): string;
/** The command's report for `text`. */
export declare function getAllFormats(text: Text): Formats;
/** The command's report for each text, in order, or the MorbexError that getAllFormats would throw. */
export declare function getAllFormatsMany(texts: Iterable<Text>): Array<Formats | MorbexError>;
/** Every payload byte of `text` as two lower-case hexadecimal digits. */
export declare function payloadHex(text: Text): string;
/** The locking bytecode that pays to `text`. */
export declare function lockingBytecode(text: Text): Uint8Array;
/** The address that `bytecode` pays to (P2KH, or P2SH with a 20- or 32-byte hash). */
export declare function fromLockingBytecode(bytecode: Uint8Array, network?: Network, form?: Form): string;
/** The Electrum-protocol script hash of `text`: 64 lower-case hexadecimal digits. */
export declare function electrumScriptHash(text: Text): string;
/** The address of `type` (P2KH or P2SH) with the hash `payload` on `network`, in `form`. */
export declare function encode(type: AddressType, payload: Uint8Array, network?: Network, form?: Form): string;
/** A CashAddr text with any prefix (a-z and 0-9, at most 20 characters), type number (0 to 31) and payload. */
export declare function encodeWithPrefix(prefix: Text, type: number, payload: Uint8Array): string;
/** A CashAddr text with any prefix, which it must carry, taken apart. */
export declare function decodeAnyPrefix(text: Text): CashAddr;
/** What is wrong with `text` and where; never a corrected address. */
export declare function diagnose(text: Text): Diagnosis;
/** The fixed message of an error code; "unknown error" for a number that is none. */
export declare function errorText(code: number): string;
/** The version of the library, "MAJOR.MINOR.PATCH". */
export declare function version(): string;
