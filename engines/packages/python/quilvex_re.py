"""Python's re for Quilvex: dt_compile and dt_find, served over pipes.

The worker runs this with `python3 -I -S` and talks to it in frames: a 4-byte
little-endian length, then the payload. The first frame out is the version of
the interpreter; after that every request frame gets one answer frame.

Requests (integers little-endian, strings a uint32 byte length and UTF-8):
  b"C" pattern flags               -> dt_compile
  b"F" mode [text] limit has_template [template] budget
                                   -> dt_find; mode 0: the text follows and is
                                      kept, 1: search the kept text, 2: the text
                                      follows and is searched once (a test string)
Answers:
  compile: 0, group count, per group 1 a flag and a name   | 1, message
  find:    0, matches, spans per match, int32 spans, [expansions]
           | 1 (the replaced text would pass the budget) | 2, message
"""

import re
import sys
import warnings
from array import array
from struct import pack, unpack_from

# re warns about constructs that may change meaning (FutureWarning); the
# user's pattern is theirs to write, and the warnings would only reach stderr.
warnings.simplefilter("ignore")

FLAGS = {"i": re.IGNORECASE, "m": re.MULTILINE, "s": re.DOTALL, "x": re.VERBOSE, "a": re.ASCII}

compiled = None


def dt_compile(source, flags):
    """Compiles and keeps the pattern: group names by number, or re's message."""
    global compiled
    compiled = None
    options = 0
    for letter in flags:
        options |= FLAGS.get(letter, 0)
    try:
        compiled = re.compile(source, options)
    except re.error as error:
        return str(error)
    except (OverflowError, RecursionError, ValueError) as error:
        return str(error)
    names = [None] * (compiled.groups + 1)
    for name, number in compiled.groupindex.items():
        names[number] = name
    return names


def expander(template):
    """match.expand(template), with the template read once per call of dt_find
    rather than once per match: Python 3.11's expand parses it every time,
    which for a long template costs more than the search. It is read before
    the search, as re.sub does, so a bad group reference or escape is refused
    even when nothing matches."""
    parse = getattr(re, "_compile_repl", None)
    fill = getattr(getattr(re, "_parser", None), "expand_template", None)
    if parse is None or fill is None:
        # re.sub on the empty string reads the template the same way first.
        compiled.sub(template, "", count=1)
        return lambda match: match.expand(template)
    parsed = parse(template, compiled)
    return lambda match: fill(parsed, match)


def dt_find(text, limit, template, budget):
    """Spans of every match (group 0 and each group, -1 when unset), flat, and
    each match's expansion; None once the replaced length passes the budget;
    a string when an expansion fails."""
    spans = array("i")
    expansions = []
    groups = compiled.groups
    if limit == 1:
        found = compiled.search(text)
        matches = [found] if found is not None else []
    else:
        matches = compiled.finditer(text)
    expand = None
    if template is not None:
        try:
            expand = expander(template)
        except (re.error, IndexError, ValueError) as error:
            return str(error)
    length = len(text)
    count = 0
    for match in matches:
        for group in range(groups + 1):
            spans.extend(match.span(group))
        if template is not None:
            try:
                expansion = expand(match)
            except (re.error, IndexError, ValueError) as error:
                return str(error)
            length += len(expansion) - (match.end() - match.start())
            if length > budget:
                return None
            expansions.append(expansion)
        count += 1
        if count == limit:
            break
    return spans, expansions


def read_exactly(stream, n):
    data = stream.read(n)
    if len(data) != n:
        sys.exit(0)
    return data


def write_frame(out, payload):
    out.write(pack("<I", len(payload)))
    out.write(payload)
    out.flush()


class Reader:
    def __init__(self, payload):
        self.payload = payload
        self.at = 1

    def u8(self):
        self.at += 1
        return self.payload[self.at - 1]

    def i32(self):
        (value,) = unpack_from("<i", self.payload, self.at)
        self.at += 4
        return value

    def u64(self):
        (value,) = unpack_from("<Q", self.payload, self.at)
        self.at += 8
        return value

    def string(self):
        (n,) = unpack_from("<I", self.payload, self.at)
        self.at += 4 + n
        return self.payload[self.at - n:self.at].decode("utf-8")


def encode(text):
    data = text.encode("utf-8", "surrogatepass")
    return pack("<I", len(data)) + data


def answer_compile(reader):
    result = dt_compile(reader.string(), reader.string())
    if isinstance(result, str):
        return b"\x01" + encode(result)
    parts = [b"\x00", pack("<I", len(result) - 1)]
    for name in result[1:]:
        parts.append(b"\x00" if name is None else b"\x01" + encode(name))
    return b"".join(parts)


def answer_find(reader, kept):
    mode = reader.u8()
    if mode == 1:
        text = kept[0]
    else:
        text = reader.string()
        if mode == 0:
            kept[0] = text
    limit = reader.i32()
    template = reader.string() if reader.u8() else None
    budget = reader.u64()
    result = dt_find(text, limit, template, budget)
    if result is None:
        return b"\x01"
    if isinstance(result, str):
        return b"\x02" + encode(result)
    spans, expansions = result
    per_match = 2 * (compiled.groups + 1)
    if sys.byteorder != "little":
        spans.byteswap()
    parts = [b"\x00", pack("<II", len(spans) // per_match, per_match), spans.tobytes()]
    parts.extend(encode(expansion) for expansion in expansions)
    return b"".join(parts)


def main():
    source = sys.stdin.buffer
    out = sys.stdout.buffer
    write_frame(out, sys.version.split(" ")[0].encode("ascii"))
    kept = [""]
    while True:
        header = source.read(4)
        if len(header) < 4:
            return
        (length,) = unpack_from("<I", header)
        payload = read_exactly(source, length)
        reader = Reader(payload)
        op = payload[:1]
        if op == b"C":
            write_frame(out, answer_compile(reader))
        elif op == b"F":
            write_frame(out, answer_find(reader, kept))
        else:
            sys.exit(2)


main()
