/* posix_direct FLAGS PATTERN TEXT: musl's regcomp and a plain regexec loop,
 * for tests. FLAGS holds E (extended), i (REG_ICASE), m (REG_NEWLINE), or is
 * "-". Prints each match on a line: its byte offsets, then each group's (-1
 * -1 for none). Empty matches where the last match ended are not taken. */
#include <locale.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  setlocale(LC_ALL, "C.UTF-8");
  int flags = (strchr(argv[1], 'E') ? REG_EXTENDED : 0) | (strchr(argv[1], 'i') ? REG_ICASE : 0) |
              (strchr(argv[1], 'm') ? REG_NEWLINE : 0);
  regex_t re;
  int rc = regcomp(&re, argv[2], flags);
  if (rc != 0) {
    char message[256];
    regerror(rc, &re, message, sizeof message);
    printf("error %s\n", message);
    return 0;
  }
  const char *text = argv[3];
  size_t length = strlen(text), n = re.re_nsub + 1, q = 0;
  long last_end = -1;
  regmatch_t *m = malloc(sizeof *m * n);
  while (q <= length && regexec(&re, text + q, n, m, q > 0 ? REG_NOTBOL : 0) == 0) {
    size_t start = q + (size_t)m[0].rm_so, end = q + (size_t)m[0].rm_eo;
    size_t step = 1;
    while (end + step < length && ((unsigned char)text[end + step] & 0xC0) == 0x80) ++step;
    if (start == end && (long)start == last_end) {
      if (end >= length) break;
      q = end + step;
      continue;
    }
    for (size_t g = 0; g < n; ++g) {
      if (m[g].rm_so < 0) printf("%s-1 -1", g ? " " : "");
      else printf("%s%zu %zu", g ? " " : "", q + (size_t)m[g].rm_so, q + (size_t)m[g].rm_eo);
    }
    printf("\n");
    last_end = (long)end;
    if (end > start) q = end;
    else if (end >= length) break;
    else q = end + step;
  }
  return 0;
}
