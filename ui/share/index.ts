// Sharing the workspace: the share dialog (making a link, opening a pasted
// one) and the links that arrive in the page's own address, at start and
// whenever the fragment changes.
import type { Catalogue } from "../catalogue";
import type { Commands } from "../commands/commands";
import type { Action } from "../model/actions";
import { hasTestStrings } from "../model/documents";
import { snapshotOf } from "../model/project";
import type { SessionState } from "../model/state";
import type { Store } from "../model/store";
import { copyToClipboard } from "../shell/clipboard";
import { showToast } from "../shell/toast";
import { ShareDialog } from "./dialog";
import { decodeShareLink, encodeShareLink, fragmentOf, NOT_A_LINK, type SharedWorkspace, shareBase } from "./link";
import { initialChoices, LONG_LINK, linkNote } from "./model";

export interface ShareDeps {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  commands: Commands;
  webEngine: string | null;
  inDesktop: boolean;
  /** The window the page runs in: its address, history and events. */
  window: Window;
  /** Where the dialog goes. */
  overlays: HTMLElement;
}

export class Sharing {
  private dialog: ShareDialog | null = null;
  /** Counts the links made, so that only the newest one is shown. */
  private made = 0;
  private readonly onHashChange = () => void this.openFromAddress();

  constructor(private readonly deps: ShareDeps) {
    deps.window.addEventListener("hashchange", this.onHashChange);
  }

  destroy(): void {
    this.deps.window.removeEventListener("hashchange", this.onHashChange);
    this.dialog?.destroy();
  }

  private ensureDialog(): ShareDialog {
    this.dialog ??= new ShareDialog(this.deps.overlays, {
      choicesChanged: (text, tests) => void this.makeLink(text, tests),
      copy: (link) =>
        void copyToClipboard(link).then((copied) => this.dialog?.showCopied(copied ? "Copied." : "Couldn’t copy: select the link and copy it.")),
      open: (input) => void this.openInput(input),
    });
    return this.dialog;
  }

  /** Opens the share dialog with a link of the workspace as it is now. */
  openDialog(): void {
    const state = this.deps.store.state;
    const choices = initialChoices(state.docs.text.length, hasTestStrings(state.tests));
    this.ensureDialog().show(choices);
    void this.makeLink(choices.text.checked, choices.tests.checked);
  }

  private async linkOf(state: SessionState, withText: boolean, withTests: boolean): Promise<string> {
    const { catalogue, webEngine, inDesktop, window } = this.deps;
    const snapshot = snapshotOf(state, catalogue.effectiveFlags(state.flavor, state.selected), withText);
    if (!withTests) delete snapshot.tests;
    return encodeShareLink(snapshot, webEngine, shareBase(inDesktop, window.location.href));
  }

  private async makeLink(withText: boolean, withTests: boolean): Promise<void> {
    const id = ++this.made;
    const state = this.deps.store.state;
    const link = await this.linkOf(state, withText, withTests);
    const without = withText && link.length > LONG_LINK ? (await this.linkOf(state, false, withTests)).length : null;
    if (id !== this.made) return;
    this.dialog?.showLink(link, linkNote(link.length, state.docs.text.length, without));
  }

  /** "Open a link": any link or fragment pasted. */
  async openInput(input: string): Promise<boolean> {
    const shared = await decodeShareLink(fragmentOf(input.trim()), (value) => this.deps.catalogue.isFlavorId(value));
    if (!shared) {
      this.dialog?.showOpenNote(NOT_A_LINK);
      return false;
    }
    this.dialog?.clearOpen();
    this.dialog?.close();
    this.apply(shared);
    return true;
  }

  /** Opens a link in the page's own address, then takes the fragment out of the address. */
  async openFromAddress(): Promise<void> {
    const { window } = this.deps;
    const fragment = window.location.hash;
    if (fragment === "" || fragment === "#") return;
    const shared = await decodeShareLink(fragment, (value) => this.deps.catalogue.isFlavorId(value));
    if (window.location.hash === fragment) {
      window.history.replaceState(window.history.state, "", window.location.pathname + window.location.search);
    }
    if (!shared) {
      showToast(NOT_A_LINK);
      return;
    }
    this.apply(shared);
  }

  private apply({ workspace, engine }: SharedWorkspace): void {
    const { commands, webEngine } = this.deps;
    const otherEngine = workspace.flavor === "javascript" && engine !== null && webEngine !== null && engine !== webEngine;
    commands.applyWorkspace(
      workspace,
      otherEngine
        ? {
            notes: {
              title: `This link was made with ${engine}; here JavaScript runs in ${webEngine}.`,
              notes: [
                { message: "They agree almost always, but not on everything: see Help → The JavaScript engine.", severity: "differs" },
              ],
            },
          }
        : {},
    );
  }
}
