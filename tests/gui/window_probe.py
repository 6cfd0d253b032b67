#!/usr/bin/env python3
"""Looks at and talks to the program's window on the X display, for the
scripts of the window tests (tests/gui/xvfb_support.sh calls it). Only the
standard library and Xlib (through ctypes) are used.

  window_probe.py close WINDOW
      sends the window a close request (WM_DELETE_WINDOW), as a window
      manager's close button does.
  window_probe.py icon WINDOW PNG
      exit code 0 when the window's icon (_NET_WM_ICON, what a window
      manager shows in the title bar and the window list) is the RGBA PNG
      picture, pixel for pixel; prints what it holds.
  window_probe.py cut W H PNG PX PY
      decodes the area (PX, PY, W, H) of the PNG picture into the cache
      folder named by WINDOW_PROBE_CACHE, for a later wait-picture. (This
      decoder is slow: cut the pictures before the program starts, so that
      the wait looks at the window from its first moment.)
  window_probe.py save WINDOW PNG
      writes the whole window, as the X server holds it, to an 8-bit RGB
      PNG picture of the window's size.
  window_probe.py same-below PNG PNG Y
      exit code 0 when the two PNG pictures (8-bit RGB or RGBA, as the
      program's screenshots) have the same size and the same pixels from
      row Y down, 1 otherwise.
  window_probe.py wait-picture WINDOW PID BUDGET X Y W H PNG [PX PY]
      waits until the window's area (X, Y, W, H) shows the area of the same
      size at (PX, PY) of the PNG picture (default: X, Y): at most one pixel
      in a hundred may differ by more than 12 in a channel.
  window_probe.py wait-brighter WINDOW PID BUDGET X Y W H LEVEL
      waits until the mean brightness (0-255) of the window's area is above
      LEVEL.
  window_probe.py wait-pointer WINDOW PID BUDGET X Y PNG HX HY drawn|gone
      waits until the window shows the pointer picture (an RGBA PNG picture
      with its hot spot at HX HY) with its hot spot at (X, Y): drawn when
      nine in ten of its opaque pixels that fall inside the window are
      there (within 12 in each channel), gone when at most half of them are.

The waits end as soon as the window shows what they wait for (exit code
0), when the program (process PID) ends (2) or after BUDGET seconds of wall
clock (1). Each prints what it saw last. The window's pixels are read on
displays of 16 bits per pixel (15 or 16 bits of colour, each channel scaled
to 0-255) and of 32.
"""
import ctypes
import os
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


# The leading fields of Xlib's XImage.
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# An X error (the window went away between two looks) is not fatal here:
# the look answers nothing and the wait goes on or ends with the program.
_ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler(_ignore_errors)


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display " + os.environ.get("DISPLAY", "(none)"))
    return display


def close_request(display, window):
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.display = display
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        sys.exit("the close request could not be sent")
    x11.XFlush(display)


def window_pixels(display, window, x, y, w, h):
    """(r, g, b) rows of the window's area, or None when it cannot be read."""
    pointer = x11.XGetImage(display, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not pointer:
        return None
    image = ctypes.cast(pointer, ctypes.POINTER(XImage)).contents
    try:
        if image.bits_per_pixel not in (16, 32):
            sys.exit("a display of %d bits per pixel is not read here" % image.bits_per_pixel)
        raw = ctypes.string_at(image.data, image.bytes_per_line * h)
        # Each channel's field, and its largest value (255 for 8 bits, 31
        # for 5, 63 for 6), scaled to 0..255.
        fields = []
        for mask in (image.red_mask, image.green_mask, image.blue_mask):
            shift = (mask & -mask).bit_length() - 1
            fields.append((shift, mask >> shift))
        if all(top == 0xFF for _, top in fields):
            def channels(v):
                return tuple((v >> s) & 0xFF for s, _ in fields)
        else:
            scaled = [[(n * 255 + top // 2) // top for n in range(top + 1)] for _, top in fields]

            def channels(v):
                return tuple(table[(v >> s) & top] for (s, top), table in zip(fields, scaled))
        word = "<%dI" % w if image.bits_per_pixel == 32 else "<%dH" % w
        rows = []
        for row in range(h):
            words = struct.unpack_from(word, raw, row * image.bytes_per_line)
            rows.append([channels(v) for v in words])
        return rows
    finally:
        x11.XFree(image.data)
        x11.XFree(pointer)


def window_icon(display, window):
    """(width, height, [0xAARRGGBB, ...]) of the window's first icon, or None
    when it has none."""
    kind, form, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    atom = x11.XInternAtom(display, b"_NET_WM_ICON", 0)
    status = x11.XGetWindowProperty(display, window, atom, 0, 1 << 20, 0, 0, ctypes.byref(kind), ctypes.byref(form),
                                    ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    try:
        # Format 32 comes as C longs, whatever their size.
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value] if form.value == 32 else []
    finally:
        x11.XFree(data)
    if len(values) < 2 or len(values) < 2 + values[0] * values[1]:
        return None
    width, height = values[0], values[1]
    return width, height, [v & 0xFFFFFFFF for v in values[2:2 + width * height]]


def window_size(display, window):
    """(width, height) of the window, or None when it cannot be read."""
    # XWindowAttributes begins with x, y, width, height (ints); the buffer
    # is larger than the whole structure.
    attributes = (ctypes.c_int * 64)()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    return attributes[2], attributes[3]


def write_png(path, rows):
    """Writes (r, g, b) rows as an 8-bit RGB PNG picture."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path + ".part", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) +
                  chunk(b"IEND", b""))
    os.replace(path + ".part", path)


def png_data(path):
    """(width, height, bytes per pixel, the filtered rows) of an 8-bit RGB or
    RGBA PNG picture: each row its filter's number, then its bytes."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + " is not a PNG picture")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(path + ": only 8-bit RGB or RGBA pictures without interlacing are read here")
    return width, height, 4 if colour == 6 else 3, zlib.decompress(idat)


def pixel_rows(raw, stride, size):
    """The rows of pixel bytes that the filtered rows give, top to bottom."""
    previous = bytearray(stride)
    for row in range(len(raw) // (stride + 1)):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        yield line
        previous = line


def png_pixels(path, x, y, w, h):
    """(r, g, b) rows of an area of an 8-bit RGB or RGBA PNG picture."""
    width, _, size, raw = png_data(path)
    rows = []
    for row, line in enumerate(pixel_rows(raw, width * size, size)):
        if y <= row < y + h:
            rows.append([tuple(line[(x + i) * size:(x + i) * size + 3]) for i in range(w)])
        if row + 1 >= y + h:
            break
    return rows


def same_below(first, second, y):
    """Whether two PNG pictures have the same size and the same pixels from
    row y down. A row's pixels follow from its filtered row and the pixels
    of the row above: so the pixels of row y and the filtered rows below it
    are compared, and only the rows down to y are decoded. (Equal pictures
    have equal filtered rows: the writer chooses a row's filter from the row
    and the one above.)"""
    width, height, size, raw = png_data(first)
    other_width, other_height, other_size, other_raw = png_data(second)
    if (width, height, size) != (other_width, other_height, other_size) or not 0 <= y < height:
        return False
    line = width * size + 1
    if raw[(y + 1) * line:] != other_raw[(y + 1) * line:]:
        return False
    for row, (mine, theirs) in enumerate(zip(pixel_rows(raw, line - 1, size), pixel_rows(other_raw, line - 1, size))):
        if row == y:
            return mine == theirs
    return False


def cached_pixels(path, x, y, w, h):
    """png_pixels through the cache folder (WINDOW_PROBE_CACHE), when set."""
    folder = os.environ.get("WINDOW_PROBE_CACHE")
    if not folder:
        return png_pixels(path, x, y, w, h)
    key = "%s_%d_%d_%d_%d_%d" % (os.path.abspath(path).replace("/", "_"), os.stat(path).st_mtime_ns, x, y, w, h)
    cache = os.path.join(folder, key + ".rgb")
    if os.path.exists(cache):
        raw = open(cache, "rb").read()
        return [[tuple(raw[(row * w + i) * 3:(row * w + i) * 3 + 3]) for i in range(w)] for row in range(h)]
    rows = png_pixels(path, x, y, w, h)
    os.makedirs(folder, exist_ok=True)
    with open(cache + ".part", "wb") as out:
        out.write(bytes(v for row in rows for pixel in row for v in pixel))
    os.replace(cache + ".part", cache)
    return rows


def brightness(rows):
    total = sum(0.299 * r + 0.587 * g + 0.114 * b for row in rows for r, g, b in row)
    return total / (len(rows) * len(rows[0]))


def share_differing(rows, expected):
    differing = sum(1 for row, want in zip(rows, expected) for p, q in zip(row, want)
                    if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 12)
    return differing / (len(rows) * len(rows[0]))


def opaque_pixels(path):
    """((x, y), (r, g, b)) of the pixels of an RGBA PNG picture whose alpha
    is 255, and the picture's size."""
    width, height, size, raw = png_data(path)
    if size != 4:
        sys.exit(path + " has no alpha channel")
    pixels = []
    for row, line in enumerate(pixel_rows(raw, width * size, size)):
        for i in range(width):
            if line[i * 4 + 3] == 255:
                pixels.append(((i, row), tuple(line[i * 4:i * 4 + 3])))
    return pixels, (width, height)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    # A child that ended but was not waited for yet is a zombie: ended.
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait(window, pid, budget, area, condition, describe):
    display = open_display()
    deadline = time.monotonic() + budget
    seen = "nothing yet"
    while True:
        rows = window_pixels(display, window, *area)
        if rows is not None:
            met, seen = condition(rows)
            if met:
                print(describe + ": " + seen)
                return 0
        if not alive(pid):
            print(describe + ": the program ended; last seen " + seen)
            return 2
        if time.monotonic() > deadline:
            print(describe + ": not within %g s; last seen %s" % (budget, seen))
            return 1
        time.sleep(0.1)


def main(argv):
    if len(argv) >= 2 and argv[0] == "close":
        display = open_display()
        close_request(display, int(argv[1], 0))
        x11.XCloseDisplay(display)
        return 0
    if len(argv) == 3 and argv[0] == "icon":
        display = open_display()
        icon = window_icon(display, int(argv[1], 0))
        x11.XCloseDisplay(display)
        if not icon:
            print("no icon")
            return 1
        width, height, size, raw = png_data(argv[2])
        if size != 4:
            sys.exit(argv[2] + " has no alpha channel")
        wanted = [line[i * 4 + 3] << 24 | line[i * 4] << 16 | line[i * 4 + 1] << 8 | line[i * 4 + 2]
                  for line in pixel_rows(raw, width * size, size) for i in range(width)]
        same = icon[:2] == (width, height) and icon[2] == wanted
        print("icon %d x %d, %s the picture" % (icon[0], icon[1], "the same as" if same else "not"))
        return 0 if same else 1
    if len(argv) == 3 and argv[0] == "save":
        display = open_display()
        window = int(argv[1], 0)
        size = window_size(display, window)
        rows = window_pixels(display, window, 0, 0, *size) if size else None
        if not rows:
            sys.exit("the window could not be read")
        write_png(argv[2], rows)
        return 0
    if len(argv) == 4 and argv[0] == "same-below":
        return 0 if same_below(argv[1], argv[2], int(argv[3])) else 1
    if len(argv) == 6 and argv[0] == "cut":
        cached_pixels(argv[3], int(argv[4]), int(argv[5]), int(argv[1]), int(argv[2]))
        return 0
    if len(argv) >= 9 and argv[0] == "wait-picture":
        window, pid, budget = int(argv[1], 0), int(argv[2]), float(argv[3])
        area = tuple(int(v) for v in argv[4:8])
        px, py = (int(argv[9]), int(argv[10])) if len(argv) >= 11 else area[:2]
        expected = cached_pixels(argv[8], px, py, area[2], area[3])

        def shows(rows):
            share = share_differing(rows, expected)
            return share <= 0.01, "%.2f %% of the pixels differ" % (100 * share)
        return wait(window, pid, budget, area, shows, "picture " + os.path.basename(argv[8]))
    if len(argv) == 9 and argv[0] == "wait-brighter":
        window, pid, budget = int(argv[1], 0), int(argv[2]), float(argv[3])
        area = tuple(int(v) for v in argv[4:8])
        level = float(argv[8])

        def brighter(rows):
            value = brightness(rows)
            return value > level, "brightness %.1f (waiting for more than %g)" % (value, level)
        return wait(window, pid, budget, area, brighter, "brightness")
    if len(argv) == 10 and argv[0] == "wait-pointer" and argv[9] in ("drawn", "gone"):
        window, pid, budget = int(argv[1], 0), int(argv[2]), float(argv[3])
        left, top = int(argv[4]) - int(argv[7]), int(argv[5]) - int(argv[8])
        pixels, (width, height) = opaque_pixels(argv[6])
        display = open_display()
        size = window_size(display, window)
        x11.XCloseDisplay(display)
        if not size:
            sys.exit("the window could not be read")
        # The part of the picture's place inside the window.
        x0, y0 = max(left, 0), max(top, 0)
        x1, y1 = min(left + width, size[0]), min(top + height, size[1])
        inside = [((x + left - x0, y + top - y0), colour) for (x, y), colour in pixels
                  if x0 <= x + left < x1 and y0 <= y + top < y1]
        if x1 <= x0 or y1 <= y0 or len(inside) < 10:
            sys.exit("too little of the pointer's place is inside the window")
        wanted = argv[9]

        def pointer(rows):
            share = sum(1 for (x, y), colour in inside
                        if max(abs(a - b) for a, b in zip(rows[y][x], colour)) <= 12) / len(inside)
            met = share >= 0.9 if wanted == "drawn" else share <= 0.5
            return met, "%.0f %% of the pointer's opaque pixels shown (waiting until it is %s)" % (100 * share, wanted)
        return wait(window, pid, budget, (x0, y0, x1 - x0, y1 - y0), pointer, "pointer at %s %s" % (argv[4], argv[5]))
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
