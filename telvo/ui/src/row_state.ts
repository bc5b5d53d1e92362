// The texts of a row's state. The last four are the downloader's own state texts.
export type RowState =
  | 'Fetching'
  | 'MiseAJour'
  | 'Downloadable'
  | 'Retry'
  | 'Upgradable'
  | 'Inspect'
  | 'Upgrading'
  | 'Done'
  | 'Downloading'
  | 'Validating'
  | 'Paused';

// States in which a row shows its download view; every other state shows the idle view.
export function showsDownloadView(state: RowState): boolean {
  return state === 'Retry' || state === 'Downloading' || state === 'Paused' || state === 'Validating';
}

// The row state that a progress event's payload leads to, or undefined when the event's
// `background` is not one of the downloader's states.
export function stateFromProgress(background: unknown, corrupted: unknown): RowState | undefined {
  switch (background) {
    case 'Done':
    case 'Downloading':
    case 'Validating':
      return background;
    case 'Paused':
      return corrupted === true ? 'Retry' : 'Paused';
    default:
      return undefined;
  }
}

// The download button's label: 0 while the size is unknown, else one decimal place.
export function percentLabel(total: number, ongoing: number): string {
  if (total === 0) return '0%';
  return `${((100 * ongoing) / total).toFixed(1)}%`;
}
