import type { RowState } from './row_state';

// The page-wide state the page renders from when it starts. The build also writes it, as JSON,
// to index.txt beside the start page.
export const startState: { uefiDlSt: RowState; bhuDlSt: RowState; batteryStatus: boolean | null } = {
  uefiDlSt: 'Fetching',
  bhuDlSt: 'Fetching',
  batteryStatus: null,
};
