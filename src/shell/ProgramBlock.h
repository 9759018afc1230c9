#pragma once

// Creates the main window and after it the data module, shows the window and runs the message loop until
// the application ends; then frees the data module before the main window. Returns the loop's exit code.
int runProgram();
