// The frame of the pattern field: the delimiters and the flags after the
// closing one, and the field's invalid mark. The editor inside it is the
// editors' own.
import type { Panel } from "../panel";

interface PatternFieldSlice {
  flags: string;
  slashes: boolean;
  invalid: boolean;
}

export const patternFieldPanel: Panel<PatternFieldSlice> = {
  name: "pattern-field",
  select: (state, { derive }) => ({
    flags: derive.effectiveFlags(state.flavor, state.selected),
    // Only JavaScript and PCRE2 write their patterns between slashes.
    slashes: state.flavor === "javascript" || state.flavor === "pcre2",
    invalid: derive.errorLine(state).invalid,
  }),
  mount(host) {
    const flags = host.querySelector<HTMLElement>("#pattern-flags");
    if (!flags) throw new Error("The pattern field has no #pattern-flags.");
    return {
      update(slice) {
        flags.textContent = slice.flags;
        flags.title = slice.flags ? "The flags, set with the buttons above" : "";
        host.classList.toggle("no-slashes", !slice.slashes);
        host.classList.toggle("invalid", slice.invalid);
      },
    };
  },
};
