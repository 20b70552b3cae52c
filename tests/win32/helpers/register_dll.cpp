// A self-registering library for the worker tests. Built twice: one whose
// DllRegisterServer records its call in the registry and succeeds, one
// whose entry point fails.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  HKEY key;
  if (RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest", &key) == ERROR_SUCCESS) {
    const wchar_t value[] = TAVIRO_REGISTER_NAME;
    RegSetValueExW(key, L"Registered", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   sizeof value);
    RegCloseKey(key);
  }
  return TAVIRO_REGISTER_RESULT;
}
