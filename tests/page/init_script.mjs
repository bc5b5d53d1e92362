// The initialization script that the program's window registers for every document. The page
// tests inject the same text so that they see what the window shows.
export const INIT_SCRIPT =
  "document.addEventListener('contextmenu', e => {e.preventDefault();}); " +
  "document.addEventListener('keydown', function(event) {if (event.key === 'F5' || " +
  "(event.ctrlKey && event.key === 'r') || (event.metaKey && event.key === 'r')) " +
  '{event.preventDefault();}});';
