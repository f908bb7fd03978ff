/*
 * Writes the window's WM_CLASS property through Xlib, then reads it back to decide the result. The
 * checks run from the widget down to the display because each handle is obtained from an earlier
 * one, and a failed check returns 0 before anything is written.
 */
#include "quillora/gui/x11_class.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quillora::gui {

extern "C" int set_unique_wm_class(GtkWindow* window, const char* id) {
  if (window == nullptr) {
    std::fputs("[set_unique_wm_class] window is NULL\n", stderr);
    return 0;
  }
  // A GTK widget has no GdkWindow until it is realized, so a call made before that ends here with
  // 0.
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow == nullptr) {
    std::fputs("[set_unique_wm_class] gdk_window is NULL\n", stderr);
    return 0;
  }
  // On Wayland the GdkWindow is of another type, and asking it for an X11 id would be invalid.
  if (!GDK_IS_X11_WINDOW(gdkWindow)) {
    std::fputs("[set_unique_wm_class] x11_window is 0\n", stderr);
    return 0;
  }
  const ::Window x11Window = gdk_x11_window_get_xid(gdkWindow);
  if (x11Window == 0) {
    std::fputs("[set_unique_wm_class] x11_window is 0\n", stderr);
    return 0;
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdkWindow));
  if (display == nullptr) {
    std::fputs("[set_unique_wm_class] display is NULL\n", stderr);
    return 0;
  }
  std::string instance = std::string("quillora-note-") + id;
  std::string className = std::string("Quillora-Note-") + id;

  const Atom wmClass = XInternAtom(display, "WM_CLASS", False);
  if (wmClass == None) {
    std::fputs("[set_unique_wm_class] Failed to get WM_CLASS atom\n", stderr);
    return 0;
  }
  // WM_CLASS holds two strings, each ended by a zero byte; the zero-filled buffer supplies both.
  // For id 7 each name has 15 characters, so the buffer has 32 bytes and the class starts at
  // offset 16.
  std::vector<unsigned char> buffer(instance.size() + className.size() + 2, 0);
  std::memcpy(buffer.data(), instance.data(), instance.size());
  std::memcpy(buffer.data() + instance.size() + 1, className.data(), className.size());
  Atom type = XInternAtom(display, "UTF8_STRING", False);
  if (type == None) type = XA_STRING;
  XChangeProperty(display, x11Window, wmClass, type, 8, PropModeReplace, buffer.data(),
                  static_cast<int>(buffer.size()));
  XFlush(display);

  // The hint only borrows the two strings' storage, so they must outlive the call.
  XClassHint hint;
  hint.res_name = instance.data();
  hint.res_class = className.data();
  XSetClassHint(display, x11Window, &hint);
  XFlush(display);

  XClassHint readBack{};
  int result = 0;
  // Reading needs a reply from the server, which comes after the writes above are processed. Xlib
  // allocates both returned names, so they are released here.
  if (XGetClassHint(display, x11Window, &readBack) != 0) {
    XFree(readBack.res_name);
    XFree(readBack.res_class);
    result = 1;
  } else {
    std::fprintf(stderr, "[set_unique_wm_class] Failed to set WM_CLASS for window %lu\n",
                 static_cast<unsigned long>(x11Window));
  }
  return result;
}

}  // namespace quillora::gui
