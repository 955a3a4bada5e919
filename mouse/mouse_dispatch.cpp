/*
 * Looks up the command bound to a message and has the host execute it; unbound messages do
 * nothing.
 */
#include "mouse/mouse_dispatch.h"

#include "host/lsapi.h"
#include "module/module_state.h"
#include "mouse/dispatch_select.h"

void dispatchMouseAction(UINT message, WPARAM wParam) {
  const char* command = selectBoundCommand(BindingTables, message, (uint32_t)wParam);
  if (command != 0) LSExecute(DesktopWindow, command, 0);
}
