import { Dialog } from './ui/dialog';
import { PadlockIcon } from './ui/icons';

const TEXT = '设备未接入电源适配器，请接入后重试';

// Shown while the last power poll found no mains power; only a later poll closes it.
export function PowerWarning() {
  return (
    <Dialog maxWidthRem={24} label={TEXT}>
      <div class="bg-warning text-white">
        <div class="m-2 flex flex-row items-center gap-2">
          <PadlockIcon class="shrink-0" />
          <span>{TEXT}</span>
        </div>
      </div>
    </Dialog>
  );
}
