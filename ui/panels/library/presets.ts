// The ready-made patterns the Library offers, in the panel's order. All are
// written for JavaScript; their categories are the panel's sections.
import type { Tests } from "../../model/documents";
import type { LibraryEntry } from "./model";
import { RFC5322_PATTERN } from "./rfc5322";

interface PresetSource {
  slug: string;
  name: string;
  description: string;
  pattern: string;
  flags: string;
  sample: string;
  replacement?: string;
  replacementEscapes?: true;
  /** Should match, should not match. */
  tests?: [readonly string[], readonly string[]];
}

const lines = (...texts: string[]) => texts.join("\n");

const CATEGORIES: [string, PresetSource[]][] = [
  [
    "Validation",
    [
      {
        slug: "email",
        name: "Email address",
        description:
          "Practical, not RFC 5322: user part, @, and a dotted domain ending in a top-level domain of letters (so not a version like leaflet@1.9.4).",
        pattern: String.raw`(?<user>[\w.+-]+)@(?<domain>(?:[\w-]+\.)+[A-Za-z]{2,}\b)`,
        flags: "g",
        sample: lines("alice@example.com", "bob+news@example.org", "carol.smith@mail.example.net", "dave@", "leaflet@1.9.4"),
        tests: [
          ["alice@example.com", "first.last+tag@mail.example.co.uk"],
          ["dave@", "@example.com", "user@localhost", "leaflet@1.9.4", "user@example.c"],
        ],
      },
      {
        slug: "email-rfc5322",
        name: "Email address, all of RFC 5322",
        description:
          "The full grammar, one address per line: display names, quoted strings, nested comments, IP literals and groups. About 25,000 characters. Fun to look at; use the practical one in real forms.",
        pattern: RFC5322_PATTERN,
        flags: "gm",
        sample: lines(
          "simple@example.com",
          '"john doe"@example.com',
          String.raw`"very.(),:;<>[]\".VERY.\"very@\\ \"very\".unusual"@strange.example.com`,
          "!#$%&'*+-/=?^_`{}|~@example.org",
          "postmaster@[192.0.2.1]",
          "John Doe <john.doe@example.com>",
          "pete(his account)@example.com (Pete Smith)",
          "Friends: alice@example.com, Bob <bob@example.net>;",
          "Undisclosed recipients:;",
          "Abc.example.com",
          "john..doe@example.com",
          'just"not"right@example.com',
          "a@b@c@example.com",
        ),
      },
      {
        slug: "url",
        name: "URL (http and https)",
        description: "Scheme, host, optional port and path. Leaves out trailing punctuation like a full stop.",
        pattern: String.raw`\bhttps?:\/\/[\w.-]+(?::\d+)?(?:\/(?:[^\s<>"']*[^\s<>"'.,;:!?)])?)?`,
        flags: "g",
        sample: lines(
          "See https://example.com/docs/page?id=42. Or try http://localhost:8080/app, it runs locally.",
          "ftp://example.com/file.txt is not matched.",
        ),
      },
      {
        slug: "ipv4",
        name: "IPv4 address",
        description: "Four numbers from 0 to 255, separated by dots.",
        pattern: String.raw`\b(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\b`,
        flags: "g",
        sample: lines("192.168.1.1", "10.0.0.255", "256.1.1.1 is out of range", "8.8.8.8"),
        tests: [
          ["192.168.1.1", "0.0.0.0", "255.255.255.255"],
          ["256.1.1.1", "1.2.3", "a.b.c.d"],
        ],
      },
      {
        slug: "uuid",
        name: "UUID",
        description: "Versions 1–8 in the standard 8-4-4-4-12 form.",
        pattern: String.raw`\b[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\b`,
        flags: "gi",
        sample: lines("id: 3f2504e0-4f89-41d3-9a0c-0305e82c3301", "not: 3f2504e0-4f89-01d3-9a0c-0305e82c3301"),
        tests: [["3f2504e0-4f89-41d3-9a0c-0305e82c3301"], ["3f2504e0-4f89-01d3-9a0c-0305e82c3301", "3f2504e04f8941d39a0c0305e82c3301"]],
      },
      {
        slug: "hex-color",
        name: "Hex color",
        description: "CSS colors with 3, 4, 6 or 8 hex digits.",
        pattern: String.raw`#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3,4})\b`,
        flags: "g",
        sample: lines("color: #fff; background: #1d1b26; border: #3b6cf680;", "not a color: #12345"),
        tests: [
          ["#fff", "#1d1b26", "#3b6cf680"],
          ["#12345", "fff", "#ggg"],
        ],
      },
      {
        slug: "phone-e164",
        name: "Phone number (E.164)",
        description: "International format: + and 7 to 15 digits, no spaces.",
        pattern: String.raw`\+[1-9]\d{6,14}\b`,
        flags: "g",
        sample: lines("+46701234567", "+14155552671", "0701234567 has no country code"),
      },
      {
        slug: "personnummer",
        name: "Swedish personal identity number",
        description: "Personnummer with or without century and separator. Does not check the control digit.",
        pattern: String.raw`\b(?:19|20)?\d{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12]\d|3[01])[-+]?\d{4}\b`,
        flags: "g",
        sample: lines("19900101-1234", "900101-1234", "199001011234", "19901301-1234 has month 13"),
        tests: [
          ["19900101-1234", "900101-1234", "199001011234"],
          ["19901301-1234", "19900132-1234", "900101-123"],
        ],
      },
      {
        slug: "semver",
        name: "Semantic version",
        description: "major.minor.patch with optional pre-release and build metadata, as named groups.",
        pattern: String.raw`\bv?(?<major>0|[1-9]\d*)\.(?<minor>0|[1-9]\d*)\.(?<patch>0|[1-9]\d*)(?:-(?<pre>[\da-z-]+(?:\.[\da-z-]+)*))?(?:\+(?<build>[\da-z-]+(?:\.[\da-z-]+)*))?\b`,
        flags: "gi",
        sample: lines("v1.2.3", "2.0.0-beta.1+build.42", "1.02.3 has a leading zero"),
        tests: [
          ["1.2.3", "v10.0.0-rc.1+build.5"],
          ["1.2", "01.2.3"],
        ],
      },
      {
        slug: "mac-address",
        name: "MAC address",
        description: "Six hexadecimal octets separated by colons (the usual network-display form).",
        pattern: String.raw`\b(?:[0-9a-f]{2}:){5}[0-9a-f]{2}\b`,
        flags: "gi",
        sample: lines("router 00:1A:2B:3C:4D:5E", "not a MAC: 00:1A:2B:3C:4D", "Bluetooth: aa:bb:cc:dd:ee:ff"),
        tests: [
          ["00:1A:2B:3C:4D:5E", "aa:bb:cc:dd:ee:ff"],
          ["00:1A:2B:3C:4D", "00-1A-2B-3C-4D-5E"],
        ],
      },
    ],
  ],
  [
    "Dates and numbers",
    [
      {
        slug: "iso-date",
        name: "ISO date, reformatted",
        description: "YYYY-MM-DD with named groups, rewritten as DD/MM/YYYY.",
        pattern: String.raw`\b(?<year>\d{4})-(?<month>0[1-9]|1[0-2])-(?<day>0[1-9]|[12]\d|3[01])\b`,
        flags: "g",
        replacement: "$<day>/$<month>/$<year>",
        sample: lines("Released 2026-10-01, patched 2026-10-15.", "2026-13-01 is not a date."),
        tests: [
          ["2026-10-01", "1999-12-31"],
          ["2026-13-01", "2026-10-32", "26-10-01"],
        ],
      },
      {
        slug: "time-24h",
        name: "Time (24-hour)",
        description: "HH:MM with optional seconds.",
        pattern: String.raw`\b(?:[01]\d|2[0-3]):[0-5]\d(?::[0-5]\d)?\b`,
        flags: "g",
        sample: lines("Doors 09:30, show 20:00:00.", "24:00 and 12:60 are invalid."),
        tests: [
          ["09:30", "23:59:59"],
          ["24:00", "12:60", "9:30"],
        ],
      },
      {
        slug: "decimal",
        name: "Decimal number",
        description: "Optional sign, digits, optional decimal part.",
        pattern: String.raw`[-+]?\b\d+(?:\.\d+)?\b`,
        flags: "g",
        sample: "Totals: 42, -3.14, +0.5 and 1000.",
      },
      {
        slug: "iso-timestamp",
        name: "ISO 8601 timestamp",
        description:
          "Date and time with seconds, optional fraction and UTC/Z or numeric offset. Checks field ranges, not calendar dates.",
        pattern: String.raw`\b\d{4}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])T(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d(?:\.\d+)?(?:Z|[+-](?:[01]\d|2[0-3]):?[0-5]\d)\b`,
        flags: "gi",
        sample: lines("Started 2026-10-05T09:30:45Z", "Local: 2026-10-05T11:30:45.123+02:00", "Not: 2026-10-05 09:30:45Z"),
        tests: [
          ["2026-10-05T09:30:45Z", "1999-12-31T23:59:59.9-0330"],
          ["2026-10-05 09:30:45Z", "2026-10-05T24:00:00Z"],
        ],
      },
    ],
  ],
  [
    "Text cleanup",
    [
      {
        slug: "duplicate-words",
        name: "Duplicate words",
        description: "A word repeated right after itself, kept once.",
        pattern: String.raw`\b(\w+)\s+\1\b`,
        flags: "gi",
        replacement: "$1",
        sample: lines("This is is a test of the the backreference.", "The theory is fine."),
      },
      {
        slug: "trailing-whitespace",
        name: "Trailing whitespace",
        description: "Spaces and tabs at the end of each line, removed.",
        pattern: String.raw`[ \t]+$`,
        flags: "gm",
        replacement: "",
        sample: lines("first line   ", "second line\t", "clean line"),
      },
      {
        slug: "repeated-spaces",
        name: "Repeated spaces",
        description: "Two or more spaces in a row, collapsed into one.",
        pattern: " {2,}",
        flags: "g",
        replacement: " ",
        sample: "Too    many  spaces here.",
      },
      {
        slug: "blank-lines",
        name: "Blank lines",
        description: "Lines that are empty or only whitespace, removed.",
        pattern: String.raw`^[ \t]*\n`,
        flags: "gm",
        replacement: "",
        sample: lines("one", "", "  ", "two", "", "three"),
      },
      {
        slug: "split-camel-case",
        name: "Split camelCase",
        description: "Puts a space between a lowercase letter or digit and the capital after it.",
        pattern: "([a-z0-9])([A-Z])",
        flags: "g",
        replacement: "$1 $2",
        sample: lines("parseHttpResponse", "userId2Name"),
      },
      {
        slug: "line-endings-lf",
        name: "Windows/Mac line endings to LF",
        description: "Converts CRLF and old-Mac CR line endings to Unix LF. The replacement uses the \\n escape switch.",
        pattern: String.raw`\r\n?`,
        flags: "g",
        replacement: String.raw`\n`,
        replacementEscapes: true,
        sample: "Windows line\r\nOld Mac line\rUnix line\n",
      },
    ],
  ],
  [
    "Logs and identifiers",
    [
      {
        slug: "git-commit",
        name: "Git commit hash",
        description: "A short or full hexadecimal Git object ID (7–40 characters).",
        pattern: String.raw`\b[0-9a-f]{7,40}\b`,
        flags: "gi",
        sample: lines("Fixed in 4a7d1ed414474e4033ac29ccb8653d9b and cherry-picked as 9fceb02.", "123abc is too short."),
        tests: [
          ["9fceb02", "4a7d1ed414474e4033ac29ccb8653d9b"],
          ["123abc", "g4a7d1e"],
        ],
      },
      {
        slug: "log-level",
        name: "Log level",
        description: "Common application log levels, including WARN and WARNING.",
        pattern: String.raw`\b(?:trace|debug|info|warn(?:ing)?|error|fatal)\b`,
        flags: "gi",
        sample: lines("2026-10-05 INFO server started", "WARN cache is cold", "ERROR connection refused", "notice is not a standard level"),
        tests: [
          ["TRACE", "WARNING", "fatal"],
          ["notice", "informational"],
        ],
      },
      {
        slug: "code-marker",
        name: "TODO / FIXME marker",
        description: "Common code annotations, optionally with an owner in parentheses and a colon.",
        pattern: String.raw`\b(?:TODO|FIXME|HACK|XXX)(?!\w)(?:\([^\r\n)]*\))?:?`,
        flags: "g",
        sample: lines("// TODO: add retry", "# FIXME(ana): handle empty input", "// HACK temporary compatibility path", "DONE is not matched"),
        tests: [
          ["TODO:", "FIXME(ana):", "HACK"],
          ["DONE", "TODOLIST"],
        ],
      },
    ],
  ],
  [
    "Code and markup",
    [
      {
        slug: "quoted-string",
        name: "Double-quoted string",
        description: "Allows escaped quotes and backslashes inside.",
        pattern: String.raw`"(?:[^"\\]|\\.)*"`,
        flags: "g",
        sample: String.raw`say("hello", "she said \"hi\" twice", "C:\\temp")`,
      },
      {
        slug: "html-tag",
        name: "HTML tag",
        description: "Opening, closing and self-closing tags, with the tag name as group 1.",
        pattern: String.raw`<\/?([a-z][a-z0-9-]*)\b[^>]*>`,
        flags: "gi",
        sample: lines('<p class="note">Read <em>this</em> first.<br/></p>', '<my-widget data-id="7"></my-widget>'),
      },
      {
        slug: "markdown-link",
        name: "Markdown link to HTML",
        description: "Turns [text](url) into an <a> element.",
        pattern: String.raw`\[(?<text>[^\]]+)\]\((?<url>[^)\s]+)\)`,
        flags: "g",
        replacement: '<a href="$<url>">$<text></a>',
        sample: "Read [the docs](https://docs.example.com/start) or [write to us](mailto:help@example.com).",
      },
      {
        slug: "line-comment",
        name: "Line comment (//)",
        description: "From // to the end of the line. Naive: also matches // inside strings.",
        pattern: String.raw`\/\/.*$`,
        flags: "gm",
        sample: lines("const limit = 10; // the most we try", "// a whole-line comment", 'const site = "https://example.com";'),
      },
    ],
  ],
];

function presetEntry(category: string, source: PresetSource): LibraryEntry {
  const entry: LibraryEntry = {
    id: `preset:${source.slug}`,
    name: source.name,
    pattern: source.pattern,
    flags: source.flags,
    description: source.description,
    category,
  };
  if (source.replacement !== undefined) entry.replacement = source.replacement;
  if (source.replacementEscapes) entry.replacementEscapes = true;
  entry.sample = source.sample;
  if (source.tests) {
    const tests: Tests = { match: source.tests[0], noMatch: source.tests[1] };
    entry.tests = tests;
  }
  return entry;
}

/** Every preset, in the panel's order. */
export const PRESETS: readonly LibraryEntry[] = CATEGORIES.flatMap(([category, sources]) =>
  sources.map((source) => presetEntry(category, source)),
);
