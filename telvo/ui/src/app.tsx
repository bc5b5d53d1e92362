import { LogoBlock } from './logo_block';
import { PageStateProvider, usePageState } from './page_state';
import { PowerCheck } from './power_check';
import { COMPANION_ROW, FIRMWARE_ROW } from './rows';
import { TitleBar } from './title_bar';
import { UpdateRow } from './update_row';

// Only the elements marked data-telvo-drag-region move the window, and only when the press
// lands on the element itself: the body (the bottom strip), the title bar, the left column, the
// logo block and the empty rows of the right column.
function Page() {
  const { uefiDlSt } = usePageState();
  return (
    <>
      <TitleBar />
      <main class="flex h-[80%] w-full flex-row">
        <div data-telvo-drag-region class="basis-1/3">
          <div class="mt-[25%]">
            <LogoBlock />
          </div>
        </div>
        <div data-telvo-drag-region class="grid basis-2/3 grid-rows-4">
          <UpdateRow row={FIRMWARE_ROW} gridRow={2} />
          <UpdateRow row={COMPANION_ROW} gridRow={3} />
        </div>
      </main>
      {uefiDlSt === 'Inspect' && <PowerCheck />}
    </>
  );
}

export function App() {
  return (
    <PageStateProvider>
      <Page />
    </PageStateProvider>
  );
}
