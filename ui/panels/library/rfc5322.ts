// The whole address grammar of RFC 5322 section 3.4 as one JavaScript regex,
// composed from the grammar's own pieces so that each can be read (and
// checked) on its own. Comments nest to depth 2. Written out it is some tens
// of thousands of characters, which is the point of the preset.

const FWS = String.raw`(?:(?:[ \t]*\r\n)?[ \t]+)`;
const QUOTED_PAIR = String.raw`\\[\x21-\x7E \t]`;
const CTEXT = String.raw`[\x21-\x27\x2A-\x5B\x5D-\x7E]`;
const COMMENT_1 = String.raw`\((?:${FWS}?(?:${CTEXT}|${QUOTED_PAIR}))*${FWS}?\)`;
const COMMENT_2 = String.raw`\((?:${FWS}?(?:${CTEXT}|${QUOTED_PAIR}|${COMMENT_1}))*${FWS}?\)`;
const CFWS = `(?:(?:${FWS}?${COMMENT_2})+${FWS}?|${FWS})`;
const ATEXT = "[A-Za-z0-9!#$%&'*+\\/=?^_`{|}~-]";
const DOT_ATOM = String.raw`${CFWS}?${ATEXT}+(?:\.${ATEXT}+)*${CFWS}?`;
const QUOTED_CORE = String.raw`"(?:${FWS}?(?:[\x21\x23-\x5B\x5D-\x7E]|${QUOTED_PAIR}))*${FWS}?"`;
const QUOTED_STRING = `${CFWS}?${QUOTED_CORE}${CFWS}?`;
const PHRASE = `${CFWS}?(?:${ATEXT}+|${QUOTED_CORE})(?:${CFWS}?${QUOTED_CORE}|${CFWS}${ATEXT}+|(?<=")${ATEXT}+)*`;
const DOMAIN_LITERAL = String.raw`${CFWS}?\[(?:${FWS}?[\x21-\x5A\x5E-\x7E])*${FWS}?\]${CFWS}?`;
const ADDRESS = `(?:${DOT_ATOM}|${QUOTED_STRING})@(?:${DOT_ATOM}|${DOMAIN_LITERAL})`;
const MAILBOX = `(?:(?:${PHRASE})?${CFWS}?<${ADDRESS}>${CFWS}?|${ADDRESS})`;
const GROUP = `${PHRASE}${CFWS}?:(?:${MAILBOX}(?:,${MAILBOX})*|${CFWS})?;${CFWS}?`;

/** One address (a mailbox or a group) per line, with the flags gm. */
export const RFC5322_PATTERN = `^(?:${MAILBOX}|${GROUP})$`;
