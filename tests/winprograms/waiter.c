/*
 * waiter.exe FILE [SECONDS] [STARTED]
 *
 * A Windows program that stays running, for tests of process control. Waits
 * until FILE (a Windows path) exists or SECONDS (default 60) have passed,
 * checking ten times a second. When STARTED is given, that file is written
 * first, so a test knows the program is running. Prints
 * "waiter: found FILE" and exits 0 when the file appeared, prints
 * "waiter: timed out" and exits 1 otherwise; exit status 2 for a missing
 * FILE argument.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        fputs("usage: waiter.exe FILE [SECONDS] [STARTED]\n", stderr);
        return 2;
    }
    const wchar_t *awaited = argv[1];
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 60;
    if (argc > 3) {
        HANDLE started = CreateFileW(argv[3], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (started != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(started, "started\n", 8, &written, NULL);
            CloseHandle(started);
        }
    }

    const ULONGLONG deadline = GetTickCount64() + (ULONGLONG)(seconds > 0 ? seconds : 0) * 1000;
    for (;;) {
        if (GetFileAttributesW(awaited) != INVALID_FILE_ATTRIBUTES) {
            fputs("waiter: found ", stdout);
            fputws(awaited, stdout);
            fputs("\n", stdout);
            return 0;
        }
        if (GetTickCount64() >= deadline)
            break;
        Sleep(100);
    }
    fputs("waiter: timed out\n", stdout);
    return 1;
}
