/*
 * writefile.exe [OUTPUT] [ARGUMENT...]
 *
 * Stands in for a game or an installer in tests run with the real Wine.
 * Writes OUTPUT (a Windows path; missing folders are made; "writefile.txt" in
 * the current folder when no OUTPUT is given) as UTF-8 text:
 *
 *   cwd=<current folder>
 *   cmdline=<the command line as Windows passed it>
 *   graphics=<HKCU\Software\Wine\Drivers "Graphics", empty when unset>
 *   desktop=<the name of the desktop it runs on: "Default", or a virtual desktop's>
 *   screen=<the width and height of its screen, WIDTHxHEIGHT>
 *   argc=<number of ARGUMENTs>
 *   arg=<one line per ARGUMENT>
 *
 * then prints "writefile: wrote <OUTPUT>" on standard output. An ARGUMENT
 * "--exit=N" makes N the exit status; "--stderr=TEXT" also prints TEXT on
 * standard error. Exit status 3 when OUTPUT can't be written.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static void writeUtf8(FILE *file, const wchar_t *text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (size <= 1)
        return;
    char *bytes = malloc((size_t)size);
    if (!bytes)
        return;
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, size, NULL, NULL);
    fputs(bytes, file);
    free(bytes);
}

static void writeLine(FILE *file, const wchar_t *name, const wchar_t *value)
{
    writeUtf8(file, name);
    writeUtf8(file, L"=");
    writeUtf8(file, value);
    writeUtf8(file, L"\n");
}

/* Each missing folder on the way to `path`, so a test can name a fresh one. */
static void makeParentFolders(const wchar_t *path)
{
    wchar_t copy[MAX_PATH * 4];
    if (wcslen(path) >= sizeof(copy) / sizeof(copy[0]))
        return;
    wcscpy(copy, path);
    for (wchar_t *cursor = copy + 1; *cursor; ++cursor) {
        if ((*cursor == L'\\' || *cursor == L'/') && cursor[-1] != L':') {
            wchar_t saved = *cursor;
            *cursor = 0;
            CreateDirectoryW(copy, NULL);
            *cursor = saved;
        }
    }
}

static void readGraphicsDriver(wchar_t *value, DWORD capacity)
{
    DWORD size = capacity * sizeof(wchar_t);
    value[0] = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ, NULL, value, &size)
        != ERROR_SUCCESS)
        value[0] = 0;
}

int wmain(int argc, wchar_t **argv)
{
    const wchar_t *output = argc > 1 ? argv[1] : L"writefile.txt";
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        if (wcsncmp(argv[i], L"--exit=", 7) == 0)
            status = _wtoi(argv[i] + 7);
        else if (wcsncmp(argv[i], L"--stderr=", 9) == 0) {
            writeUtf8(stderr, argv[i] + 9);
            writeUtf8(stderr, L"\n");
        }
    }

    makeParentFolders(output);
    FILE *file = _wfopen(output, L"wb");
    if (!file) {
        writeUtf8(stderr, L"writefile: can't write ");
        writeUtf8(stderr, output);
        writeUtf8(stderr, L"\n");
        return 3;
    }

    wchar_t folder[MAX_PATH * 4];
    GetCurrentDirectoryW(sizeof(folder) / sizeof(folder[0]), folder);
    writeLine(file, L"cwd", folder);
    writeLine(file, L"cmdline", GetCommandLineW());
    wchar_t graphics[256];
    readGraphicsDriver(graphics, sizeof(graphics) / sizeof(graphics[0]));
    writeLine(file, L"graphics", graphics);
    wchar_t desktop[256] = L"";
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop, sizeof(desktop), &needed))
        desktop[0] = 0;
    writeLine(file, L"desktop", desktop);
    wchar_t screen[64];
    swprintf(screen, sizeof(screen) / sizeof(screen[0]), L"%dx%d", GetSystemMetrics(SM_CXSCREEN),
             GetSystemMetrics(SM_CYSCREEN));
    writeLine(file, L"screen", screen);
    wchar_t count[32];
    swprintf(count, sizeof(count) / sizeof(count[0]), L"%d", argc > 2 ? argc - 2 : 0);
    writeLine(file, L"argc", count);
    for (int i = 2; i < argc; ++i)
        writeLine(file, L"arg", argv[i]);
    fclose(file);

    writeUtf8(stdout, L"writefile: wrote ");
    writeUtf8(stdout, output);
    writeUtf8(stdout, L"\n");
    fflush(stdout);
    return status;
}
