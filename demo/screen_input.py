"""Real input and pictures of the X display the demo's windows are on: clicks through the XTest
extension (libXtst), and screen rectangles saved as PNG with ImageMagick's import."""
import ctypes
import subprocess
import time


class XTest:
    """Pointer moves and left clicks on the display of $DISPLAY, as a user's would arrive."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise OSError("no X display to give input to")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.2)
        for pressed in (1, 0):
            self.xtst.XTestFakeButtonEvent(self.display, 1, pressed, 0)
            self.x11.XFlush(self.display)
            time.sleep(0.05)

    def rest(self):
        """The pointer back where it rests between tests, the centre of the screen, where no
        test opens a window."""
        self.x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        screen = self.x11.XDefaultScreen(self.display)
        self.move(self.x11.XDisplayWidth(self.display, screen) // 2,
                  self.x11.XDisplayHeight(self.display, screen) // 2)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def picture(left, top, right, bottom, path):
    """The screen rectangle as a PNG file."""
    subprocess.run(["import", "-window", "root", "-crop",
                    f"{right - left}x{bottom - top}+{left}+{top}", "+repage", path],
                   check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
