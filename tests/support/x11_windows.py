"""Finds top-level X windows by title, reads what they show and the icons
they give the window manager, moves and resizes them, and asks them to
close the way a window manager does (a WM_DELETE_WINDOW message), through
libX11 with ctypes."""
import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the pixel layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("rest", ctypes.c_long * 16)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
_x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF

# A request on a window that is not (or no longer) shown fails with an X
# error, whose default handler would end the test process: ignore it, the
# request's own result tells.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
_x11.XSetErrorHandler(_ERROR_HANDLER)


class Display:
    def __init__(self):
        self._dpy = _x11.XOpenDisplay(None)
        if not self._dpy:
            raise RuntimeError("cannot open the X display")

    def close(self):
        _x11.XCloseDisplay(self._dpy)

    def _walk(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x11.XQueryTree(self._dpy, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return
        found = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        for child in found:
            yield child
            yield from self._walk(child)

    def windows_named(self, title):
        """X windows whose WM_NAME is `title`."""
        result = []
        for window in self._walk(_x11.XDefaultRootWindow(self._dpy)):
            name = ctypes.c_char_p()
            if _x11.XFetchName(self._dpy, window, ctypes.byref(name)) and name.value is not None:
                if name.value.decode("utf-8", "replace") == title:
                    result.append(window)
                _x11.XFree(name)
        return result

    def geometry(self, window):
        """(x, y, width, height) of a top-level window (without a window
        manager its place is relative to the screen)."""
        attributes = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(self._dpy, window, ctypes.byref(attributes)):
            return None
        return (attributes.x, attributes.y, attributes.width, attributes.height)

    def move_resize(self, window, x, y, width, height):
        """Moves and resizes a window, as a user dragging it would."""
        _x11.XMoveResizeWindow(self._dpy, window, x, y, width, height)
        _x11.XFlush(self._dpy)

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _x11.XInternAtom(self._dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        _x11.XSendEvent(self._dpy, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self._dpy)

    def icon_sizes(self, window):
        """The (width, height) of each icon in the window's _NET_WM_ICON."""
        kind, size_format = ctypes.c_ulong(), ctypes.c_int()
        count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        atom = _x11.XInternAtom(self._dpy, b"_NET_WM_ICON", 0)
        if _x11.XGetWindowProperty(self._dpy, window, atom, 0, 1 << 24, 0, 0, ctypes.byref(kind),
                                   ctypes.byref(size_format), ctypes.byref(count), ctypes.byref(left),
                                   ctypes.byref(data)) != 0 or not data.value:
            return []
        try:
            # Format 32 properties come as C longs: width, height, then the pixels.
            values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            sizes, at = [], 0
            while at + 2 <= count.value:
                width, height = values[at], values[at + 1]
                sizes.append((width, height))
                at += 2 + width * height
            return sizes
        finally:
            _x11.XFree(data)

    def colours(self, window):
        """The distinct pixel values (3 bytes each, as the server holds them)
        that `window` and the windows inside it show now."""
        attributes = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(self._dpy, window, ctypes.byref(attributes)):
            return set()
        image = _x11.XGetImage(self._dpy, window, 0, 0, attributes.width, attributes.height, _ALL_PLANES,
                               _Z_PIXMAP)
        if not image:
            return set()
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise RuntimeError("expected a 32-bit X image, got %d bits" % info.bits_per_pixel)
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            colours = set()
            for row in range(info.height):
                line = data[row * info.bytes_per_line: row * info.bytes_per_line + info.width * 4]
                colours.update(line[i:i + 3] for i in range(0, len(line), 4))
            return colours
        finally:
            _x11.XDestroyImage(image)
