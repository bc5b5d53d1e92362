import type { ComponentChildren } from 'preact';

interface DialogProps {
  // Largest width of the dialog surface, in rem.
  maxWidthRem: number;
  label: string;
  children: ComponentChildren;
}

// A modal dialog, centred over a blurred backdrop. It has no close button and neither a click
// on the backdrop nor the Escape key closes it: the owner decides when it goes by not rendering it.
export function Dialog({ maxWidthRem, label, children }: DialogProps) {
  return (
    <div class="fixed inset-0 z-50 flex items-center justify-center">
      <div class="absolute inset-0 animate-fade bg-black/30 backdrop-blur-md" aria-hidden="true" />
      <section
        role="dialog"
        aria-modal="true"
        aria-label={label}
        class="relative mx-4 flex w-full animate-pop flex-col overflow-hidden rounded-2xl bg-white text-foreground shadow-lg"
        style={{ maxWidth: `${maxWidthRem}rem` }}
      >
        {children}
      </section>
    </div>
  );
}

export function DialogHeader({ class: className = '', children }: { class?: string; children: ComponentChildren }) {
  return <header class={`flex px-6 py-4 text-lg font-semibold ${className}`}>{children}</header>;
}

export function DialogBody({ class: className = '', children }: { class?: string; children: ComponentChildren }) {
  return <div class={`flex flex-col gap-3 px-6 py-2 ${className}`}>{children}</div>;
}

export function DialogFooter({ children }: { children: ComponentChildren }) {
  return <footer class="flex justify-end gap-2 px-6 py-4">{children}</footer>;
}
