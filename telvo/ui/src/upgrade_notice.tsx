import { useLayoutEffect, useState } from 'preact/hooks';
import { Button } from './ui/button';
import { Dialog, DialogBody, DialogFooter, DialogHeader } from './ui/dialog';

const COUNTDOWN_SECONDS = 3;

interface UpgradeNoticeProps {
  onCancel(): void;
  onConfirm(): void;
}

// The last word before the firmware installer starts. Confirming is possible only after a
// short countdown, which starts again each time the notice is shown.
export function UpgradeNotice({ onCancel, onConfirm }: UpgradeNoticeProps) {
  const [secondsLeft, setSecondsLeft] = useState(COUNTDOWN_SECONDS);

  useLayoutEffect(() => {
    if (secondsLeft <= 0) return;
    const timer = setTimeout(() => setSecondsLeft((s) => s - 1), 1000);
    return () => clearTimeout(timer);
  }, [secondsLeft]);

  const ready = secondsLeft <= 0;
  return (
    <Dialog maxWidthRem={28} label="更新须知">
      <DialogHeader>更新须知</DialogHeader>
      <DialogBody>
        <ol class="list-inside list-decimal">
          <li>请及时保存数据并临时关闭杀毒软件</li>
          <li>请确认已接通电源适配器</li>
          <li>升级过程中可能存在多次自动重启，请勿关机</li>
        </ol>
      </DialogBody>
      <DialogFooter>
        <Button variant="light" onClick={onCancel}>
          取消
        </Button>
        <Button variant="solid-danger" disabled={!ready} onClick={onConfirm}>
          {ready ? '升级' : `升级(${secondsLeft}s)`}
        </Button>
      </DialogFooter>
    </Dialog>
  );
}
