import { appWindow, call } from './bridge';
import { DownloadView } from './download_view';
import { IdleView } from './idle_view';
import { useRowState } from './page_state';
import { showsDownloadView } from './row_state';
import type { RowSpec } from './rows';

const DOWNLOAD_DELAY_MS = 100;
const CLOSE_AFTER_UPGRADE_MS = 500;

// One row: its panel and action button, in the idle or the download view as its state says.
export function UpdateRow({ row, gridRow }: { row: RowSpec; gridRow: 2 | 3 }) {
  const [state, setState] = useRowState(row.key);

  // Starting and resuming look the same to the downloader: it picks up from the bytes it holds.
  // The call is not tied to the view, which changes at once.
  const startDownload = () => {
    setState('Downloading');
    setTimeout(() => call(row.download), DOWNLOAD_DELAY_MS);
  };

  const upgrade = () => {
    if (row.key === 'uefi') {
      // The power check takes over while the row is "Inspect".
      setState('Inspect');
      return;
    }
    setState('Upgrading');
    call('bh_upgrade', () => setTimeout(() => appWindow.close(), CLOSE_AFTER_UPGRADE_MS));
  };

  return (
    <div
      data-row={row.name}
      class={`mr-2 flex flex-row items-center justify-center gap-3 ${gridRow === 2 ? 'row-start-2' : 'row-start-3'}`}
    >
      {showsDownloadView(state) ? (
        <DownloadView key="download" row={row} onResume={startDownload} />
      ) : (
        <IdleView key="idle" row={row} onDownload={startDownload} onUpgrade={upgrade} />
      )}
    </div>
  );
}
