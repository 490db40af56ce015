// The demo catalogue's game: a window that says it is being played, and a
// file beside the program, played.txt, to which every start adds a line with
// its command line, so that a test (or a curious user) sees that it ran and
// with which flags. Started with /quit it writes its line and ends without a
// window.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wchar.h>

static const wchar_t kClassName[] = L"MarrowgateDemoGame";

static BOOL writePlayedLine(const wchar_t *commandLine)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    wchar_t *slash = wcsrchr(path, L'\\');
    if (!slash || (size_t)(slash - path) + 12 >= MAX_PATH)
        return FALSE;
    wcscpy(slash + 1, L"played.txt");
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    char line[1024];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line, (int)sizeof line - 16, NULL, NULL);
    if (bytes <= 0)
        bytes = 1;
    line[bytes - 1] = '\0';
    char text[1100];
    int textLength = wsprintfA(text, "played %s\r\n", line);
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, (DWORD)textLength, &written, NULL) && written == (DWORD)textLength;
    CloseHandle(file);
    return ok;
}

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        DrawTextW(dc, L"Marrowgate demo game\n\nYou are playing it. Close this window to quit.", -1, &area,
                  DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    if (!writePlayedLine(commandLine))
        return 1;
    if (wcsstr(commandLine, L"/quit"))
        return 0;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass))
        return 1;
    HWND window = CreateWindowW(kClassName, L"Marrowgate Demo Game", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                480, 240, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
