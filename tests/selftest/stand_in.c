/* Copied over a program of the unpacked zip, it fails the way VX_STAND_IN
 * says, so that the runner's checks can see a failing run counted:
 *   crash     writes through a null pointer
 *   hang      starts a copy of itself that hangs too, then sleeps for ever
 *   failures  prints GoogleTest's summary of 2 passed and 3 failed, exit 1
 *   exit      prints a summary of 4 passed, none failed, and exits with 3 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(void) {
  const char* how = getenv("VX_STAND_IN");
  if (how == NULL) how = "";
  if (strcmp(how, "crash") == 0) {
    volatile int* nowhere = NULL;
    *nowhere = 1;
  } else if (strcmp(how, "hang") == 0 || strcmp(how, "hang-child") == 0) {
    if (strcmp(how, "hang") == 0) {
      wchar_t self[MAX_PATH];
      STARTUPINFOW startup;
      PROCESS_INFORMATION child;
      GetModuleFileNameW(NULL, self, MAX_PATH);
      SetEnvironmentVariableW(L"VX_STAND_IN", L"hang-child");
      memset(&startup, 0, sizeof startup);
      startup.cb = sizeof startup;
      if (CreateProcessW(self, NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
      }
    }
    printf("hanging\n");
    fflush(stdout);
    Sleep(INFINITE);
  } else if (strcmp(how, "failures") == 0) {
    printf("[  PASSED  ] 2 tests.\n[  FAILED  ] 3 tests, listed below:\n");
    return 1;
  } else if (strcmp(how, "exit") == 0) {
    printf("[  PASSED  ] 4 tests.\n");
    return 3;
  }
  fprintf(stderr, "stand-in: VX_STAND_IN is '%s'; expected crash, hang, failures or exit\n", how);
  return 2;
}
