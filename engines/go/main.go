// quilvex-go: Go's regexp package for quilvex-worker, in a process of its own.
//
// The worker's Go adapter starts this program on first use and talks to it
// over its standard input and output in frames: a 4-byte little-endian
// length, then that many bytes. The first frame is the program's own: Go's
// version ("1.26.8"), which says it is ready. Then each request gets one
// answer. Inside a frame every integer is little-endian and every string is
// a uint32 byte length followed by its UTF-8 bytes.
//
//	'C' pattern, flags                   → 1, groups (uint32), a name per group 0…n
//	                                       0, message (Go's own)
//	'T' text                             → 0 (the text is kept for 'F')
//	'F' kept (byte), text (empty when kept: the text of the last 'T'),
//	    limit (int64), has replacement (byte), replacement,
//	    longest replaced text (uint64, UTF-16 code units)
//	                                     → 0, count (uint32), slots per match (uint32),
//	                                          the offsets (int32, bytes, -1 unset),
//	                                          with a replacement one expansion per match
//	                                       1 (the replaced text would be too long)
//	                                       2, message
//
// `quilvex-go --version` prints the version and ends.
package main

import (
	"bufio"
	"encoding/binary"
	"errors"
	"fmt"
	"io"
	"os"
	"regexp"
	"runtime"
	"slices"
	"strings"
	"unicode/utf8"
)

// The compiled pattern of the last successful 'C'; nil before one.
var compiled *regexp.Regexp

// The text of the last 'T': a long text crosses the pipe once, not per run.
var kept []byte

func version() string { return strings.TrimPrefix(runtime.Version(), "go") }

// reader walks one request's payload; a short payload is the driver's bug.
type reader struct {
	data []byte
	err  error
}

func (r *reader) take(n int) []byte {
	if r.err != nil || n < 0 || n > len(r.data) {
		r.err = errors.New("a request ended early")
		return nil
	}
	out := r.data[:n]
	r.data = r.data[n:]
	return out
}

func (r *reader) u8() byte {
	if b := r.take(1); b != nil {
		return b[0]
	}
	return 0
}

func (r *reader) u32() uint32 {
	if b := r.take(4); b != nil {
		return binary.LittleEndian.Uint32(b)
	}
	return 0
}

func (r *reader) u64() uint64 {
	if b := r.take(8); b != nil {
		return binary.LittleEndian.Uint64(b)
	}
	return 0
}

func (r *reader) bytes() []byte { return r.take(int(r.u32())) }

type writer struct{ out []byte }

func (w *writer) u8(v byte)    { w.out = append(w.out, v) }
func (w *writer) u32(v uint32) { w.out = binary.LittleEndian.AppendUint32(w.out, v) }
func (w *writer) str(s []byte) {
	w.u32(uint32(len(s)))
	w.out = append(w.out, s...)
}

// Go's syntax has every flag as an inline group, so flags become a prefix.
func flagPrefix(flags string) string {
	var letters strings.Builder
	for _, f := range flags {
		if strings.ContainsRune("imsU", f) && !strings.ContainsRune(letters.String(), f) {
			letters.WriteRune(f)
		}
	}
	if letters.Len() == 0 {
		return ""
	}
	return "(?" + letters.String() + ")"
}

func compile(r *reader) []byte {
	pattern := string(r.bytes())
	flags := string(r.bytes())
	var w writer
	if r.err != nil {
		w.u8(0)
		w.str([]byte(r.err.Error()))
		return w.out
	}
	re, err := regexp.Compile(flagPrefix(flags) + pattern)
	if err != nil {
		// The message quotes the pattern; without the prefix it quotes what the
		// user wrote. A prefix of flags can't make a pattern fail on its own.
		if _, bare := regexp.Compile(pattern); bare != nil {
			err = bare
		}
		compiled = nil
		w.u8(0)
		w.str([]byte(err.Error()))
		return w.out
	}
	compiled = re
	w.u8(1)
	w.u32(uint32(re.NumSubexp()))
	for _, name := range re.SubexpNames() {
		w.str([]byte(name))
	}
	return w.out
}

// The length of UTF-8 `s` in UTF-16 code units, as the page counts.
func utf16Length(s []byte) int64 {
	n := int64(0)
	for len(s) > 0 {
		r, size := utf8.DecodeRune(s)
		if r >= 0x10000 {
			n += 2
		} else {
			n++
		}
		s = s[size:]
	}
	return n
}

func find(r *reader) []byte {
	useKept := r.u8() != 0
	text := r.bytes()
	if useKept {
		text = kept
	}
	limit := int64(r.u64())
	hasReplacement := r.u8() != 0
	template := r.bytes()
	longest := int64(r.u64())
	var w writer
	if r.err != nil || compiled == nil {
		w.u8(2)
		if r.err != nil {
			w.str([]byte(r.err.Error()))
		} else {
			w.str([]byte("no pattern is compiled"))
		}
		return w.out
	}
	n := int(limit)
	if limit < 0 {
		n = -1
	}
	// FindAll walks the text as ReplaceAll does: an empty match right after
	// the previous match is no match, and the walk moves on a character.
	matches := compiled.FindAllSubmatchIndex(text, n)
	slots := 2 * (compiled.NumSubexp() + 1)

	var expansions [][]byte
	if hasReplacement {
		expansions = make([][]byte, 0, len(matches))
		length := utf16Length(text)
		for _, m := range matches {
			expansion := compiled.Expand(nil, template, text, m)
			length += utf16Length(expansion) - utf16Length(text[m[0]:m[1]])
			if length > longest {
				w.u8(1)
				return w.out
			}
			expansions = append(expansions, expansion)
		}
	}
	w.u8(0)
	w.u32(uint32(len(matches)))
	w.u32(uint32(slots))
	w.out = slices.Grow(w.out, len(matches)*slots*4)
	for _, m := range matches {
		for _, offset := range m {
			w.u32(uint32(int32(offset)))
		}
	}
	for _, e := range expansions {
		w.str(e)
	}
	return w.out
}

func answer(request []byte) []byte {
	if len(request) == 0 {
		return nil
	}
	r := &reader{data: request[1:]}
	switch request[0] {
	case 'C':
		return compile(r)
	case 'T':
		kept = append([]byte(nil), r.bytes()...)
		return []byte{0}
	case 'F':
		return find(r)
	}
	var w writer
	w.u8(2)
	w.str([]byte(fmt.Sprintf("unknown request %q", request[0])))
	return w.out
}

func main() {
	if len(os.Args) > 1 && os.Args[1] == "--version" {
		fmt.Println(version())
		return
	}
	in := bufio.NewReaderSize(os.Stdin, 1<<16)
	out := bufio.NewWriterSize(os.Stdout, 1<<16)
	var header [4]byte
	reply := []byte(version()) // the ready frame, then one answer per request
	for {
		binary.LittleEndian.PutUint32(header[:], uint32(len(reply)))
		if _, err := out.Write(header[:]); err != nil {
			return
		}
		if _, err := out.Write(reply); err != nil {
			return
		}
		if err := out.Flush(); err != nil {
			return
		}
		if _, err := io.ReadFull(in, header[:]); err != nil {
			return // the worker closed the pipe: its life, and ours, is over
		}
		request := make([]byte, binary.LittleEndian.Uint32(header[:]))
		if _, err := io.ReadFull(in, request); err != nil {
			return
		}
		reply = answer(request)
	}
}
