// The flavor catalogue as the page uses it. Every entry, and every rule about
// entries, comes from the analysis core in one call at start; this module only
// indexes the answer.
import type { Core } from "./core/core";

export type FlavorId = string;

export interface Flavor {
  id: FlavorId;
  label: string;
  title: string;
  /** [letter, description] in button order; "g" first. */
  flags: [string, string][];
  debugger: boolean;
  engine?: { id: string; label: string; dialect: string };
  pomsky?: { target: FlavorId };
  legacy?: boolean;
  /** `engineFamily` of this flavor, in catalogue order. */
  family: FlavorId[];
  runFlavor: FlavorId;
  menuSortKey: string;
  engineCheckName?: string;
}

export interface CatalogueAnswer {
  flavors: Flavor[];
  menuOrder: FlavorId[];
}

export class Catalogue {
  flavors: readonly Flavor[] = [];
  menuOrder: readonly FlavorId[] = [];
  private readonly byId = new Map<FlavorId, Flavor>();

  constructor(private readonly core: Core) {
    this.load({});
  }

  /** Takes the engine versions that run here ({flavor id: version}) into the titles. */
  useVersions(versions: Record<string, string>): void {
    this.load(versions);
  }

  private load(versions: Record<string, string>): void {
    const answer = this.core.value("catalogue", { versions });
    this.flavors = answer.flavors;
    this.menuOrder = answer.menuOrder;
    this.byId.clear();
    for (const flavor of answer.flavors) this.byId.set(flavor.id, flavor);
  }

  isFlavorId(value: unknown): value is FlavorId {
    return typeof value === "string" && this.byId.has(value);
  }

  /** The flavor of a catalogue id. REQUIRES: `isFlavorId(id)`. */
  get(id: FlavorId): Flavor {
    const flavor = this.byId.get(id);
    if (!flavor) throw new Error(`unknown flavor ${id}`);
    return flavor;
  }

  engineFamily(id: FlavorId): readonly FlavorId[] {
    return this.get(id).family;
  }

  runFlavor(id: FlavorId): FlavorId {
    return this.get(id).runFlavor;
  }

  isPomskyFlavor(id: FlavorId): boolean {
    return this.get(id).pomsky !== undefined;
  }

  hasFlag(id: FlavorId, letter: string): boolean {
    return this.get(id).flags.some(([l]) => l === letter);
  }

  /** The selected letters this flavor has, in its own order: what reaches an engine. */
  effectiveFlags(id: FlavorId, selected: Iterable<string>): string {
    return this.core.value("effectiveFlags", { flavor: id, selected: [...selected].join("") });
  }
}
