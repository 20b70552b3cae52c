// A self-registering library for the worker tests. Built three times: one
// whose DllRegisterServer records its call in the registry and succeeds, one
// whose entry point fails, one that needs a library of its own that lies
// beside it (TAVIRO_REGISTER_SIBLING), and one without the entry point
// (TAVIRO_REGISTER_NONE). DllUnregisterServer records its call as well.
#include <windows.h>

#ifdef TAVIRO_REGISTER_SIBLING
extern "C" __declspec(dllimport) int TaviroSiblingAnswer();
#endif

#if defined(TAVIRO_REGISTER_NONE)
extern "C" __declspec(dllexport) int TaviroNothingToRegister() { return 0; }
#else
// The call, as HKCU\Software\TaviroTest's value `entry` = the library's name.
void NoteCall(const wchar_t* entry) {
  HKEY key;
  if (RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest", &key) == ERROR_SUCCESS) {
    const wchar_t value[] = TAVIRO_REGISTER_NAME;
    RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
  }
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
#ifdef TAVIRO_REGISTER_SIBLING
  if (TaviroSiblingAnswer() != 42) return E_FAIL;
#endif
  NoteCall(L"Registered");
  return TAVIRO_REGISTER_RESULT;
}

// Called only while the file is there to be loaded: before it is removed.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  NoteCall(L"Unregistered");
  return S_OK;
}
#endif
