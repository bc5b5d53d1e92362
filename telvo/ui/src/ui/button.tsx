import type { ComponentChildren, JSX } from 'preact';

type Variant = 'glass' | 'light' | 'solid-danger';

const VARIANTS: Record<Variant, string> = {
  // The rows' action buttons: translucent green over the background picture.
  glass: 'rounded-lg bg-action text-white text-sm backdrop-blur-px2',
  // Text-only in the theme's primary colour.
  light: 'h-10 min-w-20 rounded-xl px-4 text-sm text-primary hover:bg-primary/20',
  'solid-danger': 'h-10 min-w-20 rounded-xl px-4 text-sm bg-danger text-white hover:opacity-90',
};

interface ButtonProps extends Omit<JSX.HTMLAttributes<HTMLButtonElement>, 'class'> {
  variant: Variant;
  class?: string;
  disabled?: boolean;
  children: ComponentChildren;
}

export function Button({ variant, class: className = '', children, ...rest }: ButtonProps) {
  return (
    <button
      type="button"
      class={`flex select-none items-center justify-center outline-none transition-opacity disabled:cursor-not-allowed disabled:opacity-50 ${VARIANTS[variant]} ${className}`}
      {...rest}
    >
      {children}
    </button>
  );
}
