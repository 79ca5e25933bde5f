// The byte layers of a share link: raw DEFLATE (RFC 1951) through the web
// platform's own compression streams, and URL-safe Base64 (RFC 4648 section
// 5, no padding). Inflating reads the stream chunk by chunk and stops at a
// byte limit, so a small link that inflates to gigabytes costs no more than
// the limit.

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const VALUES = new Int8Array(128).fill(-1);
for (let index = 0; index < ALPHABET.length; index++) VALUES[ALPHABET.charCodeAt(index)] = index;

/** URL-safe Base64 of `bytes`, without padding. */
export function base64UrlEncode(bytes: Uint8Array): string {
  const parts: string[] = [];
  let chunk = "";
  for (let at = 0; at < bytes.length; at += 3) {
    const a = bytes[at];
    const b = at + 1 < bytes.length ? bytes[at + 1] : 0;
    const c = at + 2 < bytes.length ? bytes[at + 2] : 0;
    const triple = (a << 16) | (b << 8) | c;
    chunk += ALPHABET[(triple >> 18) & 63] + ALPHABET[(triple >> 12) & 63];
    if (at + 1 < bytes.length) chunk += ALPHABET[(triple >> 6) & 63];
    if (at + 2 < bytes.length) chunk += ALPHABET[triple & 63];
    // Joined in pieces: one string grown by a few million concatenations is slow in some engines.
    if (chunk.length >= 8192) {
      parts.push(chunk);
      chunk = "";
    }
  }
  parts.push(chunk);
  return parts.join("");
}

/**
 * The bytes of URL-safe Base64 text without padding, or null when the text
 * holds any other character or has a length no encoding gives (4n + 1).
 */
export function base64UrlDecode(text: string): Uint8Array | null {
  if (text.length % 4 === 1) return null;
  const bytes = new Uint8Array(Math.floor((text.length * 3) / 4));
  let written = 0;
  let buffer = 0;
  let bits = 0;
  for (let index = 0; index < text.length; index++) {
    const code = text.charCodeAt(index);
    const value = code < 128 ? VALUES[code] : -1;
    if (value < 0) return null;
    buffer = ((buffer << 6) | value) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[written++] = (buffer >> bits) & 0xff;
    }
  }
  return bytes.subarray(0, written);
}

async function drain(
  stream: ReadableStream<Uint8Array>,
  limit: number,
  progress?: (bytes: number) => void,
): Promise<Uint8Array | null> {
  const reader = stream.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      progress?.(total);
      if (total > limit) {
        // Stops the inflation: nothing more is made once the limit is passed.
        await reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
  } catch {
    return null;
  }
  const joined = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

function through(bytes: Uint8Array, transform: CompressionStream | DecompressionStream): ReadableStream<Uint8Array> {
  const writer = transform.writable.getWriter();
  // Failures surface on the readable side; the writer's own promises are only kept from going unhandled.
  writer.write(bytes as Uint8Array<ArrayBuffer>).catch(() => {});
  writer.close().catch(() => {});
  return transform.readable as ReadableStream<Uint8Array>;
}

/** Raw DEFLATE of `bytes`. */
export async function deflateRaw(bytes: Uint8Array): Promise<Uint8Array> {
  const deflated = await drain(through(bytes, new CompressionStream("deflate-raw")), Number.POSITIVE_INFINITY);
  if (deflated === null) throw new Error("This web view couldn’t compress the link.");
  return deflated;
}

/** Compressed bytes handed to the inflater at a time: DEFLATE makes at most about 1,032 bytes of one, so a piece inflates to about 1 MB at most. */
const FEED_BYTES = 1024;

/**
 * The inflated bytes of raw DEFLATE data, or null when the data is damaged,
 * truncated, followed by anything, or inflates past `limit` bytes.
 * `progress` hears the bytes inflated so far after each chunk.
 *
 * The data goes in piece by piece while the output is read: WebKit inflates
 * whatever one write holds into one chunk, so a bomb written whole would be
 * inflated whole before its size could be seen.
 */
export async function inflateRaw(
  bytes: Uint8Array,
  limit: number,
  progress?: (bytes: number) => void,
): Promise<Uint8Array | null> {
  let stream: DecompressionStream;
  try {
    stream = new DecompressionStream("deflate-raw");
  } catch {
    return null;
  }
  const writer = stream.writable.getWriter();
  let stopped = false;
  const feeding = (async () => {
    for (let at = 0; at < bytes.length && !stopped; at += FEED_BYTES) {
      await writer.write(bytes.subarray(at, at + FEED_BYTES) as Uint8Array<ArrayBuffer>);
    }
    if (!stopped) await writer.close();
  })().catch(() => {});
  const inflated = await drain(stream.readable as ReadableStream<Uint8Array>, limit, progress);
  stopped = true;
  if (inflated === null) await writer.abort().catch(() => {});
  await feeding;
  return inflated;
}
