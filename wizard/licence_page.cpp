// The licence page (dialog 101): the agreement, shown from resource 113,
// and the tick without which the wizard does not go on.
#include "licence_page.h"

#include "navigation.h"
#include "own_resource.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "wizard_state.h"

// Feeds the agreement from a resource into a rich edit control and holds the user here until the
// box is ticked. On initialisation the page locks the resource, wraps it in a LicenceStream and
// streams it; the control then pulls chunks through the callback, which advances the shared
// position. Next, Back and Cancel go through the shared navigation functions.
DWORD CALLBACK LicenceStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG offered,
                                     LONG* delivered) {
  LicenceStream* stream = reinterpret_cast<LicenceStream*>(cookie);
  // Position never passes Size, because count is capped at left, so this unsigned subtraction
  // cannot wrap.
  DWORD left = stream->Size - stream->Position;
  DWORD count = 0;
  // With 10000 bytes and offers of 4096, the calls deliver 4096, 4096, 1808 and then 0.
  if (offered > 0) count = static_cast<DWORD>(offered) < left ? static_cast<DWORD>(offered) : left;
  CopyMemory(buffer, stream->Bytes + stream->Position, count);
  stream->Position += count;
  *delivered = static_cast<LONG>(count);
  // Zero means no error; a nonzero return would abort the stream. The end is signalled by the zero
  // count instead.
  return 0;
}

void StreamLicence(HWND control, LicenceStream* stream) {
  EDITSTREAM editStream = {};
  editStream.dwCookie = reinterpret_cast<DWORD_PTR>(stream);
  editStream.pfnCallback = LicenceStreamCallback;
  SendMessageW(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&editStream));
}

namespace {

void OnInit(HWND page) {
  InitPage(page);
  // A missing document streams as empty: the page works all the same.
  uint32_t size;
  void* loaded;
  const uint8_t* bytes = LockOwnResource(L"RTF", IDR_LICENCE, &size, &loaded);
  LicenceStream stream = {bytes, size, 0};
  // EM_STREAMIN returns only when streaming is over, so the cookie can live on the stack and the
  // resource can be released next.
  StreamLicence(GetDlgItem(page, IDC_LICENCE_TEXT), &stream);
  if (loaded != nullptr) FreeResource(loaded);
}

void OnNext(HWND page) {
  if (SendMessageW(GetDlgItem(page, IDC_AGREE), BM_GETCHECK, 0, 0) == 0) {
    MessageBoxW(page, L"你必须要同意安装协议，才能继续安装!", L"提示", MB_OK);
    return;
  }
  GoForward(page, &gWizard.FolderPage, IDD_FOLDER, FolderPageProc);
}

}  // namespace

INT_PTR CALLBACK LicencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return FALSE;  // no default focus requested
    case WM_COMMAND:
      if (!IsShownPage(page)) return TRUE;
      switch (LOWORD(wParam)) {
        case IDC_NEXT:
          RunForward(page, OnNext);
          return TRUE;
        case IDC_BACK:
          GoBack(page, gWizard.WelcomePage);
          return TRUE;
        case IDCANCEL:
          ConfirmExit(page);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
