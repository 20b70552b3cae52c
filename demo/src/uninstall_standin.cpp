// Stand-in for the product's uninstaller: says what it is and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  MessageBoxW(nullptr, L"这是 Taviro 演示产品的卸载程序替身，不删除任何文件。", L"Taviro", MB_OK);
  return 0;
}
