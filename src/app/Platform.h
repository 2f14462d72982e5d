#pragma once

// Checks that differ between the desktops the program runs on. Everything
// platform-specific of the application shell lives in Platform.cpp.
namespace tavo::platform {

// Whether the desktop has a program registered that opens PDF files.
bool pdfReaderInstalled();

} // namespace tavo::platform
