import { useLayoutEffect, useState } from 'preact/hooks';
import { call } from './bridge';
import { usePageState } from './page_state';
import { PowerWarning } from './power_warning';
import { UpgradeNotice } from './upgrade_notice';

const POLL_MS = 1500;

// The battery state arrives as a one-key object named after the state. "Unknown" is what the
// system reports while the notebook has access to mains power; everything else, and no answer
// at all, counts as running on battery.
export function onMainsPower(answer: unknown): boolean {
  if (answer === null || typeof answer !== 'object') return false;
  return typeof (answer as Record<string, unknown>).Unknown === 'number';
}

// Shown while the firmware row is "Inspect": polls the power state and lets the user confirm
// the firmware upgrade only while the notebook runs on mains power.
export function PowerCheck() {
  const { batteryStatus, setBatteryStatus, setUefiDlSt } = usePageState();
  const [lastVerdict, setLastVerdict] = useState(true);

  useLayoutEffect(() => {
    let shown = true;
    const timer = setInterval(() => {
      call('get_battery_status', (answer) => {
        if (!shown) return;
        const verdict = onMainsPower(answer);
        setBatteryStatus(verdict);
        setLastVerdict(verdict);
      });
    }, POLL_MS);
    return () => {
      shown = false;
      clearInterval(timer);
    };
  }, []);

  const cancel = () => {
    setUefiDlSt('Upgradable');
    setBatteryStatus(null);
  };
  const confirm = () => {
    setUefiDlSt('Upgrading');
    call('uefi_upgrade');
  };

  if (!lastVerdict) return <PowerWarning />;
  if (batteryStatus === true) return <UpgradeNotice onCancel={cancel} onConfirm={confirm} />;
  return null;
}
