// The shapes the Code tab's model reads from the run protocol.
import type { MatchSpan } from "../../run/protocol";
import type { SideRunResult } from "../../run/side-runner";

export type { MatchSpan };
export type SideRunResultLike = SideRunResult;
