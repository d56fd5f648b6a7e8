#pragma once

namespace nme::backend {

// SDL key codes (SDL_Keycode values) to the Flash key-code numbering; 0 for keys it has no code
// for. Letters give 65-90 whatever the shift state; left and right modifiers share one code.
int flashKeyCode(int sdlKeycode);
// The character a key types (shift selects upper case and the shifted US symbols); 0 for none.
int charCodeFor(int sdlKeycode, bool shift);

}  // namespace nme::backend
