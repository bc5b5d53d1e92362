// The two rows of the page and the commands and event that belong to each.
export interface RowSpec {
  key: 'uefi' | 'bhu';
  name: string;
  event: string;
  scan: string;
  fetch: string;
  check: string;
  download: string;
  stop: string;
}

export const FIRMWARE_ROW: RowSpec = {
  key: 'uefi',
  name: 'BIOS',
  event: 'download://UEFI',
  scan: 'scan_uefi',
  fetch: 'uefi_fetch_then_parse_bck',
  check: 'uefi_version_a_jour',
  download: 'uefi_download',
  stop: 'uefi_stop',
};

export const COMPANION_ROW: RowSpec = {
  key: 'bhu',
  name: 'Brindlehub',
  event: 'download://BH',
  scan: 'scan_bhu',
  fetch: 'bh_fetch_then_parse_bck',
  check: 'bhu_version_a_jour',
  download: 'bh_download',
  stop: 'bhu_stop',
};
