import { useLayoutEffect, useState } from 'preact/hooks';
import { call } from './bridge';
import { useRowState } from './page_state';
import type { RowState } from './row_state';
import type { RowSpec } from './rows';
import { Button } from './ui/button';
import { Spinner } from './ui/spinner';

const UNKNOWN_VERSION = '未知版本';

interface IdleViewProps {
  row: RowSpec;
  onDownload(): void;
  onUpgrade(): void;
}

// After a finished download the chain runs again while the row offers the upgrade; the user may
// already have started it by the time the answer comes, and a downloaded package must not be
// offered for download again.
function keepsUpgrade(state: RowState): boolean {
  return state === 'Done' || state === 'Upgradable' || state === 'Inspect' || state === 'Upgrading';
}

function idleButton(state: RowState, props: IdleViewProps) {
  switch (state) {
    case 'Fetching':
      return { label: <Spinner class="h-5 w-5 text-white" />, enabled: false };
    case 'MiseAJour':
      return { label: '暂无更新', enabled: false };
    case 'Downloadable':
      return { label: '下载', enabled: true, onClick: props.onDownload };
    case 'Upgradable':
      return { label: '升级', enabled: true, onClick: props.onUpgrade };
    case 'Inspect':
      return { label: '检测中', enabled: true };
    case 'Upgrading':
      return { label: '升级中', enabled: false };
    default:
      // "Done" never lasts past one redraw; it offers the upgrade like "Upgradable".
      return { label: '升级', enabled: true };
  }
}

// The version panel and the action button. Each time the view is shown it asks again for the
// installed version, the server's version and whether the latter is newer.
export function IdleView(props: IdleViewProps) {
  const { row } = props;
  const [state, setState] = useRowState(row.key);
  const [installed, setInstalled] = useState<string | null>(null);
  const [server, setServer] = useState<string | null>(null);
  const [updateFound, setUpdateFound] = useState(false);

  useLayoutEffect(() => {
    let shown = true;
    call(row.scan, (answer) => {
      if (!shown) return;
      setInstalled(typeof answer === 'string' && answer.length > 0 ? answer : UNKNOWN_VERSION);
      call(row.fetch, (record) => {
        if (!shown) return;
        if (record === null || record === undefined) {
          setState('MiseAJour');
          return;
        }
        setServer(typeof record === 'string' ? record : JSON.stringify(record));
        call(row.check, (newer) => {
          if (!shown) return;
          if (newer) {
            setUpdateFound(true);
            setState((current) => (keepsUpgrade(current) ? current : 'Downloadable'));
          } else {
            setState('MiseAJour');
          }
        });
      });
    });
    return () => {
      shown = false;
    };
  }, [row]);

  const button = idleButton(state, props);
  const label = updateFound ? `${row.name}新版本：` : `${row.name}当前版本：`;
  const version = (updateFound ? server : installed) ?? UNKNOWN_VERSION;
  return (
    <>
      <div class="flex h-1/2 w-[70%] select-none items-center justify-center gap-2 rounded-lg bg-panel backdrop-blur-px2">
        <span class="text-sm text-white/90">{label}</span>
        <span class="text-white">{version}</span>
      </div>
      <Button variant="glass" class="h-[45%] w-1/5" disabled={!button.enabled} onClick={button.onClick}>
        {button.label}
      </Button>
    </>
  );
}
