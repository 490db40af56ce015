/*
 * makeshortcut.exe LINK TARGET [ARGUMENTS] [WORKING-FOLDER] [DESCRIPTION] [ICON]
 * makeshortcut.exe
 *
 * Makes a Windows shortcut through the shell's own IShellLink, as an
 * installer does, so that Wine writes it (and its menu entry) the way it
 * writes an installer's. LINK is a Windows path, "desktop:NAME" for NAME.lnk
 * on the user's Desktop, "commondesktop:NAME" for the shared Desktop, or
 * "programs:NAME" for the user's Start Menu programs (NAME may hold a folder,
 * which is made).
 * An empty ARGUMENTS, WORKING-FOLDER or DESCRIPTION is left unset; ICON is
 * the icon's file, its first icon.
 *
 * Without arguments it stands in for a whole installer: it copies itself to
 * "C:\Program Files\Shortcut Test\game.exe" and puts the Desktop shortcut
 * "Shortcut Test" to it, with the arguments "-windowed", that folder as its
 * working folder, a description and the program as its icon, as an NSIS
 * installer's CreateShortCut does.
 *
 * Prints "makeshortcut: saved <path>" and exits 0 when the shortcut was
 * saved; exit status 2 for a missing TARGET, 3 when it could not be made.
 */
#define COBJMACROS
#include <windows.h>
#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>
#include <stdio.h>
#include <wchar.h>

static int linkPath(const wchar_t *given, wchar_t *path, size_t capacity)
{
    int folder = -1;
    const wchar_t *name = given;
    if (wcsncmp(given, L"desktop:", 8) == 0) {
        folder = CSIDL_DESKTOPDIRECTORY;
        name = given + 8;
    } else if (wcsncmp(given, L"commondesktop:", 14) == 0) {
        folder = CSIDL_COMMON_DESKTOPDIRECTORY;
        name = given + 14;
    } else if (wcsncmp(given, L"programs:", 9) == 0) {
        folder = CSIDL_PROGRAMS;
        name = given + 9;
    }
    if (folder < 0) {
        if (wcslen(given) >= capacity)
            return 0;
        wcscpy(path, given);
        return 1;
    }
    wchar_t known[MAX_PATH];
    if (FAILED(SHGetFolderPathW(NULL, folder | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, known)))
        return 0;
    int written = _snwprintf(path, capacity, L"%ls\\%ls.lnk", known, name);
    if (written <= 0 || (size_t)written >= capacity)
        return 0;
    /* An installer makes its own folder in the Start Menu. */
    wchar_t *separator = wcsrchr(path, L'\\');
    if (separator && wcschr(name, L'\\')) {
        *separator = 0;
        SHCreateDirectoryExW(NULL, path, NULL);
        *separator = L'\\';
    }
    return 1;
}

static int given(const wchar_t *text)
{
    return text && *text;
}

static int saveShortcut(const wchar_t *link, const wchar_t *target, const wchar_t *arguments, const wchar_t *folder,
                        const wchar_t *description, const wchar_t *icon)
{
    wchar_t path[MAX_PATH * 2];
    if (!linkPath(link, path, sizeof(path) / sizeof(path[0])))
        return 3;
    if (FAILED(CoInitialize(NULL)))
        return 3;
    IShellLinkW *shortcut = NULL;
    IPersistFile *file = NULL;
    int status = 3;
    if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void **)&shortcut))) {
        IShellLinkW_SetPath(shortcut, target);
        if (given(arguments))
            IShellLinkW_SetArguments(shortcut, arguments);
        if (given(folder))
            IShellLinkW_SetWorkingDirectory(shortcut, folder);
        if (given(description))
            IShellLinkW_SetDescription(shortcut, description);
        if (given(icon))
            IShellLinkW_SetIconLocation(shortcut, icon, 0);
        if (SUCCEEDED(IShellLinkW_QueryInterface(shortcut, &IID_IPersistFile, (void **)&file))) {
            if (SUCCEEDED(IPersistFile_Save(file, path, TRUE)))
                status = 0;
            IPersistFile_Release(file);
        }
        IShellLinkW_Release(shortcut);
    }
    CoUninitialize();
    if (status == 0) {
        fputws(L"makeshortcut: saved ", stdout);
        fputws(path, stdout);
        fputws(L"\n", stdout);
        fflush(stdout);
    }
    return status;
}

static int installItself(void)
{
    const wchar_t *folder = L"C:\\Program Files\\Shortcut Test";
    const wchar_t *game = L"C:\\Program Files\\Shortcut Test\\game.exe";
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(NULL, self, MAX_PATH))
        return 3;
    CreateDirectoryW(folder, NULL);
    if (!CopyFileW(self, game, FALSE))
        return 3;
    return saveShortcut(L"desktop:Shortcut Test", game, L"-windowed", folder, L"Play Shortcut Test", game);
}

int wmain(int argc, wchar_t **argv)
{
    if (argc == 1)
        return installItself();
    if (argc < 3) {
        fputs("usage: makeshortcut.exe LINK TARGET [ARGUMENTS] [WORKING-FOLDER] [DESCRIPTION] [ICON]\n", stderr);
        return 2;
    }
    return saveShortcut(argv[1], argv[2], argc > 3 ? argv[3] : NULL, argc > 4 ? argv[4] : NULL, argc > 5 ? argv[5] : NULL,
                        argc > 6 ? argv[6] : NULL);
}
