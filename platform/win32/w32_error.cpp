// Last-error value, kept by this layer (being written).
#include "win32/win32.h"
static DWORD g_lastError = 0;
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD code) { g_lastError = code; }
