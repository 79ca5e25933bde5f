// System.Text.RegularExpressions for Quilvex: Engine.Run and Engine.Version,
// served over pipes on Mono.
//
// The worker starts this on the system's Mono and keeps it for its life.
// Messages are frames: a 4-byte little-endian length, then the payload. The
// first frame out is Engine.Version; after that each request gets one answer.
// A request (integers little-endian, strings a uint32 count of UTF-16 code
// units, then the units, so lone surrogates survive):
//   'R' pattern flags textMode [text] hasReplacement [replacement]
//       maxMatches testCount tests... maxLength
// textMode 0: the text follows and is kept; 1: the kept text is searched;
// 2: the text follows and is searched once. The answer is Engine.Run's.

using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Text;
using System.Text.RegularExpressions;

namespace QuilvexRegex {

public static class Engine {
  // The runtime that runs this: Mono's version as it reports it ("6.8.0.105"),
  // or the common language runtime's when Mono isn't the host.
  public static string Version() {
    Type mono = Type.GetType("Mono.Runtime");
    if (mono != null) {
      MethodInfo display = mono.GetMethod("GetDisplayName", BindingFlags.NonPublic | BindingFlags.Static);
      if (display != null) {
        string text = (string)display.Invoke(null, null);
        int space = text.IndexOf(' ');
        return space < 0 ? text : text.Substring(0, space);
      }
    }
    return Environment.Version.ToString();
  }

  static RegexOptions Options(string flags) {
    RegexOptions options = RegexOptions.None;
    foreach (char letter in flags) {
      switch (letter) {
        case 'i': options |= RegexOptions.IgnoreCase; break;
        case 'm': options |= RegexOptions.Multiline; break;
        case 's': options |= RegexOptions.Singleline; break;
        case 'x': options |= RegexOptions.IgnorePatternWhitespace; break;
        case 'n': options |= RegexOptions.ExplicitCapture; break;
        case 'r': options |= RegexOptions.RightToLeft; break;
        default: break;  // g is the search's business, not the pattern's
      }
    }
    return options;
  }

  static void Str(StringBuilder sb, string s) {
    sb.Append('"');
    foreach (char c in s) {
      switch (c) {
        case '"': sb.Append("\\\""); break;
        case '\\': sb.Append("\\\\"); break;
        case '\n': sb.Append("\\n"); break;
        case '\r': sb.Append("\\r"); break;
        case '\t': sb.Append("\\t"); break;
        default:
          // Surrogates always as escapes: a lone one can't be UTF-8.
          if (c < 0x20 || char.IsSurrogate(c)) {
            sb.Append("\\u").Append(((int)c).ToString("x4"));
          } else {
            sb.Append(c);
          }
          break;
      }
    }
    sb.Append('"');
  }

  internal static string Failure(string message) {
    StringBuilder sb = new StringBuilder("{\"ok\":false,\"error\":");
    Str(sb, message);
    return sb.Append('}').ToString();
  }

  static string UpperFirst(string message) {
    if (string.IsNullOrEmpty(message)) return message;
    return char.ToUpperInvariant(message[0]) + message.Substring(1);
  }

  static void Span(StringBuilder sb, long start, long end) {
    sb.Append("{\"start\":").Append(start).Append(",\"end\":").Append(end).Append('}');
  }

  // A RunResult without its id, as JSON, in UTF-16 offsets (which .NET's
  // are); {"tooLong":true} when the replaced text would pass maxLength; the
  // group names by number added as "groupNames".
  public static string Run(string pattern, string flags, string text, string replacement,
                           int maxMatches, string[] tests, long maxLength) {
    Regex regex;
    try {
      regex = new Regex(pattern, Options(flags));
    } catch (ArgumentException e) {
      return Failure(UpperFirst(e.Message));
    }
    var clock = System.Diagnostics.Stopwatch.StartNew();
    bool global = flags.IndexOf('g') >= 0;
    int[] numbers = regex.GetGroupNumbers();
    int top = 0;
    foreach (int n in numbers) top = Math.Max(top, n);
    string[] names = new string[top + 1];
    foreach (int n in numbers) {
      string name = regex.GroupNameFromNumber(n);
      if (n > 0 && name != n.ToString(CultureInfo.InvariantCulture)) names[n] = name;
    }

    // Right to left finds the last match first; the answer lists text order.
    var found = new List<Match>();
    bool truncated = false;
    for (Match m = regex.Match(text); m.Success; m = m.NextMatch()) {
      if (found.Count == maxMatches && replacement == null) {
        truncated = true;
        break;
      }
      found.Add(m);
      if (!global) break;
    }
    if (found.Count > maxMatches) truncated = true;
    if ((regex.Options & RegexOptions.RightToLeft) != 0) found.Reverse();

    StringBuilder matches = new StringBuilder();
    int listed = Math.Min(found.Count, maxMatches);
    // With right to left and more matches than are listed, the listed ones are
    // those the engine found first: the last ones in the text.
    int firstListed = (regex.Options & RegexOptions.RightToLeft) != 0 ? found.Count - listed : 0;
    for (int i = firstListed; i < firstListed + listed; i++) {
      Match m = found[i];
      if (i > firstListed) matches.Append(',');
      matches.Append("{\"start\":").Append(m.Index).Append(",\"end\":").Append(m.Index + m.Length)
          .Append(",\"groups\":[");
      bool first = true;
      foreach (int n in numbers) {
        if (n == 0) continue;
        Group g = m.Groups[n];
        if (!g.Success) continue;
        if (!first) matches.Append(',');
        first = false;
        matches.Append("{\"index\":").Append(n);
        if (names[n] != null) {
          matches.Append(",\"name\":");
          Str(matches, names[n]);
        }
        matches.Append(",\"start\":").Append(g.Index).Append(",\"end\":").Append(g.Index + g.Length)
            .Append('}');
      }
      matches.Append("]}");
    }

    StringBuilder replaced = null;
    StringBuilder spans = new StringBuilder();
    if (replacement != null) {
      replaced = new StringBuilder();
      int previousEnd = 0;
      for (int i = 0; i < found.Count; i++) {
        Match m = found[i];
        string expansion;
        try {
          expansion = m.Result(replacement);
        } catch (ArgumentException e) {
          return Failure("Replacement: " + e.Message);
        }
        long length = (long)replaced.Length + (m.Index - previousEnd) + expansion.Length;
        if (length > maxLength) return "{\"tooLong\":true}";
        replaced.Append(text, previousEnd, m.Index - previousEnd);
        if (i < maxMatches) {
          if (i > 0) spans.Append(',');
          Span(spans, replaced.Length, replaced.Length + expansion.Length);
        }
        replaced.Append(expansion);
        previousEnd = m.Index + m.Length;
      }
      if ((long)replaced.Length + (text.Length - previousEnd) > maxLength) return "{\"tooLong\":true}";
      replaced.Append(text, previousEnd, text.Length - previousEnd);
    }

    StringBuilder outcomes = null;
    if (tests.Length > 0) {
      outcomes = new StringBuilder("[");
      for (int i = 0; i < tests.Length; i++) {
        if (i > 0) outcomes.Append(',');
        Match t = regex.Match(tests[i]);
        if (t.Success) {
          Span(outcomes, t.Index, t.Index + t.Length);
        } else {
          outcomes.Append("null");
        }
      }
      outcomes.Append(']');
    }
    double elapsed = clock.Elapsed.TotalMilliseconds;

    StringBuilder answer = new StringBuilder(matches.Length + 256);
    answer.Append("{\"ok\":true,\"matches\":[").Append(matches).Append("],\"truncated\":")
        .Append(truncated ? "true" : "false").Append(",\"elapsed\":")
        .Append(elapsed.ToString("R", CultureInfo.InvariantCulture));
    if (replaced != null) {
      answer.Append(",\"replaced\":{\"text\":");
      Str(answer, replaced.ToString());
      answer.Append(",\"spans\":[").Append(spans).Append("],\"count\":").Append(found.Count).Append('}');
    }
    if (outcomes != null) answer.Append(",\"tests\":").Append(outcomes);
    answer.Append(",\"groupNames\":[");
    for (int n = 0; n < names.Length; n++) {
      if (n > 0) answer.Append(',');
      if (names[n] == null) {
        answer.Append("null");
      } else {
        Str(answer, names[n]);
      }
    }
    return answer.Append("]}").ToString();
  }
}

static class Program {
  static byte[] ReadExactly(Stream input, int count) {
    byte[] bytes = new byte[count];
    int at = 0;
    while (at < count) {
      int got = input.Read(bytes, at, count - at);
      if (got <= 0) return null;
      at += got;
    }
    return bytes;
  }

  static void WriteFrame(Stream output, string text) {
    byte[] payload = new UTF8Encoding(false).GetBytes(text);
    int n = payload.Length;
    output.Write(new byte[] {(byte)n, (byte)(n >> 8), (byte)(n >> 16), (byte)(n >> 24)}, 0, 4);
    output.Write(payload, 0, n);
    output.Flush();
  }

  sealed class Reader {
    readonly byte[] payload;
    int at = 1;  // past the operation

    public Reader(byte[] payload) { this.payload = payload; }
    public int U8() { return payload[at++]; }
    public int I32() { int v = BitConverter.ToInt32(payload, at); at += 4; return v; }
    public long U64() { long v = BitConverter.ToInt64(payload, at); at += 8; return v; }

    // Copied unit for unit: a decoder would turn lone surrogates into U+FFFD.
    public string Str16() {
      int count = I32();
      char[] units = new char[count];
      Buffer.BlockCopy(payload, at, units, 0, 2 * count);
      at += 2 * count;
      return new string(units);
    }
  }

  static int Main(string[] args) {
    Stream input = Console.OpenStandardInput();
    Stream output = Console.OpenStandardOutput();
    // Frames own standard output; anything else written goes to standard error.
    Console.SetOut(Console.Error);
    // Compiled by the JIT before the worker is told we are ready: the first
    // run's time is then the pattern's, not Mono's.
    Engine.Run("(?<w>\\w+)|(\\d)?\\p{L}", "gi", "Grüße 12 \uD83D\uDE00", "[${w}$2]", 20000,
               new[] {"a"}, 1 << 26);
    WriteFrame(output, Engine.Version());
    string kept = "";
    while (true) {
      byte[] header = ReadExactly(input, 4);
      if (header == null) return 0;
      byte[] payload = ReadExactly(input, BitConverter.ToInt32(header, 0));
      if (payload == null) return 0;
      if (payload.Length == 0 || payload[0] != (byte)'R') return 2;
      var r = new Reader(payload);
      string pattern = r.Str16();
      string flags = r.Str16();
      int textMode = r.U8();
      string text = textMode == 1 ? kept : r.Str16();
      if (textMode == 0) kept = text;
      string replacement = r.U8() != 0 ? r.Str16() : null;
      int maxMatches = r.I32();
      string[] tests = new string[r.I32()];
      for (int i = 0; i < tests.Length; i++) tests[i] = r.Str16();
      long maxLength = r.U64();
      string answer;
      try {
        answer = Engine.Run(pattern, flags, text, replacement, maxMatches, tests, maxLength);
      } catch (OutOfMemoryException) {
        answer = Engine.Failure(".NET’s regex ran out of memory on this pattern and text.");
      }
      WriteFrame(output, answer);
    }
  }
}

}  // namespace QuilvexRegex
