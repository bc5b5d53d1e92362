import { appWindow } from './bridge';
import { CloseIcon, MinimizeIcon } from './ui/icons';

// The window has no title bar of its own: this one drags it and carries minimize and close.
export function TitleBar() {
  return (
    <header data-telvo-drag-region class="flex h-[10%] w-full flex-row items-center justify-end">
      <button type="button" aria-label="最小化" class="flex px-2 text-white" onClick={() => appWindow.minimize()}>
        <MinimizeIcon />
      </button>
      <button type="button" aria-label="关闭" class="flex px-2 text-white" onClick={() => appWindow.close()}>
        <CloseIcon />
      </button>
    </header>
  );
}
