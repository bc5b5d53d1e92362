interface ProgressBarProps {
  label: string;
  max: number;
  value: number;
  indeterminate: boolean;
  striped: boolean;
  class?: string;
}

// A medium progress bar: 0.75 rem track with fully rounded ends. While indeterminate the
// indicator sweeps across the track instead of showing a value.
export function ProgressBar({ label, max, value, indeterminate, striped, class: className = '' }: ProgressBarProps) {
  const fraction = max > 0 ? Math.min(1, Math.max(0, value / max)) : 0;
  const stripes = striped ? 'bg-stripes' : '';
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={max}
      aria-valuenow={indeterminate ? undefined : value}
      class={`relative h-3 overflow-hidden rounded-full bg-bar-track ${className}`}
    >
      {indeterminate ? (
        <div class={`absolute inset-y-0 w-2/5 animate-sweep rounded-full bg-bar-fill ${stripes}`} />
      ) : (
        <div
          class={`h-full rounded-full bg-bar-fill transition-[width] duration-150 ${stripes}`}
          style={{ width: `${fraction * 100}%` }}
        />
      )}
    </div>
  );
}
