import { useLayoutEffect, useState } from 'preact/hooks';
import { call, subscribe } from './bridge';
import { useRowState } from './page_state';
import { percentLabel, stateFromProgress } from './row_state';
import type { RowSpec } from './rows';
import { Button } from './ui/button';
import { PlayIcon } from './ui/icons';
import { ProgressBar } from './ui/progress_bar';

interface DownloadViewProps {
  row: RowSpec;
  onResume(): void;
}

interface Progress {
  total: number;
  ongoing: number;
  background: string | null;
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0;
}

// The progress panel and the action button while a row downloads. The row's progress events
// drive both the bar and the row's state.
export function DownloadView({ row, onResume }: DownloadViewProps) {
  const [state, setState] = useRowState(row.key);
  const [progress, setProgress] = useState<Progress>({ total: 0, ongoing: 0, background: null });

  useLayoutEffect(
    () =>
      subscribe(row.event, (payload) => {
        const p = (payload ?? {}) as Record<string, unknown>;
        setProgress({
          total: count(p.total),
          ongoing: count(p.ongoing),
          background: typeof p.background === 'string' ? p.background : null,
        });
        const next = stateFromProgress(p.background, p.corrupted);
        if (next) setState(next);
      }),
    [row],
  );

  let label;
  let onClick: (() => void) | undefined;
  let enabled = true;
  switch (state) {
    case 'Paused':
      label = <PlayIcon class="text-white" />;
      onClick = onResume;
      break;
    case 'Retry':
      label = '重试';
      onClick = onResume;
      break;
    case 'Validating':
      label = '校验中';
      enabled = false;
      break;
    default:
      // The download only stops once the downloader reports "Paused".
      label = percentLabel(progress.total, progress.ongoing);
      onClick = () => call(row.stop);
  }

  return (
    <>
      <div class="flex h-1/2 w-[70%] flex-row items-center rounded-lg bg-panel backdrop-blur-px2">
        <ProgressBar
          class="mx-2 w-full"
          label={`${row.name}-Loading`}
          max={progress.total}
          value={progress.ongoing}
          indeterminate={progress.total === 0}
          striped={progress.background === 'Validating'}
        />
      </div>
      <Button variant="glass" class="h-[45%] w-1/5" disabled={!enabled} onClick={onClick}>
        {label}
      </Button>
    </>
  );
}
