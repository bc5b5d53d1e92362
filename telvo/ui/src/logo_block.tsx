import { useRef, useState } from 'preact/hooks';
import logoUrl from './assets/logo.png';
import { Dialog, DialogHeader } from './ui/dialog';

const CLICKS_TO_OPEN = 7;
const VERSION_BOX_MS = 3000;

// The logo with the page's heading. Seven clicks on the logo, at any pace, show the
// application's version for three seconds.
export function LogoBlock() {
  const clicks = useRef(0);
  const [open, setOpen] = useState(false);

  const onLogoClick = () => {
    clicks.current += 1;
    if (clicks.current < CLICKS_TO_OPEN) return;
    setOpen(true);
    setTimeout(() => {
      setOpen(false);
      clicks.current = 0;
    }, VERSION_BOX_MS);
  };

  const mask = `url("${logoUrl}") center / 100% 100% no-repeat`;
  return (
    <div data-telvo-drag-region class="flex flex-col items-center">
      <button
        type="button"
        aria-label="Qelvar"
        disabled={open}
        draggable={false}
        class="h-32 w-32 cursor-default select-none bg-mark"
        style={{ mask, WebkitMask: mask }}
        onClick={onLogoClick}
      />
      <h1 draggable={false} class="select-none text-base text-white">
        Qelvar在线升级
      </h1>
      {open && (
        <Dialog maxWidthRem={20} label={__TELVO_VERSION__}>
          <DialogHeader class="select-none justify-center">{__TELVO_VERSION__}</DialogHeader>
        </Dialog>
      )}
    </div>
  );
}
