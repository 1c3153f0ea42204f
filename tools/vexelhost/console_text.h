// vexelhost's own lines on stderr, in UTF-8: into a console through the wide
// console functions, which show each character the console's font has,
// whatever its code page; into a file or a pipe as UTF-8 bytes.
#pragma once

#include <string>

void PrintError(const std::string& text);
// The same on stdout (the self-test runner's lines).
void PrintOutput(const std::string& text);
