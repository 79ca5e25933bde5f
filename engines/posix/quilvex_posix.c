/* quilvex-posix: the POSIX engine's helper. musl's own regcomp and regexec,
 * linked statically with musl-gcc, so the patterns mean what they mean in
 * musl (no GNU extensions such as a{,2} or ERE back references).
 *
 * It reads requests on standard input and answers on standard output, each a
 * frame: a 4-byte little-endian length, then the payload. Its first frame,
 * unasked, says it is ready and holds musl's version. Payloads are
 * little-endian integers and strings (a uint32 byte length, then UTF-8):
 *
 *   'C' u8 extended, u8 icase, u8 newline, str pattern
 *       -> i32 groups, or i32 -1 and str message
 *   'F' str text, i32 limit (negative: every match)
 *       -> u32 count, then per match (groups + 1) pairs of i32 start, end
 *          (byte offsets; -1 for a group that took no part)
 *
 * `quilvex-posix --version` prints musl's version.
 *
 * The walk: search from q; an empty match where the last match ended is not
 * taken, the search moving on one character; after a non-empty match the
 * search goes on at its end. musl's regexec has no REG_STARTEND, so each
 * search starts on the text from q, with REG_NOTBOL past the start. Its
 * matcher then takes the character before q to be none, which is right
 * unless that character changes what q means: after a line feed (^ with
 * REG_NEWLINE) the search is made without REG_NOTBOL; after a word character
 * (\< \> \b \B), whether a match starts exactly at q is asked of a probe
 * pattern "^.(P)" run from that character, so the matcher sees it. */

#include <locale.h>
#include <regex.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>
#include <wctype.h>

#ifndef QX_MUSL_VERSION
#define QX_MUSL_VERSION ""
#endif

/* ---- frames ---- */

static int read_all(int fd, void *buffer, size_t length) {
  char *at = buffer;
  while (length > 0) {
    ssize_t got = read(fd, at, length);
    if (got <= 0) return 0;
    at += got;
    length -= (size_t)got;
  }
  return 1;
}

static int write_all(int fd, const void *buffer, size_t length) {
  const char *at = buffer;
  while (length > 0) {
    ssize_t put = write(fd, at, length);
    if (put <= 0) return 0;
    at += put;
    length -= (size_t)put;
  }
  return 1;
}

struct out {
  char *bytes;
  size_t length, capacity;
};

static void out_put(struct out *o, const void *bytes, size_t length) {
  if (o->length + length > o->capacity) {
    size_t capacity = o->capacity ? o->capacity : 256;
    while (capacity < o->length + length) capacity *= 2;
    o->bytes = realloc(o->bytes, capacity);
    if (!o->bytes) _exit(3);
    o->capacity = capacity;
  }
  memcpy(o->bytes + o->length, bytes, length);
  o->length += length;
}

static void out_u32(struct out *o, uint32_t v) {
  unsigned char b[4] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF};
  out_put(o, b, 4);
}

static void out_str(struct out *o, const char *s) {
  out_u32(o, (uint32_t)strlen(s));
  out_put(o, s, strlen(s));
}

static int send_frame(struct out *o) {
  unsigned char header[4] = {o->length & 0xFF, (o->length >> 8) & 0xFF, (o->length >> 16) & 0xFF,
                             (o->length >> 24) & 0xFF};
  return write_all(STDOUT_FILENO, header, 4) && write_all(STDOUT_FILENO, o->bytes, o->length);
}

struct in {
  const unsigned char *at, *end;
  int failed;
};

static const unsigned char *in_take(struct in *r, size_t n) {
  if (r->failed || (size_t)(r->end - r->at) < n) {
    r->failed = 1;
    return NULL;
  }
  const unsigned char *p = r->at;
  r->at += n;
  return p;
}

static uint32_t in_u32(struct in *r) {
  const unsigned char *b = in_take(r, 4);
  return b ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24 : 0;
}

static int in_u8(struct in *r) {
  const unsigned char *b = in_take(r, 1);
  return b ? b[0] : 0;
}

/* A string copied out with a terminating zero: regcomp and regexec read C
 * strings. */
static char *in_str(struct in *r, size_t *length) {
  uint32_t n = in_u32(r);
  const unsigned char *b = in_take(r, n);
  if (!b) return NULL;
  char *s = malloc((size_t)n + 1);
  if (!s) _exit(3);
  memcpy(s, b, n);
  s[n] = 0;
  *length = n;
  return s;
}

/* ---- the engine ---- */

static regex_t pattern, probe;
static int compiled, probe_compiled, newline;
static size_t groups;

/* The character of `text` from `at` to `end`, as musl's matcher reads it. */
static wchar_t char_at(const char *text, size_t at, size_t end) {
  wchar_t c = 0;
  if (mbtowc(&c, text + at, end - at) <= 0) c = (unsigned char)text[at];
  return c;
}

/* A word character as musl's \< and \b see one. */
static int is_word_char(wchar_t c) { return c == L'_' || iswalnum((wint_t)c); }

/* Bytes of the UTF-8 character at `at` (1 for a stray byte). */
static size_t char_length(const char *text, size_t length, size_t at) {
  unsigned char c = (unsigned char)text[at];
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return at + n <= length ? n : 1;
}

/* Where the character before `at` begins. REQUIRES: at > 0. */
static size_t char_before(const char *text, size_t at) {
  size_t p = at - 1;
  while (p > 0 && at - p < 4 && ((unsigned char)text[p] & 0xC0) == 0x80) --p;
  return p;
}

/* Whether the pattern holds an assertion about the character before a
 * position: \< \> \b \B outside bracket expressions. */
static int has_word_assertion(const char *p) {
  for (size_t i = 0; p[i]; ++i) {
    if (p[i] == '\\' && p[i + 1]) {
      char c = p[i + 1];
      if (c == '<' || c == '>' || c == 'b' || c == 'B') return 1;
      ++i;
    } else if (p[i] == '[') {
      size_t j = i + 1;
      if (p[j] == '^') ++j;
      if (p[j] == ']') ++j;
      while (p[j] && p[j] != ']') {
        if (p[j] == '[' && (p[j + 1] == ':' || p[j + 1] == '.' || p[j + 1] == '=')) {
          char kind = p[j + 1];
          j += 2;
          while (p[j] && !(p[j] == kind && p[j + 1] == ']')) ++j;
          if (p[j]) j += 2;
        } else {
          ++j;
        }
      }
      if (!p[j]) return 0;
      i = j;
    }
  }
  return 0;
}

/* "^.(P)" (BRE: "^.\(P\)"), whose group 1 is P's match at the position after
 * the first character. A BRE's back references move up by one; \9 cannot,
 * and then there is no probe. */
static char *probe_source(const char *p, int extended) {
  size_t n = strlen(p);
  char *s = malloc(2 * n + 16);
  if (!s) _exit(3);
  size_t o = 0;
  const char *open = extended ? "^.(" : "^.\\(";
  memcpy(s + o, open, strlen(open));
  o += strlen(open);
  for (size_t i = 0; i < n; ++i) {
    if (!extended && p[i] == '\\' && p[i + 1] >= '1' && p[i + 1] <= '9') {
      if (p[i + 1] == '9') {
        free(s);
        return NULL;
      }
      s[o++] = '\\';
      s[o++] = (char)(p[i + 1] + 1);
      ++i;
    } else if (p[i] == '\\' && p[i + 1]) {
      s[o++] = p[i++];
      s[o++] = p[i];
    } else if (p[i] == '[') {
      size_t j = i + 1;
      if (p[j] == '^') ++j;
      if (p[j] == ']') ++j;
      while (p[j] && p[j] != ']') {
        if (p[j] == '[' && (p[j + 1] == ':' || p[j + 1] == '.' || p[j + 1] == '=')) {
          char kind = p[j + 1];
          j += 2;
          while (p[j] && !(p[j] == kind && p[j + 1] == ']')) ++j;
          if (p[j]) j += 2;
        } else {
          ++j;
        }
      }
      size_t end = p[j] ? j : n - 1;
      memcpy(s + o, p + i, end - i + 1);
      o += end - i + 1;
      i = end;
    } else {
      s[o++] = p[i];
    }
  }
  const char *close = extended ? ")" : "\\)";
  memcpy(s + o, close, strlen(close) + 1);
  return s;
}

static void compile(struct in *r, struct out *o) {
  int extended = in_u8(r), icase = in_u8(r);
  newline = in_u8(r);
  size_t length;
  char *source = in_str(r, &length);
  if (compiled) regfree(&pattern);
  if (probe_compiled) regfree(&probe);
  compiled = probe_compiled = 0;
  if (!source || r->failed) {
    out_u32(o, (uint32_t)-1);
    out_str(o, "the request was cut short");
    free(source);
    return;
  }
  int flags = (extended ? REG_EXTENDED : 0) | (icase ? REG_ICASE : 0) | (newline ? REG_NEWLINE : 0);
  int rc = regcomp(&pattern, source, flags);
  if (rc != 0) {
    char message[256];
    regerror(rc, &pattern, message, sizeof message);
    out_u32(o, (uint32_t)-1);
    out_str(o, message);
    free(source);
    return;
  }
  compiled = 1;
  groups = pattern.re_nsub;
  if (has_word_assertion(source)) {
    char *p = probe_source(source, extended);
    if (p && regcomp(&probe, p, flags) == 0) {
      if (probe.re_nsub == groups + 1) probe_compiled = 1;
      else regfree(&probe);
    }
    free(p);
  }
  free(source);
  out_u32(o, (uint32_t)groups);
}

/* The leftmost-longest match that starts at or after `q`, seen with the
 * text's real character before q. Offsets in `m` are absolute. Returns 1
 * for a match. */
static int search(const char *text, size_t length, size_t q, regmatch_t *m, regmatch_t *pm) {
  const size_t n = groups + 1;
  for (size_t s = q;;) {
    if (s == 0) {
      if (regexec(&pattern, text, n, m, 0) != 0) return 0;
      return 1;
    }
    const size_t before = char_before(text, s);
    const wchar_t prev = char_at(text, before, s);
    int rc;
    if (prev == L'\n') {
      rc = regexec(&pattern, text + s, n, m, newline ? 0 : REG_NOTBOL);
    } else if (!is_word_char(prev) || !probe_compiled) {
      rc = regexec(&pattern, text + s, n, m, REG_NOTBOL);
    } else {
      /* Is there a match at s itself? The probe sees the real character. */
      if (regexec(&probe, text + before, n + 1, pm, 0) == 0 && pm[0].rm_so == 0) {
        for (size_t g = 0; g < n; ++g) {
          m[g] = pm[g + 1];
          if (m[g].rm_so >= 0) {
            m[g].rm_so += (regoff_t)before;
            m[g].rm_eo += (regoff_t)before;
          }
        }
        return 1;
      }
      rc = regexec(&pattern, text + s, n, m, REG_NOTBOL);
      /* A match at s is one only the missing context allowed; later ones
       * are sound. */
      if (rc == 0 && m[0].rm_so == 0) {
        if (s >= length) return 0;
        s += char_length(text, length, s);
        continue;
      }
    }
    if (rc != 0) return 0;
    for (size_t g = 0; g < n; ++g) {
      if (m[g].rm_so >= 0) {
        m[g].rm_so += (regoff_t)s;
        m[g].rm_eo += (regoff_t)s;
      }
    }
    return 1;
  }
}

static void find(struct in *r, struct out *o) {
  size_t length;
  char *text = in_str(r, &length);
  int32_t limit = (int32_t)in_u32(r);
  if (!text || r->failed || !compiled) {
    out_u32(o, 0);
    free(text);
    return;
  }
  const size_t n = groups + 1;
  regmatch_t *m = malloc(sizeof *m * (n + 1));
  regmatch_t *pm = malloc(sizeof *pm * (n + 1));
  struct out spans = {0};
  uint32_t count = 0;
  size_t q = 0;
  long last_end = -1;
  while ((limit < 0 || count < (uint32_t)limit) && q <= length) {
    if (!search(text, length, q, m, pm)) break;
    const size_t start = (size_t)m[0].rm_so, end = (size_t)m[0].rm_eo;
    if (start == end && (long)start == last_end) {
      if (last_end == (long)length) break;
      q = (size_t)last_end + char_length(text, length, (size_t)last_end);
      continue;
    }
    for (size_t g = 0; g < n; ++g) {
      out_u32(&spans, (uint32_t)(int32_t)m[g].rm_so);
      out_u32(&spans, (uint32_t)(int32_t)(m[g].rm_so >= 0 ? m[g].rm_eo : -1));
    }
    ++count;
    last_end = (long)end;
    if (end > start) {
      q = end;
    } else {
      if (end >= length) break;
      q = end + char_length(text, length, end);
    }
  }
  out_u32(o, count);
  if (spans.length) out_put(o, spans.bytes, spans.length);
  free(spans.bytes);
  free(m);
  free(pm);
  free(text);
}

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "--version") == 0) {
    printf("%s\n", QX_MUSL_VERSION);
    return 0;
  }
  /* Without it musl's classes and "." see bytes, not characters. */
  setlocale(LC_ALL, "C.UTF-8");
  struct out ready = {0};
  out_put(&ready, QX_MUSL_VERSION, strlen(QX_MUSL_VERSION));
  if (!send_frame(&ready)) return 1;
  free(ready.bytes);
  for (;;) {
    unsigned char header[4];
    if (!read_all(STDIN_FILENO, header, 4)) return 0;
    uint32_t length = (uint32_t)header[0] | (uint32_t)header[1] << 8 | (uint32_t)header[2] << 16 |
                      (uint32_t)header[3] << 24;
    unsigned char *payload = malloc(length ? length : 1);
    if (!payload || !read_all(STDIN_FILENO, payload, length)) return 1;
    struct in r = {payload + 1, payload + length, length == 0};
    struct out o = {0};
    switch (length ? payload[0] : 0) {
      case 'C': compile(&r, &o); break;
      case 'F': find(&r, &o); break;
      default: out_u32(&o, (uint32_t)-1); out_str(&o, "unknown request"); break;
    }
    free(payload);
    int sent = send_frame(&o);
    free(o.bytes);
    if (!sent) return 1;
  }
}
