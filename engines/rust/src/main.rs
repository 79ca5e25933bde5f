//! quilvex-rust: the regex crate and the Pomsky compiler for quilvex-worker,
//! in a process of their own.
//!
//! The worker starts this program on first use (once for the `rust` flavor,
//! once for compiling Pomsky) and talks to it over standard input and output
//! in frames: a 4-byte little-endian length, then that many bytes. The first
//! frame is the program's own: regex's version, which says it is ready. Then
//! each request gets one answer. Inside a frame every integer is
//! little-endian and every string is a u32 byte length followed by its UTF-8
//! bytes.
//!
//! ```text
//! 'C' pattern, flags                → 1, groups (u32), a name per group 0…n
//!                                     0, message (the crate's own, whole)
//! 'T' text                          → 0 (the text is kept for 'F')
//! 'F' kept (u8), text (empty when kept: the text of the last 'T'),
//!     limit (i64), has replacement (u8), replacement,
//!     longest replaced text (u64, UTF-16 code units)
//!                                   → 0, count (u32), slots per match (u32),
//!                                        the offsets (i32, bytes, -1 unset),
//!                                        with a replacement one expansion per match
//!                                     1 (the replaced text would be too long)
//!                                     2, message
//! 'P' source, target (u32)          → 1, has regex (u8), regex, count (u32), per
//!                                        diagnostic: error (u8), message, has help
//!                                        (u8), help, start, end (u32, bytes)
//!                                     2, message
//! ```
//!
//! `quilvex-rust --version` prints both versions, one a line, and ends.

use std::io::{self, BufReader, BufWriter, Read, Write};
use std::panic::{self, AssertUnwindSafe};

use pomsky::options::{CompileOptions, RegexFlavor};
use pomsky::Expr;
use regex::{Regex, RegexBuilder};

const REGEX_VERSION: &str = env!("QX_REGEX_VERSION");
const POMSKY_VERSION: &str = env!("QX_POMSKY_VERSION");

/// Pomsky's targets, by the index the worker sends.
const TARGETS: [RegexFlavor; 8] = [
    RegexFlavor::Pcre,
    RegexFlavor::Python,
    RegexFlavor::Java,
    RegexFlavor::JavaScript,
    RegexFlavor::DotNet,
    RegexFlavor::Ruby,
    RegexFlavor::Rust,
    RegexFlavor::RE2,
];

struct Request<'a> {
    data: &'a [u8],
}

impl<'a> Request<'a> {
    fn take(&mut self, n: usize) -> Result<&'a [u8], String> {
        if n > self.data.len() {
            return Err("a request ended early".to_string());
        }
        let (head, rest) = self.data.split_at(n);
        self.data = rest;
        Ok(head)
    }
    fn u8(&mut self) -> Result<u8, String> {
        Ok(self.take(1)?[0])
    }
    fn u32(&mut self) -> Result<u32, String> {
        Ok(u32::from_le_bytes(self.take(4)?.try_into().unwrap()))
    }
    fn u64(&mut self) -> Result<u64, String> {
        Ok(u64::from_le_bytes(self.take(8)?.try_into().unwrap()))
    }
    fn bytes(&mut self) -> Result<&'a [u8], String> {
        let n = self.u32()? as usize;
        self.take(n)
    }
    /// The worker sends UTF-8 it made itself; anything else is its bug.
    fn str(&mut self) -> Result<&'a str, String> {
        std::str::from_utf8(self.bytes()?).map_err(|_| "a request held a string that isn't UTF-8".to_string())
    }
}

#[derive(Default)]
struct Answer {
    out: Vec<u8>,
}

impl Answer {
    fn u8(&mut self, v: u8) {
        self.out.push(v);
    }
    fn u32(&mut self, v: u32) {
        self.out.extend_from_slice(&v.to_le_bytes());
    }
    fn str(&mut self, s: &str) {
        self.u32(s.len() as u32);
        self.out.extend_from_slice(s.as_bytes());
    }
    fn failure(message: &str) -> Vec<u8> {
        let mut a = Answer::default();
        a.u8(2);
        a.str(message);
        a.out
    }
}

fn utf16_length(s: &str) -> u64 {
    s.chars().map(|c| c.len_utf16() as u64).sum()
}

struct Helper {
    compiled: Option<Regex>,
    /// The text of the last 'T': a long text crosses the pipe once, not per run.
    kept: String,
}

impl Helper {
    fn compile(&mut self, r: &mut Request) -> Result<Vec<u8>, String> {
        let pattern = r.str()?;
        let flags = r.str()?;
        let mut builder = RegexBuilder::new(pattern);
        builder
            .case_insensitive(flags.contains('i'))
            .multi_line(flags.contains('m'))
            .dot_matches_new_line(flags.contains('s'))
            .swap_greed(flags.contains('U'))
            .ignore_whitespace(flags.contains('x'))
            .crlf(flags.contains('R'));
        let mut a = Answer::default();
        match builder.build() {
            Ok(regex) => {
                a.u8(1);
                a.u32((regex.captures_len() - 1) as u32);
                for name in regex.capture_names() {
                    a.str(name.unwrap_or(""));
                }
                self.compiled = Some(regex);
            }
            Err(error) => {
                self.compiled = None;
                a.u8(0);
                a.str(&error.to_string());
            }
        }
        Ok(a.out)
    }

    fn find(&mut self, r: &mut Request) -> Result<Vec<u8>, String> {
        let use_kept = r.u8()? != 0;
        let sent = r.str()?;
        let text = if use_kept { self.kept.as_str() } else { sent };
        let limit = r.u64()? as i64;
        let has_replacement = r.u8()? != 0;
        let template = r.str()?;
        let longest = r.u64()?;
        let regex = self.compiled.as_ref().ok_or("no pattern is compiled")?;
        let take = if limit < 0 { usize::MAX } else { limit as usize };
        let slots = regex.captures_len() * 2;

        let mut offsets: Vec<i32> = Vec::new();
        let mut expansions: Vec<String> = Vec::new();
        let mut length = utf16_length(text);
        let mut count = 0u32;
        // captures_iter is find_iter with groups: the same walk, the same
        // treatment of empty matches, and what replace_all expands over.
        for caps in regex.captures_iter(text).take(take) {
            for group in 0..regex.captures_len() {
                match caps.get(group) {
                    Some(m) => offsets.extend([m.start() as i32, m.end() as i32]),
                    None => offsets.extend([-1, -1]),
                }
            }
            if has_replacement {
                let mut expansion = String::new();
                caps.expand(template, &mut expansion);
                let whole = caps.get(0).unwrap().as_str();
                length = (length + utf16_length(&expansion)).saturating_sub(utf16_length(whole));
                if length > longest {
                    return Ok(vec![1]);
                }
                expansions.push(expansion);
            }
            count += 1;
        }
        let mut a = Answer::default();
        a.u8(0);
        a.u32(count);
        a.u32(slots as u32);
        a.out.reserve(offsets.len() * 4);
        for offset in offsets {
            a.out.extend_from_slice(&offset.to_le_bytes());
        }
        for e in &expansions {
            a.str(e);
        }
        Ok(a.out)
    }

    fn pomsky(&mut self, r: &mut Request) -> Result<Vec<u8>, String> {
        let source = r.str()?;
        let target = r.u32()? as usize;
        let flavor = *TARGETS.get(target).ok_or_else(|| format!("no Pomsky target {target}"))?;
        let options = CompileOptions { flavor, ..Default::default() };
        let (regex, diagnostics, _tests) = Expr::parse_and_compile(source, options);
        let mut a = Answer::default();
        a.u8(1);
        a.u8(regex.is_some() as u8);
        a.str(regex.as_deref().unwrap_or(""));
        a.u32(diagnostics.len() as u32);
        for d in &diagnostics {
            a.u8((d.severity == pomsky::diagnose::Severity::Error) as u8);
            a.str(&d.msg);
            a.u8(d.help.is_some() as u8);
            a.str(d.help.as_deref().unwrap_or(""));
            // A diagnostic without a place concerns the whole expression.
            let range = d.span.range().unwrap_or(0..source.len());
            a.u32(range.start as u32);
            a.u32(range.end as u32);
        }
        Ok(a.out)
    }

    fn answer(&mut self, request: &[u8]) -> Vec<u8> {
        let Some((&op, rest)) = request.split_first() else {
            return Answer::failure("an empty request");
        };
        let mut r = Request { data: rest };
        let result = match op {
            b'C' => self.compile(&mut r),
            b'T' => r.str().map(|text| {
                self.kept = text.to_string();
                vec![0]
            }),
            b'F' => self.find(&mut r),
            b'P' => {
                // A panic in the compiler is its failure on this expression,
                // not the end of the helper.
                match panic::catch_unwind(AssertUnwindSafe(|| self.pomsky(&mut r))) {
                    Ok(result) => result,
                    Err(payload) => Err(panic_message(payload.as_ref())),
                }
            }
            other => Err(format!("unknown request {:?}", other as char)),
        };
        result.unwrap_or_else(|message| Answer::failure(&message))
    }
}

fn panic_message(payload: &(dyn std::any::Any + Send)) -> String {
    if let Some(s) = payload.downcast_ref::<&str>() {
        s.to_string()
    } else if let Some(s) = payload.downcast_ref::<String>() {
        s.clone()
    } else {
        "the compiler failed".to_string()
    }
}

fn main() {
    if std::env::args().nth(1).as_deref() == Some("--version") {
        println!("{REGEX_VERSION}\n{POMSKY_VERSION}");
        return;
    }
    // Panics are answered, not printed.
    panic::set_hook(Box::new(|_| {}));
    let mut input = BufReader::with_capacity(1 << 16, io::stdin().lock());
    let mut output = BufWriter::with_capacity(1 << 16, io::stdout().lock());
    let mut helper = Helper { compiled: None, kept: String::new() };
    let mut header = [0u8; 4];
    // The ready frame, then one answer per request.
    let mut reply = REGEX_VERSION.as_bytes().to_vec();
    loop {
        let written = output
            .write_all(&(reply.len() as u32).to_le_bytes())
            .and_then(|_| output.write_all(&reply))
            .and_then(|_| output.flush());
        if written.is_err() {
            return;
        }
        // The worker closed the pipe: its life, and ours, is over.
        if input.read_exact(&mut header).is_err() {
            return;
        }
        let mut request = vec![0u8; u32::from_le_bytes(header) as usize];
        if input.read_exact(&mut request).is_err() {
            return;
        }
        reply = helper.answer(&request);
    }
}
