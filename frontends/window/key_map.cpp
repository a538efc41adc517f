// SDL's keys as programs see them.
#include <SDL.h>

#include "frontends/window/window_frontend.h"

namespace kolvari {

// Turns an SDL key press into the key text that handle puts in the key buffer, or an empty one for
// a key that gives nothing here. Enter, Esc, Backspace and Tab go by key symbol, so they follow
// the keyboard layout; the rest go by scancode, the key's place on the board. is_enter serves
// handle's check for Alt+Enter, made before key_for is asked.
key_text key_for(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key_text(1, keys::enter);
    case SDLK_ESCAPE:
      return key_text(1, keys::esc);
    case SDLK_BACKSPACE:
      return key_text(1, keys::backspace);
    case SDLK_TAB:
      return key_text(1, keys::tab);
    default:
      break;
  }
  // SDL numbers F1 to F10 in a row, so F5 gives keys::f1 + 4.
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F10)
    return keys::extended(keys::f1 + (k.scancode - SDL_SCANCODE_F1));
  const bool num_lock = (k.mod & KMOD_NUM) != 0;
  switch (k.scancode) {
    case SDL_SCANCODE_UP:
      return keys::extended(keys::up);
    case SDL_SCANCODE_DOWN:
      return keys::extended(keys::down);
    case SDL_SCANCODE_LEFT:
      return keys::extended(keys::left);
    case SDL_SCANCODE_RIGHT:
      return keys::extended(keys::right);
    case SDL_SCANCODE_HOME:
      return keys::extended(keys::home);
    case SDL_SCANCODE_END:
      return keys::extended(keys::end);
    case SDL_SCANCODE_DELETE:
      return keys::extended(keys::del);
    default:
      break;
  }
  // With Num Lock off the keypad is a second set of cursor keys; with it on it types digits,
  // which come as text.
  if (!num_lock) switch (k.scancode) {
      case SDL_SCANCODE_KP_8:
        return keys::extended(keys::up);
      case SDL_SCANCODE_KP_2:
        return keys::extended(keys::down);
      case SDL_SCANCODE_KP_4:
        return keys::extended(keys::left);
      case SDL_SCANCODE_KP_6:
        return keys::extended(keys::right);
      case SDL_SCANCODE_KP_7:
        return keys::extended(keys::home);
      case SDL_SCANCODE_KP_1:
        return keys::extended(keys::end);
      case SDL_SCANCODE_KP_PERIOD:
        return keys::extended(keys::del);
      default:
        break;
    }
  // Letters and digits end here too: their characters come in an SDL_TEXTINPUT event, and
  // returning them as well would enter each twice.
  return {};
}

bool is_enter(SDL_Keycode k) {
  return k == SDLK_RETURN || k == SDLK_KP_ENTER;
}

}  // namespace kolvari
