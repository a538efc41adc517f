#include "frontends/window/x_connection.h"

#include <atomic>

namespace kolvari {

namespace {

XErrorHandler previous_x_handler = nullptr;
Display* x_display = nullptr;
Window x_window = 0;
bool x_window_destroyed = false;
std::atomic<bool> x_lost{false};

int on_x_error(Display* display, XErrorEvent* e) {
  if (x_window != 0 && (e->resourceid == x_window || x_window_destroyed) &&
      (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
    x_window_destroyed = true;
    return 0;
  }
  return previous_x_handler ? previous_x_handler(display, e) : 0;
}

#ifdef KOLVARI_X_EXIT_HANDLER
// Xlib marks the connection dead before it calls this, and every later call on it returns
// at once; returning from here is safe only because the exit handler below returns too.
int on_x_io_error(Display*) {
  x_lost = true;
  return 0;
}

// Called where Xlib would exit. Returning lets the call that found the loss come back; the
// front end ends the run at its next step and asks nothing more of the connection.
void on_x_io_exit(Display*, void*) {
  x_lost = true;
}
#endif

}  // namespace

void watch_x_errors() {
  static const bool set = [] {
    previous_x_handler = XSetErrorHandler(&on_x_error);
    return true;
  }();
  (void)set;
}

void watch_x_window(Display* display, Window window) {
  x_display = display;
  x_window = window;
  x_window_destroyed = false;
  x_lost = false;
#ifdef KOLVARI_X_EXIT_HANDLER
  // After SDL has opened the display, whose own handler would print and give up.
  XSetIOErrorHandler(&on_x_io_error);
  XSetIOErrorExitHandler(display, &on_x_io_exit, nullptr);
#endif
}

void forget_x_window() {
  x_window = 0;
  x_display = nullptr;
}

Display* watched_x_display() {
  return x_display;
}
Window watched_x_window() {
  return x_window;
}
void note_x_window_destroyed() {
  x_window_destroyed = true;
}
bool x_window_gone() {
  return x_window_destroyed;
}
bool x_display_lost() {
  return x_lost;
}

}  // namespace kolvari
