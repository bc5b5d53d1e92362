import { createContext, type ComponentChildren } from 'preact';
import { useContext, useMemo, useState } from 'preact/hooks';
import type { RowState } from './row_state';
import { startState } from './start_state';

type Update<T> = T | ((current: T) => T);

// State shared by every part of the page.
export interface PageState {
  uefiDlSt: RowState;
  bhuDlSt: RowState;
  // Verdict of the last power poll: null before any poll (or after a cancel), true on mains.
  batteryStatus: boolean | null;
  setUefiDlSt(next: Update<RowState>): void;
  setBhuDlSt(next: Update<RowState>): void;
  setBatteryStatus(next: boolean | null): void;
}

const PageStateContext = createContext<PageState | null>(null);

// "Done" only marks a finished download; the row goes straight on to offering the upgrade.
function settle(state: RowState): RowState {
  return state === 'Done' ? 'Upgradable' : state;
}

function rowSetter(set: (fn: (current: RowState) => RowState) => void) {
  return (next: Update<RowState>) => set((current) => settle(typeof next === 'function' ? next(current) : next));
}

export function PageStateProvider({ children }: { children: ComponentChildren }) {
  const [uefiDlSt, setUefi] = useState<RowState>(startState.uefiDlSt);
  const [bhuDlSt, setBhu] = useState<RowState>(startState.bhuDlSt);
  const [batteryStatus, setBatteryStatus] = useState<boolean | null>(startState.batteryStatus);
  const setters = useMemo(
    () => ({ setUefiDlSt: rowSetter(setUefi), setBhuDlSt: rowSetter(setBhu), setBatteryStatus }),
    [],
  );
  const value = { uefiDlSt, bhuDlSt, batteryStatus, ...setters };
  return <PageStateContext.Provider value={value}>{children}</PageStateContext.Provider>;
}

export function usePageState(): PageState {
  const state = useContext(PageStateContext);
  if (!state) throw new Error('usePageState outside PageStateProvider');
  return state;
}

// The state of one row and its setter.
export function useRowState(key: 'uefi' | 'bhu'): [RowState, (next: Update<RowState>) => void] {
  const page = usePageState();
  return key === 'uefi' ? [page.uefiDlSt, page.setUefiDlSt] : [page.bhuDlSt, page.setBhuDlSt];
}
