// Matches packed into one array of integers for the trip to the page.
// Copying 20,000 small objects between threads costs more than the search
// that found them: from the javascript Web Worker they come as one
// transferred buffer, from a native worker as one JSON list of numbers (a
// third the size of the objects), and the page unpacks them in a single pass.
import type { GroupSpan, MatchSpan } from "./protocol";

export interface PackedMatches {
  /** Per match: start, end, group count, then per group: index, start, end. */
  data: Int32Array | readonly number[];
  /** Group names by group number, for the groups that have one. */
  names: Record<number, string>;
}

export function packMatches(matches: readonly MatchSpan[]): PackedMatches & { data: Int32Array } {
  let size = 0;
  for (const match of matches) size += 3 + 3 * match.groups.length;
  const data = new Int32Array(size);
  const names: Record<number, string> = {};
  let at = 0;
  for (const match of matches) {
    data[at++] = match.start;
    data[at++] = match.end;
    data[at++] = match.groups.length;
    for (const group of match.groups) {
      data[at++] = group.index;
      data[at++] = group.start;
      data[at++] = group.end;
      if (group.name !== undefined) names[group.index] = group.name;
    }
  }
  return { data, names };
}

/** The answer with its matches unpacked; any other message as it came. */
export function withMatches<M extends object>(message: M): M {
  if (!("packedMatches" in message)) return message;
  const { packedMatches, ...rest } = message as M & { packedMatches: PackedMatches };
  return { ...rest, matches: unpackMatches(packedMatches) } as M;
}

export function unpackMatches({ data, names }: PackedMatches): MatchSpan[] {
  const matches: MatchSpan[] = [];
  let at = 0;
  while (at < data.length) {
    const start = data[at++];
    const end = data[at++];
    const count = data[at++];
    const groups: GroupSpan[] = [];
    for (let k = 0; k < count; k++) {
      const index = data[at++];
      const group: GroupSpan = { index, start: data[at++], end: data[at++] };
      const name = names[index];
      if (name !== undefined) group.name = name;
      groups.push(group);
    }
    matches.push({ start, end, groups });
  }
  return matches;
}
