//! reference: the regex crate run directly, for the Rust engine's
//! differential test.
//!
//! Each input line is a case, four fields separated by spaces: pattern,
//! flags, text, replacement, each an "x" and its UTF-8 bytes in hex. Each output line is the case's every
//! match as UTF-16 offsets ("start-end/group start-end/…" with "_" for a
//! group that took part in nothing, matches separated by spaces, "none" for
//! no match), a tab, and the hex of replace_all's text, computed by the crate
//! itself rather than as the helper assembles it.

use std::io::{self, BufRead, Write};

use regex::RegexBuilder;

fn unhex(s: &str) -> String {
    let s = s.strip_prefix('x').unwrap_or(s);
    let bytes: Vec<u8> = (0..s.len()).step_by(2).map(|i| u8::from_str_radix(&s[i..i + 2], 16).unwrap()).collect();
    String::from_utf8(bytes).unwrap()
}

fn hex(s: &str) -> String {
    s.bytes().map(|b| format!("{b:02x}")).collect()
}

fn units(s: &str) -> usize {
    s.encode_utf16().count()
}

fn main() {
    let stdout = io::stdout();
    let mut out = stdout.lock();
    for line in io::stdin().lock().lines() {
        let line = line.unwrap();
        let fields: Vec<String> = line.split(' ').map(unhex).collect();
        let (pattern, flags, text, replacement) = (&fields[0], &fields[1], &fields[2], &fields[3]);
        let built = RegexBuilder::new(pattern)
            .case_insensitive(flags.contains('i'))
            .multi_line(flags.contains('m'))
            .dot_matches_new_line(flags.contains('s'))
            .swap_greed(flags.contains('U'))
            .ignore_whitespace(flags.contains('x'))
            .crlf(flags.contains('R'))
            .build();
        let Ok(re) = built else {
            writeln!(out, "error\t").unwrap();
            continue;
        };
        let mut spans: Vec<String> = Vec::new();
        for caps in re.captures_iter(text) {
            let parts: Vec<String> = (0..caps.len())
                .map(|i| match caps.get(i) {
                    Some(m) => format!("{}-{}", units(&text[..m.start()]), units(&text[..m.end()])),
                    None => "_".to_string(),
                })
                .collect();
            spans.push(parts.join("/"));
        }
        if spans.is_empty() {
            spans.push("none".to_string());
        }
        let replaced = re.replace_all(text, replacement.as_str());
        writeln!(out, "{}\t{}", spans.join(" "), hex(&replaced)).unwrap();
    }
}
