// A stand-in for an installed program under Windows: owns one top-level
// window and runs until it is ended. It leaves with 7 when its window is
// closed by WM_CLOSE, and gives up with 3 after a minute so that no copy
// outlives a failed test for long. With "ignore-close" it keeps running
// through WM_CLOSE; with "close-late" it closes a second after it. It signals the event named by its second argument once
// the window exists, so a test never looks for it too early.
#include <windows.h>

#include <cstring>

namespace {

bool ignore_close = false;
bool close_late = false;
constexpr UINT_PTR late_close_timer = 1;
constexpr UINT_PTR give_up_timer = 2;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (close_late)
            SetTimer(window, late_close_timer, 1000, nullptr);
        else if (!ignore_close)
            DestroyWindow(window);
        return 0;
    case WM_TIMER:
        if (wparam == late_close_timer) DestroyWindow(window);
        if (wparam == give_up_timer) PostQuitMessage(3);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(7);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char **argv) {
    ignore_close = argc > 1 && std::strcmp(argv[1], "ignore-close") == 0;
    close_late = argc > 1 && std::strcmp(argv[1], "close-late") == 0;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"QuellorStandIn";
    if (RegisterClassW(&window_class) == 0) return 10;
    HWND window = CreateWindowExW(0, L"QuellorStandIn", L"Stand-in", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 11;
    if (argc > 2) {
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (ready == nullptr) return 12;
        SetEvent(ready);
        CloseHandle(ready);
    }
    SetTimer(window, give_up_timer, 60000, nullptr);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 3;
}
