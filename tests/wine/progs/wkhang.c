// wkhang: a program that never ends, whatever its arguments (a scheduler
// that ignores "/KILL"). A GUI program without any window, so that starting
// it makes no console and maps nothing on the display; it ends with the
// session.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    for (;;) {
        Sleep(INFINITE);
    }
}
