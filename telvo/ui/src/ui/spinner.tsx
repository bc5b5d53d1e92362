// A small circular spinner in the current text colour.
export function Spinner({ class: className = '' }: { class?: string }) {
  return (
    <span role="status" aria-busy="true" class={`inline-block ${className}`}>
      <span class="block h-full w-full animate-spin rounded-full border-2 border-current border-b-transparent" />
    </span>
  );
}
