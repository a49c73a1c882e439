// A tiny shared library for the library-loading tests.
extern "C" __attribute__((visibility("default"))) int TestLibAnswer() { return 42; }
extern "C" { __attribute__((visibility("default"))) int TestLibData = 7; }
