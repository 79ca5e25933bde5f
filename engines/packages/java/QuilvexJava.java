// java.util.regex for Quilvex: one run per request, over pipes.
//
// The worker starts this on the JVM of the system and keeps it for its life.
// Messages are frames: a 4-byte little-endian length, then the payload. The
// first frame out is the Java version; after that each request gets one
// answer. A request (integers little-endian, strings a uint32 count of UTF-16
// code units, then the units, so lone surrogates survive):
//   'R' pattern flags textMode [text] hasReplacement [replacement]
//       maxMatches testCount tests... maxLength
// textMode 0: the text follows and is kept; 1: the kept text is searched;
// 2: the text follows and is searched once.
// The answer is UTF-8 JSON: a RunResult without its id, in UTF-16 offsets,
// with the group names added as "groupNames"; or {"tooLong": true}.

import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

public final class QuilvexJava {
  // Java's matcher recurses for many constructs; a deep stack lets long texts
  // through before a StackOverflowError ends the run.
  private static final long RUN_STACK = 512L << 20;

  private static final class Request {
    String pattern;
    String flags;
    String text;
    String replacement;
    int maxMatches;
    String[] tests;
    long maxLength;
  }

  private static final class Reader {
    private final ByteBuffer in;

    Reader(byte[] payload) {
      in = ByteBuffer.wrap(payload).order(ByteOrder.LITTLE_ENDIAN);
      in.get();  // the operation
    }

    int u8() { return in.get() & 0xFF; }
    int i32() { return in.getInt(); }
    long u64() { return in.getLong(); }

    String str16() {
      int count = in.getInt();
      char[] units = new char[count];
      in.asCharBuffer().get(units);
      in.position(in.position() + 2 * count);
      return new String(units);
    }
  }

  static int flagBits(String flags) {
    int bits = 0;
    for (int i = 0; i < flags.length(); i++) {
      switch (flags.charAt(i)) {
        case 'i': bits |= Pattern.CASE_INSENSITIVE; break;
        case 'm': bits |= Pattern.MULTILINE; break;
        case 's': bits |= Pattern.DOTALL; break;
        case 'x': bits |= Pattern.COMMENTS; break;
        case 'u': bits |= Pattern.UNICODE_CASE; break;
        case 'U': bits |= Pattern.UNICODE_CHARACTER_CLASS; break;
        case 'd': bits |= Pattern.UNIX_LINES; break;
        default: break;  // g is the search's business, not the pattern's
      }
    }
    return bits;
  }

  // Group names by number. Java 17 keeps them behind a package-private
  // method (public from Java 20); the worker opens the package to us.
  static String[] groupNames(Pattern pattern, int groupCount) {
    String[] names = new String[groupCount + 1];
    try {
      Method method = Pattern.class.getDeclaredMethod("namedGroups");
      method.setAccessible(true);
      @SuppressWarnings("unchecked")
      Map<String, Integer> named = (Map<String, Integer>) method.invoke(pattern);
      for (Map.Entry<String, Integer> entry : named.entrySet()) {
        if (entry.getValue() <= groupCount) names[entry.getValue()] = entry.getKey();
      }
    } catch (ReflectiveOperationException | RuntimeException e) {
      // Names are a courtesy; the groups and their offsets still come.
    }
    return names;
  }

  static void string(StringBuilder out, String s) {
    out.append('"');
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          // Surrogates always as escapes: a lone one can't be UTF-8.
          if (c < 0x20 || Character.isSurrogate(c)) {
            out.append(String.format("\\u%04x", (int) c));
          } else {
            out.append(c);
          }
      }
    }
    out.append('"');
  }

  static String failure(String message) {
    StringBuilder out = new StringBuilder("{\"ok\":false,\"error\":");
    string(out, message);
    return out.append('}').toString();
  }

  static String upperFirst(String message) {
    if (message.isEmpty()) return message;
    return Character.toUpperCase(message.charAt(0)) + message.substring(1);
  }

  static void match(StringBuilder out, Matcher m, String[] names) {
    out.append("{\"start\":").append(m.start()).append(",\"end\":").append(m.end())
        .append(",\"groups\":[");
    boolean first = true;
    for (int g = 1; g <= m.groupCount(); g++) {
      if (m.start(g) < 0) continue;
      if (!first) out.append(',');
      first = false;
      out.append("{\"index\":").append(g);
      if (names[g] != null) {
        out.append(",\"name\":");
        string(out, names[g]);
      }
      out.append(",\"start\":").append(m.start(g)).append(",\"end\":").append(m.end(g)).append('}');
    }
    out.append("]}");
  }

  static String run(Request r) {
    Pattern pattern;
    try {
      pattern = Pattern.compile(r.pattern, flagBits(r.flags));
    } catch (PatternSyntaxException e) {
      String where = e.getIndex() >= 0 ? " near index " + e.getIndex() : "";
      return failure(upperFirst(e.getDescription()) + where);
    } catch (IllegalArgumentException e) {
      return failure(upperFirst(String.valueOf(e.getMessage())));
    }
    long started = System.nanoTime();
    boolean global = r.flags.indexOf('g') >= 0;
    Matcher m = pattern.matcher(r.text);
    String[] names = groupNames(pattern, m.groupCount());

    StringBuilder matches = new StringBuilder();
    StringBuilder replaced = r.replacement != null ? new StringBuilder() : null;
    StringBuilder spans = new StringBuilder();
    int listed = 0;
    long count = 0;
    int previousEnd = 0;
    boolean truncated = false;
    while (m.find()) {
      if (listed == r.maxMatches) {
        truncated = true;
        if (replaced == null) break;
      } else {
        if (listed > 0) matches.append(',');
        match(matches, m, names);
        listed++;
      }
      if (replaced != null) {
        int before = replaced.length() + (m.start() - previousEnd);
        try {
          m.appendReplacement(replaced, r.replacement);
        } catch (IllegalArgumentException | IndexOutOfBoundsException e) {
          return failure("Replacement: " + e.getMessage());
        }
        if (replaced.length() > r.maxLength) return "{\"tooLong\":true}";
        if (count < r.maxMatches) {
          if (count > 0) spans.append(',');
          spans.append("{\"start\":").append(before).append(",\"end\":").append(replaced.length())
              .append('}');
        }
        previousEnd = m.end();
        count++;
      }
      if (!global) break;
    }
    if (replaced != null) {
      if (replaced.length() + (long) (r.text.length() - previousEnd) > r.maxLength) {
        return "{\"tooLong\":true}";
      }
      m.appendTail(replaced);
    }
    StringBuilder tests = null;
    if (r.tests.length > 0) {
      tests = new StringBuilder("[");
      for (int i = 0; i < r.tests.length; i++) {
        if (i > 0) tests.append(',');
        Matcher t = pattern.matcher(r.tests[i]);
        if (t.find()) {
          tests.append("{\"start\":").append(t.start()).append(",\"end\":").append(t.end()).append('}');
        } else {
          tests.append("null");
        }
      }
      tests.append(']');
    }
    double elapsed = (System.nanoTime() - started) / 1e6;

    StringBuilder out = new StringBuilder(matches.length() + 256);
    out.append("{\"ok\":true,\"matches\":[").append(matches).append("],\"truncated\":")
        .append(truncated).append(",\"elapsed\":").append(elapsed);
    if (replaced != null) {
      out.append(",\"replaced\":{\"text\":");
      string(out, replaced.toString());
      out.append(",\"spans\":[").append(spans).append("],\"count\":").append(count).append('}');
    }
    if (tests != null) out.append(",\"tests\":").append(tests);
    out.append(",\"groupNames\":[");
    for (int g = 0; g < names.length; g++) {
      if (g > 0) out.append(',');
      if (names[g] == null) {
        out.append("null");
      } else {
        string(out, names[g]);
      }
    }
    return out.append("]}").toString();
  }

  // A class rather than a lambda: a lambda's first use bootstraps
  // java.lang.invoke, which costs more start-up time than the run itself.
  private static final class GuardedRun implements Runnable {
    private final Request request;
    String answer;

    GuardedRun(Request request) { this.request = request; }

    @Override
    public void run() {
      try {
        answer = QuilvexJava.run(request);
      } catch (StackOverflowError e) {
        answer = failure("Java’s regex ran out of stack on this pattern and text (StackOverflowError).");
      } catch (OutOfMemoryError e) {
        answer = failure("Java’s regex ran out of memory on this pattern and text.");
      }
    }
  }

  static String runGuarded(Request r) throws InterruptedException {
    GuardedRun run = new GuardedRun(r);
    Thread thread = new Thread(null, run, "run", RUN_STACK);
    thread.start();
    thread.join();
    return run.answer;
  }

  static void writeFrame(OutputStream out, byte[] payload) throws IOException {
    int n = payload.length;
    out.write(new byte[] {(byte) n, (byte) (n >>> 8), (byte) (n >>> 16), (byte) (n >>> 24)});
    out.write(payload);
    out.flush();
  }

  public static void main(String[] args) throws Exception {
    // Frames own standard output; anything else printed goes to standard error.
    OutputStream out = new FileOutputStream(FileDescriptor.out);
    System.setOut(new PrintStream(new FileOutputStream(FileDescriptor.err), true));
    if (args.length > 0 && args[0].equals("--warm-up")) {
      warmUp();
      return;
    }
    DataInputStream in = new DataInputStream(new BufferedInputStream(System.in, 1 << 16));
    // Compiled before the worker is told we are ready: the first run's time
    // is then the pattern's, not the JVM's.
    warmUp();
    writeFrame(out, System.getProperty("java.version").getBytes(StandardCharsets.UTF_8));
    String kept = "";
    byte[] header = new byte[4];
    while (true) {
      try {
        in.readFully(header);
      } catch (EOFException e) {
        return;
      }
      int length = (header[0] & 0xFF) | (header[1] & 0xFF) << 8 | (header[2] & 0xFF) << 16
          | (header[3] & 0xFF) << 24;
      byte[] payload = new byte[length];
      in.readFully(payload);
      if (payload.length == 0 || payload[0] != 'R') System.exit(2);
      Reader reader = new Reader(payload);
      Request r = new Request();
      r.pattern = reader.str16();
      r.flags = reader.str16();
      int textMode = reader.u8();
      r.text = textMode == 1 ? kept : reader.str16();
      if (textMode == 0) kept = r.text;
      r.replacement = reader.u8() != 0 ? reader.str16() : null;
      r.maxMatches = reader.i32();
      r.tests = new String[reader.i32()];
      for (int i = 0; i < r.tests.length; i++) r.tests[i] = reader.str16();
      r.maxLength = reader.u64();
      writeFrame(out, runGuarded(r).getBytes(StandardCharsets.UTF_8));
    }
  }

  // A run or two through everything a request touches: at build time to
  // record the classes in the class data archive, at start to load them.
  static void warmUp() throws InterruptedException {
    Request r = new Request();
    r.pattern = "(?<w>\\w+)|(\\d)?\\p{L}";
    r.flags = "giU";
    r.text = "Grüße 12 \uD83D\uDE00";
    r.replacement = "[${w}$2]";
    r.maxMatches = 20000;
    r.tests = new String[] {"a"};
    r.maxLength = 1 << 26;
    runGuarded(r);
    r.pattern = "(";
    runGuarded(r);
  }
}
