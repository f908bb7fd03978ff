#pragma once

namespace quillora::app {

// Ends every dialog that is shown, as if its window had been closed, so that a dialog's own
// loop returns and the program can finish.
void endRunningDialogs();

}  // namespace quillora::app
