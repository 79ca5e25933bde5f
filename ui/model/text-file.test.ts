import { describe, expect, it } from "vitest";
import { formatSize, looksBinary, textLabel } from "./text-file";

describe("formatSize", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1_048_575, "1024.0 KB"],
    [2_097_152, "2.0 MB"],
    [52_428_800, "50.0 MB"],
  ])("%i bytes", (bytes, text) => expect(formatSize(bytes)).toBe(text));
});

describe("looksBinary", () => {
  it("looks for a zero byte among the first 8,000 bytes only", () => {
    const text = new Uint8Array(9000).fill(65);
    expect(looksBinary(text)).toBe(false);
    text[8500] = 0;
    expect(looksBinary(text)).toBe(false);
    text[7999] = 0;
    expect(looksBinary(text)).toBe(true);
  });
});

describe("textLabel", () => {
  it("warns about a large text without a file, and says nothing for a small one", () => {
    expect(textLabel(null, 1_000_000).text).toBe("");
    expect(textLabel(null, 1_000_001).text).toBe("Over 1 MB: not kept when Quilvex closes");
  });

  it("names the file, its size, and whether it was edited or not kept", () => {
    const file = { name: "log.txt", path: "/tmp/log.txt", size: 2_097_152, edited: false };
    expect(textLabel(file, 10).text).toBe("log.txt · 2.0 MB");
    expect(textLabel({ ...file, edited: true }, 10)).toEqual({
      text: "log.txt · 2.0 MB · edited",
      title: "log.txt · 2.0 MB · edited",
      error: false,
    });
    expect(textLabel(file, 0).text).toBe("log.txt · 2.0 MB · too large to keep; open it again");
  });
});
