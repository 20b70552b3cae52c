// A self-registering library for the worker tests. Built three times: one
// whose DllRegisterServer records its call in the registry and succeeds, one
// whose entry point fails, one that needs a library of its own that lies
// beside it (TAVIRO_REGISTER_SIBLING), and one without the entry point
// (TAVIRO_REGISTER_NONE).
#include <windows.h>

#ifdef TAVIRO_REGISTER_SIBLING
extern "C" __declspec(dllimport) int TaviroSiblingAnswer();
#endif

#if defined(TAVIRO_REGISTER_NONE)
extern "C" __declspec(dllexport) int TaviroNothingToRegister() { return 0; }
#else
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
#ifdef TAVIRO_REGISTER_SIBLING
  if (TaviroSiblingAnswer() != 42) return E_FAIL;
#endif
  HKEY key;
  if (RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest", &key) == ERROR_SUCCESS) {
    const wchar_t value[] = TAVIRO_REGISTER_NAME;
    RegSetValueExW(key, L"Registered", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   sizeof value);
    RegCloseKey(key);
  }
  return TAVIRO_REGISTER_RESULT;
}
#endif
