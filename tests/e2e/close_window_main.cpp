// kelpa-close-window TITLE: waits for a shown top-level window titled TITLE, asks it to close the
// way a window manager does (WM_DELETE_WINDOW), and returns once it is no longer shown or asked the
// window manager to minimise it, printing what happened: "unmapped" (hidden, or closing) or
// "minimised". Killed by its alarm after 30 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool has_title(Display* display, Window window, const char* title) {
  char* name = nullptr;
  bool same = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
  if (name) XFree(name);
  return same;
}

Window find_mapped(Display* display, const char* title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        has_title(display, children[i], title)) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kelpa-close-window TITLE\n", stderr);
    return 2;
  }
  alarm(30);
  // Windows come and go while the tree is read; a request about one that is gone is no failure.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  Window window = 0;
  while (!(window = find_mapped(display, argv[1]))) {
    XEvent event;
    XNextEvent(display, &event);  // something changed on the screen: look again
  }
  XSelectInput(display, window, StructureNotifyMask);
  Atom change_state = XInternAtom(display, "WM_CHANGE_STATE", False);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XFlush(display);
  // With no window manager here, a minimise request is a message to the root window that nobody
  // acts on; seeing it is seeing the request.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    bool gone = (event.type == UnmapNotify && event.xunmap.window == window) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == window);
    bool minimised = event.type == ClientMessage && event.xclient.window == window &&
                     event.xclient.message_type == change_state && event.xclient.data.l[0] == IconicState;
    if (gone || minimised) {
      std::puts(gone ? "unmapped" : "minimised");
      break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
