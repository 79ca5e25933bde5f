/* posix_probe: for the reader's differential test, tells whether musl's
 * regcomp compiles each pattern. Standard input holds records, each a letter
 * (E for an ERE, B for a BRE), the pattern in UTF-8, and a NUL. For each
 * record one line goes out: "1" when regcomp accepts it, else "0 " and
 * regerror's text. */
#include <locale.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  setlocale(LC_ALL, "C.UTF-8");
  size_t size = 0, capacity = 1 << 16;
  char *input = malloc(capacity);
  size_t n;
  while ((n = fread(input + size, 1, capacity - size, stdin)) > 0) {
    size += n;
    if (size == capacity) input = realloc(input, capacity *= 2);
  }
  size_t at = 0;
  while (at < size) {
    const char *record = input + at;
    const size_t length = strnlen(record, size - at);
    if (at + length >= size) break;
    regex_t re;
    const int rc = regcomp(&re, record + 1, record[0] == 'E' ? REG_EXTENDED : 0);
    if (rc == 0) {
      printf("1\n");
      regfree(&re);
    } else {
      char message[128];
      regerror(rc, &re, message, sizeof message);
      printf("0 %s\n", message);
    }
    at += length + 1;
  }
  return 0;
}
