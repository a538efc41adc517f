#pragma once
// The X connection's two ways of ending a window from outside. Xlib answers both by ending
// the process: a request on a window destroyed by another client (xkill, a window manager's
// "destroy"), and a connection that broke (the X server gone). Both are the window's end, not
// the run's: the handlers here note them and the front end ends the run in order.
#include <SDL_syswm.h>

namespace kolvari {

// Once, before SDL opens the display: SDL puts back the handlers it found when it closes it,
// and the last answers about a destroyed window come in then.
void watch_x_errors();
// The window to watch and its connection; on a connection, Xlib's exit after a lost
// connection is taken over as well.
void watch_x_window(Display* display, Window window);
void forget_x_window();

// The display in use, or nullptr when the window is not on X.
Display* watched_x_display();
Window watched_x_window();
void note_x_window_destroyed();
bool x_window_gone();
// The connection broke: no Xlib call on it may be made any more.
bool x_display_lost();

}  // namespace kolvari
