// reference: Go's regexp run directly, for the Go engine's differential test.
//
// Each input line is a case, four fields separated by spaces: pattern,
// flags, text, replacement, each an "x" and its UTF-8 bytes in hex. Each output line is the case's every
// match as UTF-16 offsets ("start-end/group start-end/…" with "_" for a group
// that took part in nothing, matches separated by spaces, "none" for no
// match), a tab, and the hex of ReplaceAllString's text, computed by the
// library itself rather than as the helper assembles it.
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"os"
	"regexp"
	"strings"
	"unicode/utf16"
)

func units(s string) int { return len(utf16.Encode([]rune(s))) }

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, 1<<20), 1<<26)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		fields := strings.Fields(in.Text())
		decoded := make([]string, 4)
		for i := range decoded {
			b, _ := hex.DecodeString(strings.TrimPrefix(fields[i], "x"))
			decoded[i] = string(b)
		}
		pattern, flags, text, replacement := decoded[0], decoded[1], decoded[2], decoded[3]
		prefix := ""
		if flags != "" {
			prefix = "(?" + flags + ")"
		}
		re, err := regexp.Compile(prefix + pattern)
		if err != nil {
			fmt.Fprintf(out, "error\t\n")
			continue
		}
		var spans []string
		for _, m := range re.FindAllStringSubmatchIndex(text, -1) {
			var parts []string
			for i := 0; i < len(m); i += 2 {
				if m[i] < 0 {
					parts = append(parts, "_")
				} else {
					parts = append(parts, fmt.Sprintf("%d-%d", units(text[:m[i]]), units(text[:m[i+1]])))
				}
			}
			spans = append(spans, strings.Join(parts, "/"))
		}
		if len(spans) == 0 {
			spans = []string{"none"}
		}
		replaced := re.ReplaceAllString(text, replacement)
		fmt.Fprintf(out, "%s\t%s\n", strings.Join(spans, " "), hex.EncodeToString([]byte(replaced)))
	}
}
