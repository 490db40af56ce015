/*
 * testinstaller.exe [NAME [WIDTH HEIGHT [MILLISECONDS]]]
 * game.exe [MARKER]
 *
 * Stands in for a game's Windows installer and for the game it installs.
 *
 * As the installer (any file name but "game.exe"): copies itself to
 * "C:\Program Files\NAME\game.exe" (NAME "Test Game" by default), puts the
 * Desktop shortcut "NAME" to it through the shell's IShellLink, as real
 * installers do, then shows a window of WIDTH x HEIGHT pixels (320 x 200)
 * titled "NAME Setup" for MILLISECONDS (5000) and exits 0. Prints
 * "testinstaller: installed <path>" once the shortcut is saved; exit status 3
 * when something could not be made. Each click into the window appends
 * "clicked X Y" (from the window's top-left corner) to
 * "C:\testinstaller-clicks.txt".
 *
 * As the installed game ("game.exe"): writes its command line as UTF-8 to
 * MARKER (a Windows path; "C:\testinstaller-game-ran.txt" by default), prints
 * "testinstaller: game ran" and exits 0.
 */
#define COBJMACROS
#include <windows.h>
#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static int isGame(void)
{
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(NULL, self, MAX_PATH))
        return 0;
    const wchar_t *name = wcsrchr(self, L'\\');
    return _wcsicmp(name ? name + 1 : self, L"game.exe") == 0;
}

static int runAsGame(int argc, wchar_t **argv)
{
    const wchar_t *marker = argc > 1 ? argv[1] : L"C:\\testinstaller-game-ran.txt";
    FILE *file = _wfopen(marker, L"wb");
    if (!file)
        return 3;
    const wchar_t *line = GetCommandLineW();
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, NULL, 0, NULL, NULL);
    char *bytes = size > 0 ? malloc((size_t)size) : NULL;
    if (bytes) {
        WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, size, NULL, NULL);
        fputs(bytes, file);
        free(bytes);
    }
    fclose(file);
    fputws(L"testinstaller: game ran\n", stdout);
    fflush(stdout);
    return 0;
}

static int saveDesktopShortcut(const wchar_t *name, const wchar_t *target, const wchar_t *folder)
{
    wchar_t desktop[MAX_PATH];
    wchar_t link[MAX_PATH * 2];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, desktop)))
        return 3;
    int written = _snwprintf(link, sizeof(link) / sizeof(link[0]), L"%ls\\%ls.lnk", desktop, name);
    if (written <= 0 || (size_t)written >= sizeof(link) / sizeof(link[0]))
        return 3;
    if (FAILED(CoInitialize(NULL)))
        return 3;
    IShellLinkW *shortcut = NULL;
    IPersistFile *file = NULL;
    int status = 3;
    if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void **)&shortcut))) {
        IShellLinkW_SetPath(shortcut, target);
        IShellLinkW_SetWorkingDirectory(shortcut, folder);
        if (SUCCEEDED(IShellLinkW_QueryInterface(shortcut, &IID_IPersistFile, (void **)&file))) {
            if (SUCCEEDED(IPersistFile_Save(file, link, TRUE)))
                status = 0;
            IPersistFile_Release(file);
        }
        IShellLinkW_Release(shortcut);
    }
    CoUninitialize();
    return status;
}

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        FILE *file = _wfopen(L"C:\\testinstaller-clicks.txt", L"ab");
        if (file) {
            fprintf(file, "clicked %d %d\n", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
            fclose(file);
        }
        return 0;
    }
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

/* A plain window of exactly that size: no caption or frame for a window
 * manager to add to it or take from it. */
static void showWindowFor(const wchar_t *name, int width, int height, int milliseconds)
{
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TestInstallerWindow";
    RegisterClassW(&windowClass);
    wchar_t title[MAX_PATH];
    _snwprintf(title, sizeof(title) / sizeof(title[0]), L"%ls Setup", name);
    title[MAX_PATH - 1] = 0;
    HWND window = CreateWindowExW(WS_EX_APPWINDOW, windowClass.lpszClassName, title, WS_POPUP, 40, 40, width, height,
                                  NULL, NULL, windowClass.hInstance, NULL);
    if (!window)
        return;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetTimer(window, 1, (UINT)milliseconds, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

static int runAsInstaller(int argc, wchar_t **argv)
{
    const wchar_t *name = argc > 1 ? argv[1] : L"Test Game";
    int width = argc > 3 ? _wtoi(argv[2]) : 320;
    int height = argc > 3 ? _wtoi(argv[3]) : 200;
    int milliseconds = argc > 4 ? _wtoi(argv[4]) : 5000;
    if (width <= 0 || height <= 0 || milliseconds < 0)
        return 2;

    wchar_t folder[MAX_PATH];
    wchar_t game[MAX_PATH];
    wchar_t self[MAX_PATH];
    if (_snwprintf(folder, MAX_PATH, L"C:\\Program Files\\%ls", name) <= 0
        || _snwprintf(game, MAX_PATH, L"%ls\\game.exe", folder) <= 0)
        return 3;
    folder[MAX_PATH - 1] = game[MAX_PATH - 1] = 0;
    if (!GetModuleFileNameW(NULL, self, MAX_PATH))
        return 3;
    CreateDirectoryW(folder, NULL);
    if (!CopyFileW(self, game, FALSE))
        return 3;
    if (saveDesktopShortcut(name, game, folder) != 0)
        return 3;
    fputws(L"testinstaller: installed ", stdout);
    fputws(game, stdout);
    fputws(L"\n", stdout);
    fflush(stdout);

    showWindowFor(name, width, height, milliseconds);
    return 0;
}

int wmain(int argc, wchar_t **argv)
{
    return isGame() ? runAsGame(argc, argv) : runAsInstaller(argc, argv);
}
