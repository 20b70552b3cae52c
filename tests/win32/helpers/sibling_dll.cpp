// The library register_sibling imports: found only where the loader looks
// in the folder of the library being registered.
extern "C" __declspec(dllexport) int TaviroSiblingAnswer() { return 42; }
