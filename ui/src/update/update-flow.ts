// The update flow: the silent check when the workspace first shows, the manual check from the
// Settings dialog (told in the chat), and applying the offer the banner shows.
import { errorMessage } from '../error-message';
import { updater, type UpdateOffer } from '../ports/updater';
import type { WorkspaceFlows, WorkspaceModel } from '../workspace/model';

export class UpdateFlow {
  /** The latest offer, held apart from the banner for `applyUpdate`. */
  private offer: UpdateOffer | null = null;

  constructor(private readonly model: WorkspaceModel) {}

  /** The workspace's update controls. */
  flows(): Pick<WorkspaceFlows, 'checkForUpdates' | 'applyUpdate'> {
    return {
      checkForUpdates: (manual) => void this.checkForUpdates(manual),
      applyUpdate: () => void this.applyUpdate(),
    };
  }

  async checkForUpdates(manual = false): Promise<void> {
    const { model } = this;
    if (manual) model.appendBubble({ role: 'system', text: model.strings.updateChecking });
    let offer: UpdateOffer | null;
    try {
      offer = await updater().check();
    } catch (error) {
      if (manual) model.appendBubble({ role: 'system', text: model.strings.updateCheckFailed(errorMessage(error)) });
      return;
    }
    if (offer) {
      this.offer = offer;
      model.set({ updateOffer: offer });
      return;
    }
    if (!manual) return;
    const version = await updater().currentVersion().catch(() => '');
    model.appendBubble({ role: 'system', text: model.strings.updateNone(version) });
  }

  async applyUpdate(): Promise<void> {
    const { model, offer } = this;
    if (!offer || model.state.updateInProgress) return;
    model.set({ updateInProgress: true });
    try {
      // On success the app restarts into the new version and this page is gone.
      await offer.apply();
    } catch (error) {
      model.set({ updateInProgress: false, updateOffer: null });
      model.appendBubble({ role: 'ai', text: model.strings.updateFailed(errorMessage(error)) });
    }
  }
}
